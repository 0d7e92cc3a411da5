#pragma once

#include <QObject>

class DataSet;
class Database;

// The master data module: the shared data sets of the master tables and the
// rules that run before their rows are posted. Every window and picker over a master
// table works on the same data set object, so a current row, a filter or a pending edit
// set by one is seen by the others. One per database connection:
//   DataSet *departments = DMZldj().ADOQrDept();
// Labels, required columns, lengths and duplicate checks come from the tables'
// descriptions (schema/masterdata_tables.cpp).
class TDMZldj : public QObject
{
    Q_OBJECT
public:
    // The data sets are closed until a window opens them.
    explicit TDMZldj(Database *db, QObject *parent = nullptr);

    Database *database() const { return m_db; }
    // "select * from Info_Dept".
    DataSet *ADOQrDept() const { return m_dept; }

private:
    Database *m_db;
    DataSet *m_dept;
};

// The master data module of the shared database.
TDMZldj &DMZldj();
