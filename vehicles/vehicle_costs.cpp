#include "vehicle_costs.h"

#include "database.h"
#include "posting.h"

namespace {
// One ledger row a confirmed record books, when its amount is not 0.
struct LedgerEntry
{
    const char *amount;       // column of the record
    const char *ledgerColumn; // FinanceOut or FinanceIn
    const char *io;
    const char *remark;       // after the plate
    const char *ioType;       // null: the record's own category
};

struct Kind
{
    VehicleCosts::Table table;
    QList<LedgerEntry> ledger;
};

const Kind &kindOf(VehicleRecord record)
{
    static const QList<Kind> all = {
        {{"Veh_InsureRecord", "RecordID", "AffirmOK"}, {{"InsureCharge", "FinanceOut", "支", "支付保险费用", "车辆投保费"}}},
        {{"Veh_AuditRecord", "AuditdID", "AffirmOK"}, {{"AuditCharge", "FinanceOut", "支", "支付年审费用", "车辆年审费"}}},
        {{"Veh_AccidentRecord", "AccidentID", "AffirmOK"},
         {{"AccidentCharge", "FinanceOut", "支", "车辆事故费", "车辆事故费"},
          {"InsureCharge", "FinanceIn", "收", "保险赔偿费", "保险赔偿费"}}},
        {{"Veh_MainTainRecord", "MaintainID", "AffirmOK"}, {{"MaintainCharge", "FinanceOut", "支", "支付维修费用", "车辆维修费"}}},
        {{"Veh_DayOut", "DayOutID", "AffirmOk"}, {{"Finance", "FinanceOut", "支", "日常开支", nullptr}}},
    };
    return all[int(record)];
}

// The head office: the ledger owner the system writes as OwnID 1.
constexpr int HeadOfficeId = 1;

QString ledgerInsert(const Database &db, const VehicleCosts::Table &table, const LedgerEntry &entry)
{
    const QString amount = QStringLiteral("coalesce(%1, 0)").arg(QLatin1String(entry.amount));
    return QStringLiteral("insert into Finace_ChargeOwnItems (OwnID, OwnName, FinanceDate, %1, Remark, Operator, "
                          "AffirmOK, IO, IOType) select :ownId, :ownName, :day, %2, :remark, :operator, 1, :io, %3 "
                          "from %4 where %5 = :id and %6 <> 0")
        .arg(QLatin1String(entry.ledgerColumn), db.dialect().roundedToCents(amount),
             entry.ioType ? QStringLiteral(":ioType") : QStringLiteral("IOType"), table.name, table.key, amount);
}
} // namespace

namespace VehicleCosts {

Table tableOf(VehicleRecord kind) { return kindOf(kind).table; }

void confirm(Database &db, VehicleRecord record, const QVariant &key, const QString &plate, const QString &operatorName,
             const QDate &day)
{
    const Kind &kind = kindOf(record);
    const Table &table = kind.table;
    Posting posting(db);
    posting.claim(QStringLiteral("update %1 set %2 = 1 where %3 = :id and coalesce(%2, 0) = 0")
                      .arg(table.name, table.flag, table.key),
                  {{QStringLiteral("id"), key}});
    for (const LedgerEntry &entry : kind.ledger) {
        SqlParams values{{QStringLiteral("id"), key},
                         {QStringLiteral("ownId"), HeadOfficeId},
                         {QStringLiteral("ownName"), QStringLiteral("总公司")},
                         {QStringLiteral("day"), day},
                         {QStringLiteral("remark"), plate + QString::fromUtf8(entry.remark)},
                         {QStringLiteral("operator"), operatorName},
                         {QStringLiteral("io"), QString::fromUtf8(entry.io)}};
        if (entry.ioType)
            values.insert(QStringLiteral("ioType"), QString::fromUtf8(entry.ioType));
        posting.write(ledgerInsert(db, table, entry), values);
    }
    posting.run();
}

} // namespace VehicleCosts
