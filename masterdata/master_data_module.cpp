/*
 * Creates the master data module's seven data sets, all closed and sharing one database. It links
 * employees, consignors and vehicles to the departments and drivers for shown names. It also
 * attaches the consignor price rule and the zero defaults that new rows start with.
 */
#include "master_data_module.h"

#include "data_module.h"
#include "dataset.h"

namespace {

// A consignor's default price for its charge type must be given; a price of 0 counts.
std::optional<QString> missingConsignorPrice(const DataSet &customers)
{
    const Field *type = customers.fieldByName(QStringLiteral("ChargeType"));
    // A null ChargeType counts as 0. For example, type null with WeightPrice null gives the weight
    // message, and type 1 with VolumePrice 0 passes, because only null counts as missing. Any
    // other type needs no price.
    const int chargeType = type->isNull() ? 0 : type->asInteger();
    if (chargeType == 0 && customers.fieldByName(QStringLiteral("WeightPrice"))->isNull())
        return QStringLiteral("请输入重量计费单价！");
    if (chargeType == 1 && customers.fieldByName(QStringLiteral("VolumePrice"))->isNull())
        return QStringLiteral("请输入体积计费单价！");
    return std::nullopt;
}

} // namespace

TDMZldj::TDMZldj(Database *db, QObject *parent)
    : QObject(parent), m_db(db), m_dept(makeDataSet("ADOQrDept", QStringLiteral("select * from Info_Dept"))),
      m_employee(makeDataSet("ADOQrEmployee", QStringLiteral("select * from Info_Employee"))),
      m_driver(makeDataSet("ADOQrDriver", QStringLiteral("select * from Info_Driver"))),
      m_customer(makeDataSet("ADOQrCustomer", QStringLiteral("select * from Info_Customer order by NowBalance desc"))),
      m_drawMan(makeDataSet("ADOQrDrawMan", QStringLiteral("select * from Info_DrawMan"))),
      m_vehicle(makeDataSet("ADOQrVehicle", QStringLiteral("select * from Info_Vehicle"))),
      m_goodsName(makeDataSet("ADOQrGoodsName", QStringLiteral("select * from Work_GoodsName")))
{
    setObjectName(QStringLiteral("DMZldj"));
    const QString deptName = QStringLiteral("DeptName");
    // Employee DeptID and consignor LinkDept are both shown through m_dept, while vehicle DriverID
    // goes through m_driver.
    m_employee->showThrough(QStringLiteral("DeptID"), m_dept, deptName, deptName);
    m_customer->showThrough(QStringLiteral("LinkDept"), m_dept, deptName, deptName);
    m_vehicle->showThrough(QStringLiteral("DriverID"), m_driver, QStringLiteral("DriverID"), QStringLiteral("DriverName"));

    // The rule's message, when there is one, refuses the row; nullopt lets it be posted.
    m_customer->rowRefusal = missingConsignorPrice;
    // New rows start with zero balances and EmpState 0, so the drivers' and consignors' delete
    // checks see 0 rather than an empty field.
    m_customer->afterInsert = [](DataSet &d) { d.setValue(QStringLiteral("NowBalance"), 0); };
    m_employee->afterInsert = [](DataSet &d) { d.setValue(QStringLiteral("EmpState"), 0); };
    m_driver->afterInsert = [](DataSet &d) {
        d.setValue(QStringLiteral("EmpState"), 0);
        d.setValue(QStringLiteral("TotalChargeDriver"), 0);
    };
}

DataSet *TDMZldj::makeDataSet(const char *name, const QString &sql)
{
    // Each data set is a child of the module, shares m_db and is left closed until a window opens
    // it.
    auto *dataSet = new DataSet(m_db, this);
    dataSet->setObjectName(QString::fromLatin1(name));
    dataSet->setSql(sql);
    return dataSet;
}

// Windows call this instead of keeping a pointer to the module.
TDMZldj &DMZldj() { return dataModule<TDMZldj>(); }
