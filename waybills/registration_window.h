#pragma once

#include "bill_printing.h"
#include "maintenance_window.h"

#include <QColor>

class EditorBinding;
class QComboBox;
class QLineEdit;
class QToolButton;

// "接单登记" (Ywcl_Jddj): a clerk enters consignment orders as waybills on the shared
// ADOQrSubmitBill and prices them as the fields are filled. Below the form, every waybill,
// newest number first; those not yet on a shipment are tinted, and only those can be
// modified or deleted here.
//
// Pricing, while a waybill is edited: leaving 数量 or the weight, volume and price boxes
// (or the 计费方法 box) computes the freight from the pricing method, unrounded; a mouse
// press in 运费 rounds it to the cent. Leaving 投保价值 or a press in 保险费用 computes the
// insurance from the rate; leaving 运费 or 送货费 adds up the total, a press in 合计费用
// rounds it. Leaving 代结货款 writes the goods payment into the remark.
class TFmJddj : public TFormMaintenance
{
    Q_OBJECT
public:
    // Rows still to be loaded onto a shipment.
    static inline const QColor UnshippedColor{0xB9, 0xD1, 0xEA};

    explicit TFmJddj(QWidget *parent = nullptr);

    // The form's editor of a waybill column (a box, a list, a date editor).
    QWidget *editor(const QString &column) const;
    QToolButton *consignorButton() const { return m_consignorButton; }
    QToolButton *consigneeButton() const { return m_consigneeButton; }
    QToolButton *goodsButton() const { return m_goodsButton; }

    // Refused without the company's name (requireCompany); a new waybill starts with the
    // server's date, the operator, the company's contact text and terms, a receipt needed.
    void addRecord() override;
    // The "…" pickers, while the waybill is edited: consignor (with its prices),
    // consignee (with telephone and addresses), goods name.
    void pickConsignor();
    void pickConsignee();
    void pickGoods();
    // 标签, 标签预览: a label for every piece of the current waybill.
    void printLabels(BillOutput output);
    // 打印, 预览 (the plain form) and 套打 (the pre-printed form) of the current waybill.
    void printBill(BillOutput output, WaybillForm form);
    // A scanned waybill or label code: the list moves to that waybill.
    void showScanned(const QString &code);

protected:
    void updateCommands() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void outputCurrent(BillOutput output, const std::function<bool(TFormEReportEditor &, const DataSet &)> &fill);
    void buildForm();
    QWidget *bind(EditorBinding *binding);
    QLineEdit *numberBox(const QString &column, int decimals);
    QToolButton *pickerButton(const char *name, void (TFmJddj::*pick)());
    bool editing() const;
    double value(const char *column) const;
    void setIfChanged(const char *column, const QVariant &value);
    QString chargeMethod() const;
    double freight() const;
    void computeFreight(bool rounded);
    void computeInsurance();
    void computeTotal(bool rounded);
    void noteGoodsValue();
    void applySettlementType();
    void applyReceiptNeed();
    bool refuseKey(QLineEdit *box, const QString &typed);
    void checkLeftNumber(QLineEdit *box);
    void left(QWidget *editor);
    void pressed(QWidget *editor);

    QHash<QString, QWidget *> m_editors;
    QToolButton *m_consignorButton = nullptr;
    QToolButton *m_consigneeButton = nullptr;
    QToolButton *m_goodsButton = nullptr;
    QList<QLineEdit *> m_numberBoxes;
};
