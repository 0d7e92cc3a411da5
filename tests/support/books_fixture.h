#pragma once

#include "test_database.h"

#include <QStringList>

#include <functional>

// The database of the money tests: the program's tables and an office beside the head
// office, and for each test a consignor, a consignee, a driver and a carrier on empty books.
// Rows are read as text to compare: a row's values joined with "|", amounts to the cent,
// days as yyyy-MM-dd, the server's today as "today", null as empty.
class BooksFixture
{
public:
    // Once per test class; false, with why, when the database cannot be made.
    bool open(QString *error);
    // Once per test: empties `tables` (the test's own, first), the accounts, the ledger and
    // the parties, names ledger owner 1 "总公司" and adds the parties afresh.
    void reset(const QStringList &tables = {});

    Database &db() { return m_test.db(); }
    // Another workstation's connection to the same database.
    const ConnectionSettings &settings() const { return m_test.settings(); }

    QStringList rows(const QString &sql, const SqlParams &params = {});
    // The accounts, the ledger and the parties' balances, then the rows of `more`.
    QStringList books(const QStringList &more = {});
    // What the books check finds, a line a discrepancy; empty when the books balance.
    QString discrepancies();
    // Runs the command with its first write failing, then its second, and so on until it
    // goes through; after each failure (a DbError) nothing may be left in a transaction and
    // `books` must read as before. The number of writes it was made to fail; -1 once a
    // check has failed.
    int failEachWriteInTurn(const std::function<void()> &command, const std::function<QStringList()> &books);

    qint64 office = 0;    // 城东办事处
    qint64 customer = 0;  // C001 宏远贸易
    qint64 consignee = 0; // S001 李四
    qint64 driver = 0;    // D001 王师傅
    qint64 carrier = 0;   // M001 顺达物流

private:
    TestDatabase m_test;
};

// Rows as stored, a row's values as text joined with "|": for comparing the books before
// and after a command exactly.
QStringList storedRows(Database &db, const QStringList &queries);
