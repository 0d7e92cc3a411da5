#pragma once

#include <QObject>

class DataSet;
class Database;

// The master data module: the shared data sets of the master tables and the
// rules that run before their rows are posted. Every window and picker over a master
// table works on the same data set object, so a current row or a pending edit set by
// one is seen by the others. One per database connection:
//   DataSet *departments = DMZldj().ADOQrDept();
// Labels, required columns, lengths, coded texts and duplicate checks come from the
// tables' descriptions (schema/masterdata_tables.cpp); what is left here are the rules a
// description cannot say and the columns shown by name.
//
// Waybill lists show consignor and consignee names through lookup fields on
// ADOQrCustomer and ADOQrDrawMan (DataSet::addLookupField): one read of the names per
// change of those lists, not one query per shown cell.
class TDMZldj : public QObject
{
    Q_OBJECT
public:
    // The data sets are closed until a window opens them.
    explicit TDMZldj(Database *db, QObject *parent = nullptr);

    Database *database() const { return m_db; }
    // "select * from Info_Dept".
    DataSet *ADOQrDept() const { return m_dept; }
    // Employees; DeptID shows the department's name while that department exists.
    DataSet *ADOQrEmployee() const { return m_employee; }
    DataSet *ADOQrDriver() const { return m_driver; }
    // Consignors, largest debt first; LinkDept shown like an employee's department; the
    // price rule: by weight (or no charge type) needs a weight price, by volume a volume price.
    DataSet *ADOQrCustomer() const { return m_customer; }
    DataSet *ADOQrDrawMan() const { return m_drawMan; }
    // Vehicles; DriverID shows the driver's name.
    DataSet *ADOQrVehicle() const { return m_vehicle; }
    DataSet *ADOQrGoodsName() const { return m_goodsName; }

private:
    DataSet *makeDataSet(const char *name, const QString &sql);

    Database *m_db;
    DataSet *m_dept;
    DataSet *m_employee;
    DataSet *m_driver;
    DataSet *m_customer;
    DataSet *m_drawMan;
    DataSet *m_vehicle;
    DataSet *m_goodsName;
};

// The master data module of the shared database.
TDMZldj &DMZldj();
