#pragma once

#include <QObject>
#include <QString>

class DataSet;
class Database;

// The master data module: the shared data sets of the master tables and the
// rules that run before their rows are posted. Every window and picker over a master
// table works on the same data set object, so a current row, a filter or a pending edit
// set by one is seen by the others. One per database connection:
//   DataSet *departments = DMZldj().ADOQrDept();
class TDMZldj : public QObject
{
    Q_OBJECT
public:
    // The data sets are closed until a window opens them.
    explicit TDMZldj(Database *db, QObject *parent = nullptr);

    Database *database() const { return m_db; }
    // "select * from Info_Dept"; before post: the duplicate check on DeptName.
    DataSet *ADOQrDept() const { return m_dept; }

    // The duplicate check before a post: runs `sql` with the posted row's
    // codeField (as text, untrimmed) bound to `param`; when a row comes back whose key
    // differs from the posted row's keyField (0 for a new row), shows `message` and stops
    // the post silently; the row stays in insert or edit.
    struct DuplicateCheck
    {
        QString sql;
        QString param;
        QString codeField;
        QString keyField;
        QString message;
    };
    static void refuseDuplicate(DataSet &row, const DuplicateCheck &check);

private:
    Database *m_db;
    DataSet *m_dept;
};

// The master data module of the shared database, created on first use (after the login)
// as a child of the connection, so it lives until the connection ends.
TDMZldj &DMZldj();
