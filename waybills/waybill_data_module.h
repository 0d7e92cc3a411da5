#pragma once

#include <QObject>
#include <QString>

class DataSet;
class Database;

// The payment owners that have fixed meanings everywhere: the head office and the driver
// of a shipment. They can be neither renamed nor deleted.
namespace ChargeOwner {
inline const QString HeadOffice = QStringLiteral("总公司");
inline const QString Driver = QStringLiteral("司机");
bool isFixed(const QString &ownName);
} // namespace ChargeOwner

// The waybills and dispatch module: the shared data sets of the business lookups, which
// back the lookup boxes and pickers of the waybill windows and the lookups' own windows.
// One per database connection:
//   DataSet *owners = DMYwcl().ADOQrChargeOwn();
// Unique names, labels and lengths come from the tables' descriptions
// (schema/waybill_tables.cpp).
class TDMYwcl : public QObject
{
    Q_OBJECT
public:
    // The data sets are closed until a window opens them.
    explicit TDMYwcl(Database *db, QObject *parent = nullptr);

    Database *database() const { return m_db; }
    // "select * from Work_InsureRate": the first row's Rate is the insurance rate.
    DataSet *ADOQrInsureRate() const { return m_insureRate; }
    // "select * from Work_DrawType".
    DataSet *ADOQrDrawType() const { return m_drawType; }
    // "select * from Work_ChargeOwn".
    DataSet *ADOQrChargeOwn() const { return m_chargeOwn; }
    // "select * from Work_BalanceType".
    DataSet *ADOQrBalanceType() const { return m_balanceType; }

    // ---- waybills ----
    // "select * from Work_SubmitBill order by Billcode desc": the waybill of registration,
    // its search and printing, with the record rules of WaybillRecords.
    DataSet *ADOQrSubmitBill() const { return m_submitBill; }
    // Waybills on a shipment that need a return receipt, newest first; ReciveOK shows
    // 已到货 / 未到货.
    DataSet *ADOQRReturnBillCode() const { return m_returnBillCode; }
    // "select * from Info_Vehicle".
    DataSet *ADOQrVehicle() const { return m_vehicle; }
    // "select * from Info_Driver".
    DataSet *ADOQrDriver() const { return m_driver; }

    // ---- shipments ----
    // "select * from Work_ConsignBill": the shipment record of dispatch (shipment_records.h).
    DataSet *ADOQrConsignBill() const { return m_consignBill; }

private:
    DataSet *lookup(const char *name, const char *sql);
    void setUpWaybills();

    Database *m_db;
    DataSet *m_insureRate;
    DataSet *m_drawType;
    DataSet *m_chargeOwn;
    DataSet *m_balanceType;

    // ---- waybills ----
    DataSet *m_submitBill = nullptr;
    DataSet *m_returnBillCode = nullptr;
    DataSet *m_vehicle = nullptr;
    DataSet *m_driver = nullptr;

    // ---- shipments ----
    DataSet *m_consignBill;
};

// The waybills and dispatch module of the shared database.
TDMYwcl &DMYwcl();
