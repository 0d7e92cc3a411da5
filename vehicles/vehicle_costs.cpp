#include "vehicle_costs.h"

#include "ledger_posting.h"
#include "money.h"

namespace {
// One ledger row a confirmed record books, when its amount is not 0.
struct LedgerEntry
{
    const char *amount; // column of the record
    bool income;
    const char *remark; // after the plate
    const char *ioType; // null: the record's own category
};

struct Kind
{
    VehicleCosts::Table table;
    QList<LedgerEntry> ledger;
};

const Kind &kindOf(VehicleRecord record)
{
    static const QList<Kind> all = {
        {{"Veh_InsureRecord", "RecordID", "AffirmOK"}, {{"InsureCharge", false, "支付保险费用", "车辆投保费"}}},
        {{"Veh_AuditRecord", "AuditdID", "AffirmOK"}, {{"AuditCharge", false, "支付年审费用", "车辆年审费"}}},
        {{"Veh_AccidentRecord", "AccidentID", "AffirmOK"},
         {{"AccidentCharge", false, "车辆事故费", "车辆事故费"},
          {"InsureCharge", true, "保险赔偿费", "保险赔偿费"}}},
        {{"Veh_MainTainRecord", "MaintainID", "AffirmOK"}, {{"MaintainCharge", false, "支付维修费用", "车辆维修费"}}},
        {{"Veh_DayOut", "DayOutID", "AffirmOk"}, {{"Finance", false, "日常开支", nullptr}}},
    };
    return all[int(record)];
}

} // namespace

namespace VehicleCosts {

Table tableOf(VehicleRecord kind) { return kindOf(kind).table; }

QStringList columnsRead(VehicleRecord record)
{
    const Kind &kind = kindOf(record);
    QStringList columns{kind.table.key};
    for (const LedgerEntry &entry : kind.ledger)
        columns << QString::fromLatin1(entry.amount);
    if (record == VehicleRecord::DailyCost)
        columns << QStringLiteral("IOType");
    return columns;
}

void confirm(Database &db, VehicleRecord record, const QVariantMap &asRead, const QString &plate,
             const QString &operatorName, const QDate &day)
{
    const Kind &kind = kindOf(record);
    const Table &table = kind.table;
    // The flag is set only on the record as read: still open, its amounts unchanged. Another
    // workstation that confirmed or changed it first leaves nothing to claim.
    QString claim = QStringLiteral("update %1 set %2 = 1 where %3 = :id and coalesce(%2, 0) = 0")
                        .arg(table.name, table.flag, table.key);
    SqlParams claimed{{QStringLiteral("id"), asRead.value(table.key)}};
    for (qsizetype i = 0; i < kind.ledger.size(); ++i) {
        const QString column = QString::fromLatin1(kind.ledger[i].amount);
        const QVariant amount = asRead.value(column);
        if (amount.isNull()) {
            claim += QStringLiteral(" and %1 is null").arg(column);
        } else {
            claim += QStringLiteral(" and %1 = :amount%2").arg(column).arg(i);
            claimed.insert(QStringLiteral("amount%1").arg(i), amount.toDouble());
        }
    }
    Posting posting(db);
    posting.claim(claim, claimed);
    const LedgerOwner headOffice = Ledger::headOffice(db);
    for (const LedgerEntry &entry : kind.ledger) {
        const double amount = Money::round(asRead.value(QString::fromLatin1(entry.amount)).toDouble());
        if (amount == 0)
            continue;
        LedgerItem item;
        item.owner = headOffice;
        item.date = day;
        item.amount = amount;
        item.income = entry.income;
        item.category = entry.ioType ? QString::fromUtf8(entry.ioType) : asRead.value(QStringLiteral("IOType")).toString();
        item.operatorName = operatorName;
        item.remark = plate + QString::fromUtf8(entry.remark);
        Ledger::book(posting, item);
    }
    posting.run();
}

} // namespace VehicleCosts
