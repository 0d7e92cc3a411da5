#pragma once

#include "database.h"

#include <QList>
#include <QString>

// A party whose stored balance is not the sum of its account entries.
struct BooksDiscrepancy
{
    QString party;  // e.g. "托运人 C001 张三"; a party that has entries but no record says so
    double stored = 0;
    double entries = 0;
    double difference = 0; // stored less entries, to the cent
};

// Checks that every balance equals its entries to the cent: a consignor's NowBalance is
// what it was charged less what it paid, a driver's TotalChargeDriver what he is owed less
// what he was paid, a carrier's NowBalance what it is owed less what it was paid. Entries
// of a party that does not exist count against a balance of 0. Empty: the books balance.
QList<BooksDiscrepancy> checkBooks(Database &db);
