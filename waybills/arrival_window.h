#pragma once

#include "child_window.h"

class DataGrid;
class QDateEdit;
class QLineEdit;
class QPushButton;

// "货到付款运费结算": the cash-on-delivery waybills of the confirmed shipments. "结算"
// fills in what was collected, "确认结算" books it (confirmArrival); a confirmed waybill is
// green and read-only here. Rows are stored only by "确认结算".
class TFmDhqr : public TFormBaseChild
{
    Q_OBJECT
public:
    TFmDhqr();

    DataSet *shipments() const { return m_shipments; }
    DataSet *waybills() const { return m_waybills; }
    DataGrid *shipmentGrid() const { return m_shipmentGrid; }
    DataGrid *waybillGrid() const { return m_waybillGrid; }
    QDateEdit *settleDate() const { return m_date; }
    QLineEdit *shipmentSearch() const { return m_shipmentCode; }
    QLineEdit *waybillSearch() const { return m_waybillCode; }
    QPushButton *settleButton() const { return m_settle; }
    QPushButton *confirmButton() const { return m_confirm; }

    void settle();
    void confirmSettlement();
    void filterShipments();
    void findWaybill();

protected:
    void activated() override;
    bool queryClose() override;

private:
    void updateCommands();

    DataSet *m_shipments;
    DataSet *m_waybills;
    DataGrid *m_shipmentGrid;
    DataGrid *m_waybillGrid;
    QDateEdit *m_date;
    QLineEdit *m_shipmentCode;
    QLineEdit *m_waybillCode;
    QPushButton *m_settle;
    QPushButton *m_confirm;
};
