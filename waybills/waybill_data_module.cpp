#include "waybill_data_module.h"

#include "data_module.h"
#include "dataset.h"
#include "shipment_records.h"

bool ChargeOwner::isFixed(const QString &ownName) { return ownName == HeadOffice || ownName == Driver; }

TDMYwcl::TDMYwcl(Database *db, QObject *parent)
    : QObject(parent), m_db(db), m_insureRate(lookup("ADOQrInsureRate", "select * from Work_InsureRate")),
      m_drawType(lookup("ADOQrDrawType", "select * from Work_DrawType")),
      m_chargeOwn(lookup("ADOQrChargeOwn", "select * from Work_ChargeOwn")),
      m_balanceType(lookup("ADOQrBalanceType", "select * from Work_BalanceType")),
      m_consignBill(lookup("ADOQrConsignBill", "select * from Work_ConsignBill"))
{
    setObjectName(QStringLiteral("DMYwcl"));
    ShipmentRecord::setUp(*m_consignBill);
}

DataSet *TDMYwcl::lookup(const char *name, const char *sql)
{
    auto *dataSet = new DataSet(m_db, this);
    dataSet->setObjectName(QString::fromLatin1(name));
    dataSet->setSql(QString::fromLatin1(sql));
    return dataSet;
}

TDMYwcl &DMYwcl() { return dataModule<TDMYwcl>(); }
