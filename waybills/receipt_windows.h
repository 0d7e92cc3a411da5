#pragma once

#include "maintenance_window.h"
#include "waybill_codes.h"

#include <QDate>
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// "回单管理": the waybills on a shipment that need a return receipt. "生成回单号" numbers the
// current one through TFmHdhsc; "提醒" opens the overdue report for the days in the box.
// "附加扫描件" (or a file dropped on the window) attaches the scan of the signed receipt,
// to the waybill whose barcode it shows when one decodes; "查看扫描件" shows it.
class TFmHdgl : public TFormMaintenance
{
    Q_OBJECT
public:
    explicit TFmHdgl(QWidget *parent = nullptr);

    QLineEdit *codeFilter() const { return m_code; }
    QLineEdit *daysBox() const { return m_days; }
    QPushButton *numberButton() const { return m_number; }
    QPushButton *remindButton() const { return m_remind; }

    void filter();
    void numberReceipt();
    void remind();
    void refresh();
    // "附加扫描件": asks for the file.
    void attachScan();
    void attachFile(const QString &path);
    void viewScan();

protected:
    void activated() override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void moveTo(const ScannedWaybill &waybill);

    QLineEdit *m_code;
    QLineEdit *m_days;
    QPushButton *m_number;
    QPushButton *m_remind;
};

// "回单号生成": draws one receipt number on opening and shows it; "确认" stores exactly that
// number, "取消" leaves it unused (a gap in the series).
class TFmHdhsc : public QDialog
{
    Q_OBJECT
public:
    TFmHdhsc(int submitBillId, const QString &billCode, QWidget *parent = nullptr);

    QString number() const;
    QPushButton *confirmButton() const { return m_confirm; }
    QPushButton *cancelButton() const { return m_cancel; }

    void confirm();

private:
    int m_submitBillId;
    QLineEdit *m_number;
    QPushButton *m_confirm;
    QPushButton *m_cancel;
};

// "回单逾期提醒": the waybills on a shipment without a receipt number whose shipment left at
// least `days` days ago, most overdue first, with the days of delay counted from the server's date.
class TFmBackCode_Warning : public TFormMaintenance
{
    Q_OBJECT
public:
    explicit TFmBackCode_Warning(int days, QWidget *parent = nullptr);

private:
    DataSet *m_overdue;
    QDate m_today;
};
