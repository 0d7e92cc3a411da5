#pragma once

#include "database.h"

#include <QList>
#include <QString>

// A party whose stored balance is not the sum of its account entries, or a record whose
// bookings are not the ones its confirmation makes.
struct BooksDiscrepancy
{
    QString party;  // e.g. "托运人 C001 张三"; a party that has entries but no record says so
    double stored = 0;
    double entries = 0;
    double difference = 0; // stored less entries, to the cent
    // Empty for a balance; else the rule broken, and stored/entries count or sum what was
    // found against what the rule expects.
    QString rule;
    // What stored and entries are; Nothing when the row itself breaks the rule.
    enum class Measure { Money, Count, Quantity, Nothing };
    Measure measure = Measure::Money;
};

// Checks that every balance equals its entries to the cent: a consignor's NowBalance is
// what it was charged less what it paid, a driver's TotalChargeDriver what he is owed less
// what he was paid, a carrier's NowBalance what it is owed less what it was paid. Entries
// of a party that does not exist count against a balance of 0. Empty: the books balance.
QList<BooksDiscrepancy> checkBooks(Database &db);

// Every identity of the books: the balances of checkBooks, and that every confirmed transfer
// has its two ledger rows; every confirmed daily entry and vehicle cost that is not 0 its
// ledger row; every cash-on-delivery arrival, goods payment collected and goods payment paid
// out exactly the bookings its confirmation makes; no waybill on a shipment that does not
// exist; no waybill left loaded by a workstation that has ended; every ledger row, account
// entry, confirmed daily entry, transfer and vehicle cost dated; every shipment's totals what
// its waybills add up to. Reads only.
QList<BooksDiscrepancy> checkAllBooks(Database &db);

// One line per discrepancy, as freight-check prints them.
QString describe(const BooksDiscrepancy &d);
