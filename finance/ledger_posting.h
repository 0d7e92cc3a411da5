#pragma once

#include "posting.h"

#include <QDate>
#include <QString>

// Categories of the company ledger that the program books by itself.
namespace LedgerCategory {
inline const QString Freight = QStringLiteral("运费");
inline const QString DriverFreight = QStringLiteral("司机运费");
inline const QString OutsourcedFreight = QStringLiteral("外包运费");
inline const QString GoodsPayment = QStringLiteral("代收货款");
} // namespace LedgerCategory

struct LedgerOwner
{
    qint64 id = 0;
    QString name;
};

// One income or expense of a ledger owner, as a money command books it: confirmed, with
// the owner's name copied and the amount rounded to the cent.
struct LedgerItem
{
    LedgerOwner owner;
    QDate date;
    double amount = 0;
    bool income = false;
    QString category;
    QString consignBillCode;
    QString submitBillCode;
    QString operatorName;
    QString remark;
};

namespace Ledger {
// The head office, which receives the consignors' money and pays drivers and carriers.
// Throws DbError with a message for the clerk when the database lacks it.
LedgerOwner headOffice(Database &db);
// Adds the ledger row to the posting.
Posting &book(Posting &posting, const LedgerItem &item);
} // namespace Ledger
