#pragma once

#include <QDialog>

class DataGrid;
class DataSet;
class QLineEdit;
class QRadioButton;

// "按收货地址查询未发货": the waybills on no shipment, found by a part of their short or full
// delivery address; the caller reads the chosen waybill's number after OK.
//   TFmCxwfh search(this);
//   if (search.exec() == QDialog::Accepted) jumpTo(search.chosenBillCode());
class TFmCxwfh : public QDialog
{
    Q_OBJECT
public:
    explicit TFmCxwfh(QWidget *parent = nullptr);

    DataSet *waybills() const { return m_waybills; }
    DataGrid *grid() const { return m_grid; }
    QRadioButton *bySimpleAddress() const { return m_bySimple; }
    QRadioButton *byAddress() const { return m_byAddress; }
    QLineEdit *simpleAddressBox() const { return m_simpleBox; }
    QLineEdit *addressBox() const { return m_addressBox; }

    // "查询": the rows whose chosen address contains the text of its box; all with an empty box.
    void runQuery();
    QString chosenBillCode() const;

private:
    DataSet *m_waybills;
    DataGrid *m_grid;
    QRadioButton *m_bySimple;
    QRadioButton *m_byAddress;
    QLineEdit *m_simpleBox;
    QLineEdit *m_addressBox;
};
