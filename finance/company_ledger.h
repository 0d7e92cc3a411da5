#pragma once

#include "sql_condition.h"

#include <QDate>
#include <QString>
#include <QVariantMap>

// The company ledger's own commands: confirming a daily income or expense and a transfer
// between ledger owners, the rules of the categories, and the ledger query. Confirmations
// are one posting each and claim their record, so that two workstations confirming at
// once book it once. Refusals throw DbError with Kind::InvalidValue and a message for the
// clerk; nothing is stored then.
namespace CompanyLedger {

// Confirms the daily entry as read (its DayIOID, OwnID, FinanceDate, IO, IOType, Finance and
// Remark): marks it confirmed and books its amount as the owner's income ("收") or expense
// ("支") in its category; an amount of 0 is confirmed without a ledger row. Returns false
// when another workstation confirmed it first; an entry changed since it was read is
// refused (DbError::Kind::Conflict). The columns it reads, key first, are those of
// dailyEntryColumns(); with only its key, the entry as stored now.
QStringList dailyEntryColumns();
bool confirmDailyEntry(Database &db, const QVariantMap &entry, const QString &operatorName);
bool confirmDailyEntry(Database &db, qint64 dayIoId, const QString &operatorName);

// Confirms the transfer as read (FlowID, FromOwnID, ToOwnID, FinanceDate, ChargeFlow): marks
// it confirmed and books "内部转帐" as the paying owner's expense and the receiving owner's
// income. A transfer from an owner to itself, from or to "司机", of 0 or less, or without a
// date, is refused. Returns and refuses as confirmDailyEntry; its columns are transferColumns().
QStringList transferColumns();
bool confirmTransfer(Database &db, const QVariantMap &flow, const QString &operatorName);
bool confirmTransfer(Database &db, qint64 flowId, const QString &operatorName);

// A new category under "收" or "支"; a name the same side has already is refused with
// "您已输入此分类！". Returns the new ID.
qint64 addCategory(Database &db, const QString &io, const QString &name);
// Deletes a category; the initial ones (ID 15 or less) are refused with "不能删除初始节点！".
void removeCategory(Database &db, qint64 id);
inline constexpr qint64 LastInitialCategory = 15;

// The ledger query: the rows of the owners whose name contains ownerName, from the start
// of the day `from` to the start of the day after `to` (an invalid date imposes nothing),
// in date order.
struct Query
{
    QString ownerName;
    QDate from;
    QDate to;
};
struct Totals
{
    double income = 0;
    double expense = 0;
    double balance = 0;
};
// The condition on Finace_ChargeOwnItems; the owner text matches itself ("%" included).
SqlCondition condition(const Query &query);
// Σ FinanceIn, Σ FinanceOut and their difference over the rows of the query, to the cent.
Totals totals(Database &db, const Query &query);

} // namespace CompanyLedger
