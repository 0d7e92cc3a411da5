/*
 * Confirms daily income or expense entries and transfers between ledger owners by checking the row
 * as read and booking it into one Posting. The Posting's claim marks the record confirmed and
 * expects the values read. Ledger::book adds the owner's ledger rows to that same posting, and
 * unlessDoneElsewhere runs it, so the flag and the rows are stored together. The category rules,
 * the ledger query's condition and its totals live here too. Every refusal is a DbError of
 * Kind::InvalidValue, thrown before anything is stored.
 */
#include "company_ledger.h"

#include "database.h"
#include "ledger_posting.h"
#include "money.h"
#include "posting.h"

namespace CompanyLedger {

namespace {

const QString Income = QStringLiteral("收");
const QString Expense = QStringLiteral("支");
const QString Transfer = QStringLiteral("内部转帐");
// The owner that stands for money a driver collects: no ledger of the company's own.
const QString Driver = QStringLiteral("司机");

// Wraps the clerk's message as the InvalidValue error that every refusal here throws.
DbError refusal(const QString &message) { return DbError(message, DbError::Kind::InvalidValue); }

// Resolves an OwnID to the owner and its name, refusing an ID with no row in Work_ChargeOwn.
LedgerOwner owner(Database &db, const QVariant &id)
{
    const QVariant name = db.scalar("select OwnName from Work_ChargeOwn where OwnID = :id", {{"id", id}});
    if (!name.isValid())
        throw refusal(QStringLiteral("款项归属不存在（ID %1），可能已被其他用户删除。").arg(id.toString()));
    return {id.toLongLong(), name.toString()};
}

} // namespace

namespace {

// The stored row as a confirmation reads it; a row that is gone is refused with `missing`.
QVariantMap storedRow(Database &db, const QString &table, const QString &key, qint64 id, const QStringList &columns,
                      const QString &missing)
{
    // The key is selected first. For a daily entry this reads "select DayIOID, OwnID, FinanceDate,
    // IO, IOType, Finance, Remark from finace_dayIO where DayIOID = :id", and the map holds the
    // key and the six columns under their names.
    const QList<SqlRecord> found =
        db.rows(QStringLiteral("select %1, %2 from %3 where %1 = :id").arg(key, columns.join(u','), table), {{"id", id}});
    if (found.isEmpty())
        throw refusal(missing);
    QVariantMap row;
    for (qsizetype i = 0; i <= columns.size(); ++i)
        row.insert(i == 0 ? key : columns[i - 1], found.first().value(int(i)));
    return row;
}

const QStringList DailyEntryColumns{"OwnID", "FinanceDate", "IO", "IOType", "Finance", "Remark"};
const QStringList TransferColumns{"FromOwnID", "ToOwnID", "FinanceDate", "ChargeFlow"};

} // namespace

QStringList dailyEntryColumns() { return QStringList{"DayIOID"} + DailyEntryColumns; }
QStringList transferColumns() { return QStringList{"FlowID"} + TransferColumns; }

namespace {

// The values a confirmation books, as read, so that a record changed since is refused.
SqlParams readValues(const QVariantMap &row, const QStringList &columns)
{
    // Only the listed columns are taken, so the key is left out of the values the claim compares.
    SqlParams values;
    for (const QString &column : columns)
        values.insert(column, row.value(column));
    return values;
}

QDate financeDate(const QVariantMap &row)
{
    // A null or unparsable FinanceDate converts to an invalid date and is refused.
    const QDate date = row.value("FinanceDate").toDateTime().date();
    if (!date.isValid())
        throw refusal(QStringLiteral("请输入资金发生日期！"));
    return date;
}

} // namespace

bool confirmDailyEntry(Database &db, qint64 dayIoId, const QString &operatorName)
{
    return confirmDailyEntry(db,
                             storedRow(db, "finace_dayIO", "DayIOID", dayIoId, DailyEntryColumns,
                                       QStringLiteral("收支记录不存在，可能已被其他用户删除。")),
                             operatorName);
}

bool confirmDailyEntry(Database &db, const QVariantMap &entry, const QString &operatorName)
{
    const QString io = entry.value("IO").toString();
    // The checks run in a fixed order (side, amount, date), so the clerk sees the first rule
    // broken.
    if (io != Income && io != Expense)
        throw refusal(QStringLiteral("请选择收支分类！"));
    const double amount = Money::round(entry.value("Finance").toDouble());
    if (amount < 0)
        throw refusal(QStringLiteral("金额不能小于0！"));
    const QDate date = financeDate(entry);
    Posting posting(db);
    posting.claim({"finace_dayIO", "DayIOID", entry.value("DayIOID"), "AffirmOK", readValues(entry, DailyEntryColumns), {}});
    if (amount != 0) {
        // The owner is looked up only for a non-zero amount, so an entry of 0 is confirmed without
        // checking that its owner exists.
        const LedgerOwner own = owner(db, entry.value("OwnID"));
        Ledger::book(posting, {own, date, amount, io == Income,
                               entry.value("IOType").toString(), {}, {}, operatorName, entry.value("Remark").toString()});
    }
    return unlessDoneElsewhere([&] { posting.run(); });
}

bool confirmTransfer(Database &db, qint64 flowId, const QString &operatorName)
{
    return confirmTransfer(db,
                           storedRow(db, "Finace_ChargeOwnFlow", "FlowID", flowId, TransferColumns,
                                     QStringLiteral("转帐记录不存在，可能已被其他用户删除。")),
                           operatorName);
}

bool confirmTransfer(Database &db, const QVariantMap &flow, const QString &operatorName)
{
    if (flow.value("FromOwnID").isNull())
        throw refusal(QStringLiteral("请选择资金流出的机构！"));
    if (flow.value("ToOwnID").isNull())
        throw refusal(QStringLiteral("请选择资金流入的机构！"));
    // Compared by ID before either owner is looked up, so the same owner on both sides is refused
    // first.
    if (flow.value("FromOwnID").toLongLong() == flow.value("ToOwnID").toLongLong())
        throw refusal(QStringLiteral("资金流出的机构与流入的机构不能相同！"));
    const double amount = Money::round(flow.value("ChargeFlow").toDouble());
    // Written as a negation so that a NaN amount is refused too, along with any amount that rounds
    // to 0.
    if (!(amount > 0))
        throw refusal(QStringLiteral("资金发生额必须大于0！"));
    const QDate date = financeDate(flow);
    const LedgerOwner from = owner(db, flow.value("FromOwnID"));
    const LedgerOwner to = owner(db, flow.value("ToOwnID"));
    // The driver is recognised by name after the lookup, so it is refused whatever its OwnID.
    if (from.name == Driver || to.name == Driver)
        throw refusal(QStringLiteral("司机不是公司机构，不能参与资金流转！"));
    Posting posting(db);
    posting.claim({"Finace_ChargeOwnFlow", "FlowID", flow.value("FlowID"), "AffirmOK", readValues(flow, TransferColumns), {}});
    // Both bookings share one date and amount in one posting. The paying owner's expense and the
    // receiving owner's income are stored together or not at all, each with the owner's name
    // followed by "内部转帐" as remark.
    Ledger::book(posting, {from, date, amount, false, Transfer, {}, {}, operatorName, from.name + Transfer});
    Ledger::book(posting, {to, date, amount, true, Transfer, {}, {}, operatorName, to.name + Transfer});
    return unlessDoneElsewhere([&] { posting.run(); });
}

qint64 addCategory(Database &db, const QString &io, const QString &name)
{
    const QString type = name.trimmed();
    if (io != Income && io != Expense)
        throw refusal(QStringLiteral("不能在当前节点下添加！"));
    if (type.isEmpty())
        throw refusal(QStringLiteral("请输入收支分类！"));
    // The lookup gives the clerk's message in the common case; the unique violation below covers
    // an insert that another workstation makes after it.
    if (db.scalar("select ID from Finace_IOType where IO = :io and IOType = :type", {{"io", io}, {"type", type}}).isValid())
        throw refusal(QStringLiteral("您已输入此分类！"));
    try {
        return db.insertReturningId("insert into Finace_IOType (IO, IOType) values (:io, :type)",
                                    {{"io", io}, {"type", type}}, "ID");
    } catch (const DbError &e) {
        // Another workstation added the same name meanwhile.
        if (e.isUniqueViolation())
            throw refusal(QStringLiteral("您已输入此分类！"));
        // Any other database error passes on unchanged.
        throw;
    }
}

void removeCategory(Database &db, qint64 id)
{
    if (id <= LastInitialCategory)
        throw refusal(QStringLiteral("不能删除初始节点！"));
    // No row deleted means the ID was already gone.
    if (db.execute("delete from Finace_IOType where ID = :id", {{"id", id}}) == 0)
        throw refusal(QStringLiteral("不能定位到相应的记录，删除失败！"));
}

SqlCondition condition(const Query &query)
{
    QList<SqlCondition> terms;
    const QString name = query.ownerName.trimmed();
    if (!name.isEmpty())
        terms << SqlCondition("OwnName", SqlCondition::Op::Contains, name);
    if (query.from.isValid())
        terms << SqlCondition("FinanceDate", SqlCondition::Op::GreaterOrEqual, query.from.startOfDay());
    // The end bound is the start of the day after `to`, so the whole of `to` is included: a `to`
    // of D covers FinanceDate up to, but not including, D+1 at 00:00.
    if (query.to.isValid())
        terms << SqlCondition("FinanceDate", SqlCondition::Op::Less, query.to.addDays(1).startOfDay());
    return SqlCondition::allOf(terms);
}

Totals totals(Database &db, const Query &query)
{
    SqlParams params;
    const QString where = condition(query).toSql(
        db.dialect(), [](const QString &field) {
            // Only OwnName is a string column; both date terms compare FinanceDate as a date-time.
            return SqlCondition::Column{field, field == u"OwnName" ? FieldType::String : FieldType::DateTime};
        },
        params);
    // coalesce turns the sums over no rows into 0 rather than null.
    const SqlRecord sums = db.rows("select coalesce(sum(FinanceIn), 0), coalesce(sum(FinanceOut), 0) from "
                                   "Finace_ChargeOwnItems where " + where,
                                   params)
                               .first();
    const double income = Money::round(sums.value(0).toDouble());
    const double expense = Money::round(sums.value(1).toDouble());
    // The balance is rounded again from the rounded sums, so it equals income less expense as
    // shown.
    return {income, expense, Money::round(income - expense)};
}

} // namespace CompanyLedger
