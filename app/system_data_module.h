#pragma once

#include <QObject>
#include <QString>

class DataSet;
class Database;

// The system data module (operators, log, company, numbering): for now the number series and the bill
// numbering. One per database connection, living as long as the connection:
//   DMXtgl().GetNewBillNo("Work_SubmitBill", "BillCode")
class TDMXtgl : public QObject
{
    Q_OBJECT
public:
    // The data sets are closed until a window opens them.
    explicit TDMXtgl(Database *db, QObject *parent = nullptr);

    Database *database() const { return m_db; }
    // The next code of the series `tableName` (a row of Sys_TableDefines); each call
    // issues a new code, safe with several workstations. A failure reaches the caller.
    QString GetNewBillNo(const QString &tableName, const QString &field);

    // "select * from Sys_TableDefines " (the number series), for the window "系统表单定义".
    DataSet *ADOQrTableDefines() const { return m_tableDefines; }

private:
    Database *m_db;
    DataSet *m_tableDefines;
};

// The system data module of the shared database, created on first use (after the login)
// as a child of the connection, so it lives until the connection ends.
TDMXtgl &DMXtgl();
