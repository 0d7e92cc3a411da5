#pragma once

#include "maintenance_window.h"

#include <QDialog>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;

// "支付托运人货款": the consignors with collected goods payments not yet paid out, and their
// waybills. A double click on a waybill pays its collected amount out (payGoodsPayment)
// through TFmZfkh; a paid-out waybill leaves the list.
class TFmKhwtjkjs : public TFormMaintenance
{
    Q_OBJECT
public:
    explicit TFmKhwtjkjs(QWidget *parent = nullptr);

    DataSet *consignors() const { return m_consignors; }
    DataSet *waybills() const { return m_waybills; }
    DataGrid *waybillGrid() const { return m_waybillGrid; }
    QLineEdit *numberFilter() const { return m_number; }
    QLineEdit *nameFilter() const { return m_name; }

    void filter();
    void payOut();

private:
    DataSet *m_consignors;
    DataSet *m_waybills;
    DataGrid *m_waybillGrid;
    QLineEdit *m_number;
    QLineEdit *m_name;
};

// The details of one payment: the whole collected amount, read-only; the date and the
// paying owner may be changed.
class TFmZfkh : public QDialog
{
    Q_OBJECT
public:
    TFmZfkh(double amount, const QDate &date, const QString &operatorName, double balance, QWidget *parent = nullptr);

    QDateEdit *dateBox() const { return m_date; }
    QComboBox *sourceBox() const { return m_source; }
    QPushButton *confirmButton() const { return m_confirm; }
    QPushButton *cancelButton() const { return m_cancel; }

private:
    QDateEdit *m_date;
    QComboBox *m_source;
    QPushButton *m_confirm;
    QPushButton *m_cancel;
};
