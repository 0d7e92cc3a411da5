/*
 * Maps each vehicle record kind to its table, its key and flag columns and the ledger rows a
 * confirmation books, and carries out that confirmation as one Posting. confirm first claims the
 * record by its key, flag and the values as read, then books one head-office LedgerItem for each
 * amount that is not 0. Only the final run() executes the claim and the rows together. The list in
 * kindOf is indexed by the VehicleRecord value, so its rows must keep the enum's order.
 */
#include "vehicle_costs.h"

#include "ledger_posting.h"
#include "money.h"

namespace {
// One ledger row a confirmed record books, when its amount is not 0.
struct LedgerEntry
{
    // Name of the amount column: columnsRead requests it, and confirm reads it back from asRead
    // under the same name.
    const char *amount; // column of the record
    bool income;
    const char *remark; // after the plate
    // Null only for daily costs, whose category comes from the record's IOType column; columnsRead
    // adds that column for DailyCost alone.
    const char *ioType; // null: the record's own category
};

struct Kind
{
    VehicleCosts::Table table;
    QList<LedgerEntry> ledger;
};

const Kind &kindOf(VehicleRecord record)
{
    // The rows follow VehicleRecord (Insurance, Inspection, Accident, Repair, DailyCost), which
    // all[int(record)] relies on. The accident row books two entries from two columns: an expense
    // and an income.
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
    // The key comes first, then each amount column. For an accident that gives the key,
    // AccidentCharge and InsureCharge.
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
    // The key goes into the claim on its own, so it is dropped from the copy of values passed with
    // it.
    SqlParams read = asRead;
    read.remove(table.key);
    Posting posting(db);
    posting.claim({table.name, table.key, asRead.value(table.key), table.flag, read, {}});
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
    // Until here the claim and ledger rows are only gathered on the posting; run executes them
    // together.
    posting.run();
}

} // namespace VehicleCosts
