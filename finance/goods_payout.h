#pragma once

#include <QDate>
#include <QString>

class Database;

// Paying a consignor the goods payment collected for him on one waybill.
struct GoodsPayout
{
    int submitBillId = 0;
    QString ownerName; // the paying ledger owner, as chosen or typed
    QDate date;
    QString operatorName;
};

// Pays the whole collected amount out once, in one transaction: the waybill marked paid out
// by the owner, and the owner's expense "代收货款". Refused with the clerk's message: nothing
// collected, a negative amount, a collection not yet confirmed, an unknown or the driver
// owner. Returns false when the waybill was paid out already (another workstation was
// quicker; nothing is booked again). Throws DbError on any failure; nothing is stored then.
bool payGoodsPayment(Database &db, const GoodsPayout &p);
