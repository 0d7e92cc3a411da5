#pragma once

#include "database.h"

#include <functional>

// A money command's writes, run as one transaction: its rows in the order given and its
// balance changes as relative updates ("NowBalance = NowBalance + :d"), never read,
// changed and written back, so that two workstations posting to one balance at once both
// count. Success is known when run() returns: after the commit, or, inside a caller's
// transaction, after the writes (the caller's commit then decides). Any failure throws
// DbError and leaves nothing of the posting in the database.
//   Posting(db)
//       .write("insert into Fin_Ledger (...) values (...)", {...})
//       .addToBalance("Info_Consignor", "NowBalance", "ConsignorID", id, Money::round(due))
//       .run();
// The record a command acts on, as the command read it: the claim matches its key, its
// flag still clear and every value the command read, so a record that another workstation
// confirmed, changed or deleted since is refused and never booked with stale values.
struct RecordClaim
{
    QString table;
    QString keyColumn;
    QVariant key;
    QString flag;    // set to 1 where still 0 or null; empty: the record has no flag, and the
                     // claim only holds it as read until the commit
    SqlParams asRead; // column -> value as read; a null matches only a null
    SqlParams set;    // further columns the claim sets
};

class Posting
{
public:
    explicit Posting(Database &db) : m_db(db) {}

    // A statement that inserts, updates or deletes rows, with its values bound.
    Posting &write(const QString &sql, const SqlParams &params = {});
    // A statement that must change exactly one row, such as a flag set only where it is
    // still clear ("update ... set AffirmOK = 1 where ID = :id and AffirmOK = 0"). Changing
    // none is a conflict: another workstation did the command first.
    Posting &claim(const QString &sql, const SqlParams &params);
    // Claims the record as read. A record changed or deleted since is a conflict; one whose
    // flag another workstation set first is DbError::Kind::DoneElsewhere.
    Posting &claim(const RecordClaim &record);
    // Adds the amount, rounded to the cent, to table.column of the one row whose keyColumn
    // holds key. A row that is not there (another workstation removed it) is a conflict.
    Posting &addToBalance(const QString &table, const QString &column, const QString &keyColumn, const QVariant &key,
                          double amount);
    void run();

private:
    struct Step
    {
        QString sql;
        SqlParams params;
        bool oneRow = false;
        // A claim's probe: finds the record flagged when the claim changed nothing.
        QString flaggedProbe;
    };
    Database &m_db;
    QList<Step> m_steps;
};

// Runs a command whose posting claims its record: false when another workstation did the
// command first (nothing of it is stored then), true when it was done here. Any other
// failure is thrown.
bool unlessDoneElsewhere(const std::function<void()> &command);
