#pragma once

#include "child_window.h"

namespace StatisticsQueries {
struct WaybillFilters;
}
class DataGrid;
class GridPrinter;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QToolBar;

// "运单查询": the waybills submitted in a range of days, with their shipment, narrowed by
// consignor, consignee, goods, address and settlement type; printed and exported.
class TFmYdcx : public TFormBaseChild
{
    Q_OBJECT
public:
    explicit TFmYdcx(QWidget *parent = nullptr);

    QDateEdit *fromEdit() const { return m_from; }
    QDateEdit *toEdit() const { return m_to; }
    QLineEdit *consignorEdit() const { return m_consignor; }
    QLineEdit *consigneeEdit() const { return m_consignee; }
    QLineEdit *goodsEdit() const { return m_goods; }
    QLineEdit *addressEdit() const { return m_address; }
    QComboBox *settlementBox() const { return m_settlement; }
    QPushButton *queryButton() const { return m_query; }
    QToolBar *toolBar() const { return m_toolBar; }
    DataGrid *grid() const { return m_grid; }
    GridPrinter *printer() const { return m_printer; }

    // "查询".
    void runQuery();
    // A scanned waybill or label code: that waybill alone, whatever its date.
    void showScanned(const QString &code);
    // "导出": asks for the file; ".csv" writes CSV, anything else the tab-separated ".xls".
    void exportRows();
    // "查看回单": the scan of the current waybill's signed receipt.
    void viewReceipt();

private:
    void buildToolBar();
    QWidget *buildConditions();
    void showWaybills(const StatisticsQueries::WaybillFilters &filters);
    void pickConsignor();
    void pickConsignee();

    DataSet *m_rows;
    QToolBar *m_toolBar;
    QDateEdit *m_from;
    QDateEdit *m_to;
    QLineEdit *m_consignor;
    QLineEdit *m_consignee;
    QLineEdit *m_goods;
    QLineEdit *m_address;
    QComboBox *m_settlement;
    QPushButton *m_query;
    DataGrid *m_grid;
    GridPrinter *m_printer;
};
