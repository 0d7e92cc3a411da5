/*
 * Builds the module's shared data sets, each a DataSet over one fixed query on the module's
 * database, named by its object name and owned by the module. The constructor creates the lookup
 * sets in its initializer list. setUpWaybills then creates the waybill sets and installs their
 * rules, and the shipment rules go onto the consign-bill set last. DMYwcl returns the module
 * instance through dataModule.
 */
#include "waybill_data_module.h"

#include "data_module.h"
#include "dataset.h"
#include "waybill_records.h"
#include "shipment_records.h"

// An exact match, so a name that differs only in spacing or form does not count as fixed.
bool ChargeOwner::isFixed(const QString &ownName) { return ownName == HeadOffice || ownName == Driver; }

// lookup reads m_db, which works only because m_db is declared before every data set member and is
// therefore initialized first.
TDMYwcl::TDMYwcl(Database *db, QObject *parent)
    : QObject(parent), m_db(db), m_insureRate(lookup("ADOQrInsureRate", "select * from Work_InsureRate")),
      m_drawType(lookup("ADOQrDrawType", "select * from Work_DrawType")),
      m_chargeOwn(lookup("ADOQrChargeOwn", "select * from Work_ChargeOwn")),
      m_balanceType(lookup("ADOQrBalanceType", "select * from Work_BalanceType")),
      m_consignBill(lookup("ADOQrConsignBill", "select * from Work_ConsignBill"))
{
    setObjectName(QStringLiteral("DMYwcl"));
    // Must run after the initializers: installing the waybill rules reads the module's owner and
    // pickup-method sets.
    setUpWaybills();
    ShipmentRecord::setUp(*m_consignBill);
}

DataSet *TDMYwcl::lookup(const char *name, const char *sql)
{
    auto *dataSet = new DataSet(m_db, this);
    dataSet->setObjectName(QString::fromLatin1(name));
    dataSet->setSql(QString::fromLatin1(sql));
    return dataSet;
}

// ---- waybills ----

void TDMYwcl::setUpWaybills()
{
    m_submitBill = lookup("ADOQrSubmitBill", "select * from Work_SubmitBill order by Billcode desc");
    WaybillRecords::install(*m_submitBill, *this);
    m_returnBillCode = lookup("ADOQRReturnBillCode", "select * \n"
                                                     "from Work_SubmitBill \n"
                                                     "where ConsignBillID is not null and\n"
                                                     "      Need_R_Code = 1\n"
                                                     "order by SubmitBillID desc");
    // Display conversions only: this set gets none of the creation defaults, store checks or
    // number retry that install adds.
    WaybillRecords::installDisplay(*m_returnBillCode, *this);
    Field *arrived = m_returnBillCode->addField(QStringLiteral("ReciveOK"), FieldType::Unknown);
    // A null value shows empty, 0 shows 已到货, and any other number shows 未到货; new waybills start at
    // 1.
    arrived->onGetText = [](const Field &, const QVariant &v) {
        return v.isNull() ? QString() : v.toInt() == 0 ? QStringLiteral("已到货") : QStringLiteral("未到货");
    };
    m_vehicle = lookup("ADOQrVehicle", "select * from Info_Vehicle");
    m_driver = lookup("ADOQrDriver", "select * from Info_Driver");
}

TDMYwcl &DMYwcl() { return dataModule<TDMYwcl>(); }
