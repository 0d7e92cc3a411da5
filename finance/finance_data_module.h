#pragma once

#include <QObject>

class DataSet;
class Database;

// The finance module: the shared data sets of the party accounts, the company ledger and
// the transfers between ledger owners, with their rules. One per database connection:
//   DataSet *ledger = DMCwgl().ADOQRChargeOwnItems();
// Labels, formats, the transfer checks (paying owner, receiving owner, amount, in that
// order) and the settled texts of driver entries come from the tables' descriptions
// (schema/finance_tables.cpp).
class TDMCwgl : public QObject
{
    Q_OBJECT
public:
    // Opens the consignor entries (of no consignor until a window sets CustomerID) and the ledger.
    explicit TDMCwgl(Database *db, QObject *parent = nullptr);

    Database *database() const { return m_db; }
    // "select * From Finace_ChargeCustomer where CustomerID=:CustomerID order by ChargeDate".
    DataSet *ADOQRChargeCustomer() const { return m_chargeCustomer; }
    // A driver's entries by date; FromChargeOwnID shows the owner's name; AffirmOK 0 on a new row.
    DataSet *ADOQRChargeDriver() const { return m_chargeDriver; }
    // The company ledger with the calculated "balance" (income less expense of the row). A
    // row is posted through it only inside a LedgerPostingScope; any other post (a row
    // typed into a ledger grid) is refused with "请先保存！".
    DataSet *ADOQRChargeOwnItems() const { return m_chargeOwnItems; }
    // The ledger owners money may come from or go to: every owner but the driver.
    DataSet *ADOQRChargeOwn() const { return m_chargeOwn; }
    // Transfers; FromOwnID and ToOwnID show the owners' names; AffirmOK 0 on a new row.
    DataSet *ADOQRChargeOwnFlow() const { return m_chargeOwnFlow; }

    bool ledgerPostingAllowed() const { return m_ledgerPostings > 0; }

private:
    friend class LedgerPostingScope;
    DataSet *makeDataSet(const char *name, const QString &sql);
    void showOwnerNames(DataSet *dataSet, const QStringList &fields);

    Database *m_db;
    DataSet *m_chargeCustomer;
    DataSet *m_chargeDriver;
    DataSet *m_chargeOwnItems;
    DataSet *m_chargeOwn;
    DataSet *m_chargeOwnFlow;
    int m_ledgerPostings = 0;
};

// The finance module of the shared database.
TDMCwgl &DMCwgl();

// A money command posting its ledger rows through ADOQRChargeOwnItems holds one of these
// for as long as it posts; the ledger takes rows only while one is held, and is closed
// again when it goes, whether the posting succeeded or failed.
//   LedgerPostingScope posting(DMCwgl());
//   ledger->append(); ...; ledger->post();
class LedgerPostingScope
{
public:
    explicit LedgerPostingScope(TDMCwgl &module) : m_module(module) { ++m_module.m_ledgerPostings; }
    ~LedgerPostingScope() { --m_module.m_ledgerPostings; }
    LedgerPostingScope(const LedgerPostingScope &) = delete;
    LedgerPostingScope &operator=(const LedgerPostingScope &) = delete;

private:
    TDMCwgl &m_module;
};
