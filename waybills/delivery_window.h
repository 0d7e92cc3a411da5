#pragma once

#include "grid_column.h"
#include "maintenance_window.h"

class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;

// What tells the two money-on-delivery windows apart in their common frame.
struct DeliveryWindowSetup
{
    QString objectName;
    QString caption;
    QString shipmentSql;   // with the counts s (not yet confirmed here) and n (all)
    QString waybillSql;    // bound to the shipment by :ConsignBillID
    QString confirmedField; // the waybill's flag set by "确认结算"
    QList<GridColumn> waybillColumns;
    QStringList readOnlyColumns;
    QString legend;
    QString dateLabel;
    QString note;
    QString waybillLabel;
    QString redTextColumn; // a waybill column written in red
};

// The frame of "货到付款运费结算" and "代结货款": the shipments on the left (red when all
// their waybills are confirmed here, blue when some are), their waybills on the right (green
// once confirmed, then read-only), the settlement date, the two search boxes and "结算" /
// "确认结算". The tool bar navigates, searches and prints the waybills. Rows are stored only
// by "确认结算", through the booking the window runs.
class TDeliveryWindow : public TFormMaintenance
{
    Q_OBJECT
public:
    DataSet *shipments() const { return m_shipments; }
    DataSet *waybills() const { return m_waybills; }
    DataGrid *shipmentGrid() const { return m_shipmentGrid; }
    DataGrid *waybillGrid() const { return m_waybillGrid; }
    QDateEdit *settleDate() const { return m_date; }
    QLineEdit *shipmentSearch() const { return m_shipmentCode; }
    QLineEdit *waybillSearch() const { return m_waybillCode; }
    // The code of the waybill searched for: as typed, or of the label scanned.
    QString searchedWaybillCode() const;
    QPushButton *settleButton() const { return m_settle; }
    QPushButton *confirmButton() const { return m_confirm; }

    virtual void settle() = 0;
    virtual void confirmSettlement() = 0;
    virtual void findWaybill() = 0;
    void filterShipments();

protected:
    explicit TDeliveryWindow(const DeliveryWindowSetup &setup, QWidget *parent = nullptr);

    // The "…" of a waybill column, only on a waybill not yet confirmed.
    virtual void pick(const QString &field) = 0;
    // Puts the waybill into editing and sets the owner chosen in the owner picker.
    void pickOwner(const QString &field);
    bool hasWaybill() const;
    bool isConfirmed() const;
    // After a confirmation was tried: drops the edit, re-reads the shipments and returns to
    // the shipment and waybill; then shows the message, if any.
    void showConfirmed(const QVariant &shipment, const QString &code, const QString &message);
    // Moves both lists to the waybill found by the search box.
    void goToWaybill(const QVariant &shipment);
    // The date the waybill's `field` holds, typed in the grid or filled by "结算", else the
    // date box's.
    QDate dateOf(const QString &field) const;

    void activated() override;
    void updateCommands() override;
    // Enter in a box moves on to the next control.
    void keyPressEvent(QKeyEvent *event) override;
    bool queryClose() override;

private:
    QString m_confirmedField;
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
