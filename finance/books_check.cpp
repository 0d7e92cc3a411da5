/*
 * Checks a program database's books against fixed rules and collects each breach as a
 * BooksDiscrepancy. checkBooks compares each party's stored balance with the sum of its account
 * entries for three kinds of party. checkAllBooks starts from that list and appends further checks
 * in a fixed order: transfers, daily entries, vehicle costs, waybill bookings, loading, undated
 * rows and shipment totals. Most of these checks tally expected and booked rows by a key of joined
 * values, with amounts as whole cents, and report keys whose counts differ. describe turns one
 * discrepancy into a line of text whose layout depends on its rule and measure.
 */
#include "books_check.h"

#include "ledger_posting.h"
#include "money.h"
#include "workstation_session.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <cmath>
#include <functional>

namespace {

// One kind of party account, given as table and column names that checkAccount splices as text
// into its SQL.
struct Account
{
    QString kind;       // how a discrepancy names the party
    QString parties;    // table of the parties
    QString key;        // their key, also the key column of the entries
    // Column of the entries table that holds the party's key, named apart from `key` because the
    // two differ for outsourced units (ID against Mid_ID).
    QString entryKey;
    // Number and name columns appear only in the party text of a report, after the kind.
    QString number;
    QString name;
    // Stored balance column, compared against the entries' owed minus settled.
    QString balance;
    QString entries;    // table of the entries
    QString owed;       // what raises the balance
    QString settled;    // what lowers it
};

// Built once on first call; the list order sets the order in which the three kinds are reported.
const QList<Account> &accounts()
{
    static const QList<Account> all = {
        {QStringLiteral("托运人"), "Info_Customer", "CustomerID", "CustomerID", "CustomerNo", "CustomerName",
         "NowBalance", "Finace_ChargeCustomer", "ChargeDue", "ChargHas"},
        {QStringLiteral("司机"), "Info_Driver", "DriverID", "DriverID", "DriverNO", "DriverName", "TotalChargeDriver",
         "Finace_ChargeDriver", "ShipChargeDriver", "ChargeToDriver"},
        {QStringLiteral("外包单位"), "Info_Mid_Client", "ID", "Mid_ID", "Mid_Namecode", "Mid_C", "NowBalance",
         "Finace_Mid_Client", "WillPay", "Paid"},
    };
    return all;
}

// Both sides are rounded with Money::round before subtracting and the difference is rounded again,
// so only a nonzero rounded difference is reported; stored and entries that round to the same
// value add nothing.
void compare(QList<BooksDiscrepancy> &found, const QString &party, double stored, double entries)
{
    const double difference = Money::round(Money::round(stored) - Money::round(entries));
    if (difference != 0)
        found << BooksDiscrepancy{party, stored, entries, difference};
}

// The `sums` subquery totals owed minus settled per party key, with a null column counted as 0.
// The left join pairs every party with its total, so a party with no entries compares its balance
// against 0. The second query finds totals whose key is null or names no party; each is reported
// with a stored balance of 0, so entries summing to 50 for a missing party give a difference of
// -50.
void checkAccount(Database &db, const Account &a, QList<BooksDiscrepancy> &found)
{
    const QString sums = QStringLiteral("select %1 as party, sum(coalesce(%2, 0) - coalesce(%3, 0)) as total from %4 group by %1")
                             .arg(a.entryKey, a.owed, a.settled, a.entries);
    const QString withParties =
        QStringLiteral("select p.%1, p.%2, p.%3, coalesce(p.%4, 0), coalesce(e.total, 0) from %5 p left join (%6) e on e.party = p.%1")
            .arg(a.key, a.number, a.name, a.balance, a.parties, sums);
    for (const SqlRecord &r : db.rows(withParties))
        compare(found, QStringLiteral("%1 %2 %3").arg(a.kind, r.value(1).toString(), r.value(2).toString()),
                r.value(3).toDouble(), r.value(4).toDouble());
    const QString orphans = QStringLiteral("select e.party, e.total from (%1) e where e.party is null or not exists "
                                           "(select 1 from %2 p where p.%3 = e.party)")
                                .arg(sums, a.parties, a.key);
    for (const SqlRecord &r : db.rows(orphans)) {
        // A null party key is shown with a placeholder text instead of an empty id.
        const QString id = r.value(0).isNull() ? QStringLiteral("（空）") : r.value(0).toString();
        compare(found, QStringLiteral("%1 ID %2（无此记录）").arg(a.kind, id), 0, r.value(1).toDouble());
    }
}

} // namespace

// Covers only balances against entries; checkAllBooks appends the other rules to this list.
QList<BooksDiscrepancy> checkBooks(Database &db)
{
    QList<BooksDiscrepancy> found;
    for (const Account &a : accounts())
        checkAccount(db, a, found);
    return found;
}

namespace {

// Owner name bound as :driver; waybills whose owner has this name are collected by the driver.
const QString DriverOwner = QStringLiteral("司机");

// How many times each booking occurs, by a key of its identifying values.
using Tally = QHash<QString, int>;

// Turns an amount into integer cents as text so that keys compare exactly; 12.5 becomes "1250" and
// 0 becomes "0", which callers test to skip zero amounts.
QString cents(const QVariant &amount) { return QString::number(qRound64(Money::round(amount.toDouble()) * 100)); }

// Keeps the date only and drops the time, so a booking matches its record on the same day at any
// hour.
QString dayOf(const QVariant &date) { return date.toDateTime().date().toString(Qt::ISODate); }

// Joins with the unit separator so fields cannot run into each other; checkTransfers splits on the
// same character to recover the parts.
QString keyOf(const QStringList &parts) { return parts.join(u'\x1f'); }

// A ledger row's amount: what came in, or what went out.
QString ledgerAmount(const SqlRecord &r)
{
    // A ledger row marked as income takes FinanceIn; any other IO value takes FinanceOut.
    return cents(r.value("IO").toString() == QStringLiteral("收") ? r.value("FinanceIn") : r.value("FinanceOut"));
}

// Count discrepancy: the booked number goes in the stored slot, the expected number in the entries
// slot, and the difference is booked minus expected.
void report(QList<BooksDiscrepancy> &found, const QString &party, const QString &rule, int booked, int expected)
{
    found << BooksDiscrepancy{party, double(booked), double(expected), double(booked - expected), rule,
                              BooksDiscrepancy::Measure::Count};
}

// Each confirmed transfer books exactly one expense of the paying and one income of the
// receiving owner, "内部转帐", with the owner's name before it as the remark.
void checkTransfers(Database &db, QList<BooksDiscrepancy> &found)
{
    // Ledger category of transfers, also the suffix a transfer row's remark must carry after the
    // owner's name.
    const QString transfer = QStringLiteral("内部转帐");
    Tally expected;
    // Remembers the FlowID behind each expected key; two identical flows share a key, so only the
    // last one's id is kept for the report.
    QHash<QString, QString> flowOf;
    for (const SqlRecord &r : db.rows("select FlowID, FromOwnID, ToOwnID, FinanceDate, ChargeFlow from Finace_ChargeOwnFlow "
                                      "where AffirmOK = 1")) {
        // Each flow expects two bookings: an expense of the paying owner and an income of the
        // receiving owner, with the same day and amount.
        for (const auto &[owner, io] : {std::pair{"FromOwnID", "支"}, std::pair{"ToOwnID", "收"}}) {
            const QString key = keyOf({r.value(owner).toString(), QString::fromUtf8(io), dayOf(r.value("FinanceDate")),
                                       cents(r.value("ChargeFlow"))});
            ++expected[key];
            flowOf.insert(key, r.value("FlowID").toString());
        }
    }
    Tally booked;
    // Only transfer-category rows whose remark equals the owner's name followed by the category
    // count as booked.
    for (const SqlRecord &r : db.rows("select OwnID, OwnName, IO, FinanceDate, FinanceIn, FinanceOut, Remark "
                                      "from Finace_ChargeOwnItems where IOType = :t",
                                      {{"t", transfer}}))
        if (r.value("Remark").toString() == r.value("OwnName").toString() + transfer)
            ++booked[keyOf({r.value("OwnID").toString(), r.value("IO").toString(), dayOf(r.value("FinanceDate")),
                            ledgerAmount(r)})];
    // The union of both key sets also reports bookings that no confirmed flow explains, with an
    // expected count of 0.
    QSet<QString> keys(expected.keyBegin(), expected.keyEnd());
    keys.unite(QSet<QString>(booked.keyBegin(), booked.keyEnd()));
    for (const QString &key : keys)
        if (booked.value(key) != expected.value(key)) {
            const QStringList parts = key.split(u'\x1f');
            const QString flow = flowOf.contains(key) ? QStringLiteral("转帐 FlowID %1").arg(flowOf.value(key))
                                                      : QStringLiteral("转帐（无确认的转帐记录）");
            // The key's cents part is turned back into yuan with two decimals for the text.
            report(found, QStringLiteral("%1 机构 %2 %3 %4 %5元").arg(flow, parts[0], parts[1], parts[2], QString::number(parts[3].toLongLong() / 100.0, 'f', 2)),
                   QStringLiteral("确认的转帐各有一笔转出和一笔转入"), booked.value(key), expected.value(key));
        }
}

// Confirmed records whose amount is not 0 each have their ledger row (other commands may
// book rows alike, so the rows are at least as many).
void checkRecordsBooked(Database &db, QList<BooksDiscrepancy> &found, const QString &what, const QString &sourceSql,
                        const std::function<QString(const SqlRecord &)> &sourceKey, const QString &ledgerSql,
                        const std::function<QString(const SqlRecord &)> &ledgerKey)
{
    // An empty key from sourceKey means the record is skipped, which the callers use for a zero
    // amount.
    Tally expected;
    QHash<QString, QString> idOf;
    for (const SqlRecord &r : db.rows(sourceSql)) {
        const QString key = sourceKey(r);
        if (key.isEmpty())
            continue;
        ++expected[key];
        // Column 0 of the source query is the record's id; with duplicate keys the last record's
        // id is kept.
        idOf.insert(key, r.value(0).toString());
    }
    // With no expected bookings the ledger is not read at all.
    if (expected.isEmpty())
        return;
    Tally booked;
    for (const SqlRecord &r : db.rows(ledgerSql))
        ++booked[ledgerKey(r)];
    // Only a shortfall is reported, never a surplus; two identical confirmed records against one
    // matching ledger row report 1 booked, 2 expected.
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        if (booked.value(it.key()) < it.value())
            report(found, QStringLiteral("%1 ID %2").arg(what, idOf.value(it.key())),
                   QStringLiteral("确认的记录有其收支流水"), booked.value(it.key()), it.value());
}

void checkDailyEntries(Database &db, QList<BooksDiscrepancy> &found)
{
    // Records and ledger rows are matched on owner, IO, category, day, amount and remark; the
    // ledger side takes its amount through ledgerAmount.
    checkRecordsBooked(
        db, found, QStringLiteral("日常收支"),
        "select DayIOID, OwnID, IO, IOType, FinanceDate, Finance, Remark from finace_dayIO where AffirmOK = 1",
        [](const SqlRecord &r) {
            const QString amount = cents(r.value("Finance"));
            return amount == u"0" ? QString()
                                  : keyOf({r.value("OwnID").toString(), r.value("IO").toString(), r.value("IOType").toString(),
                                           dayOf(r.value("FinanceDate")), amount, r.value("Remark").toString()});
        },
        "select OwnID, IO, IOType, FinanceDate, FinanceIn, FinanceOut, Remark from Finace_ChargeOwnItems",
        [](const SqlRecord &r) {
            return keyOf({r.value("OwnID").toString(), r.value("IO").toString(), r.value("IOType").toString(),
                          dayOf(r.value("FinanceDate")), ledgerAmount(r), r.value("Remark").toString()});
        });
}

// The vehicle records' ledger rows: the head office's, remark the plate and the kind's text.
struct VehicleCost
{
    // Source name used in reports; rows of the same table share it.
    const char *what;
    const char *table;
    const char *key;
    // Column marking a confirmed record; its spelling differs between tables, so it is given per
    // row.
    const char *flag;
    const char *amount;
    // Chooses IO "收" for the expected booking, otherwise "支".
    bool income;
    // Appended to the vehicle's code to form the remark the ledger row must carry.
    const char *remark;
    const char *ioType; // null: the record's own category
};

void checkVehicleCosts(Database &db, QList<BooksDiscrepancy> &found)
{
    // The accident table appears twice: one record expects both an expense for its cost and an
    // income for its insurance payout.
    static const VehicleCost costs[] = {
        {"车辆投保", "Veh_InsureRecord", "RecordID", "AffirmOK", "InsureCharge", false, "支付保险费用", "车辆投保费"},
        {"车辆年审", "Veh_AuditRecord", "AuditdID", "AffirmOK", "AuditCharge", false, "支付年审费用", "车辆年审费"},
        {"车辆事故", "Veh_AccidentRecord", "AccidentID", "AffirmOK", "AccidentCharge", false, "车辆事故费", "车辆事故费"},
        {"车辆事故", "Veh_AccidentRecord", "AccidentID", "AffirmOK", "InsureCharge", true, "保险赔偿费", "保险赔偿费"},
        {"车辆维修", "Veh_MainTainRecord", "MaintainID", "AffirmOK", "MaintainCharge", false, "支付维修费用", "车辆维修费"},
        {"车辆日常支出", "Veh_DayOut", "DayOutID", "AffirmOk", "Finance", false, "日常开支", nullptr},
    };
    for (const VehicleCost &c : costs) {
        // A fixed category is spliced into the SQL as a quoted literal; otherwise the record's own
        // IOType column is selected.
        const QString category = c.ioType ? QStringLiteral("'%1'").arg(QString::fromUtf8(c.ioType)) : QStringLiteral("IOType");
        const QString io = QString::fromUtf8(c.income ? "收" : "支");
        checkRecordsBooked(
            db, found, QString::fromUtf8(c.what),
            QStringLiteral("select %1, %2 as Amount, VehicleCode, %3 as Category from %4 where %5 = 1")
                .arg(QString::fromLatin1(c.key), QString::fromLatin1(c.amount), category, QString::fromLatin1(c.table),
                     QString::fromLatin1(c.flag)),
            [&](const SqlRecord &r) {
                const QString amount = cents(r.value("Amount"));
                return amount == u"0" ? QString()
                                      : keyOf({io, r.value("Category").toString(), amount,
                                               r.value("VehicleCode").toString() + QString::fromUtf8(c.remark)});
            },
            "select IO, IOType, FinanceIn, FinanceOut, Remark from Finace_ChargeOwnItems",
            [](const SqlRecord &r) {
                return keyOf({r.value("IO").toString(), r.value("IOType").toString(), ledgerAmount(r), r.value("Remark").toString()});
            });
    }
}

// What one waybill's confirmation books, and what was found booked for it.
struct WaybillBooking
{
    // Rule text, shown in each report together with the found and expected counts.
    QString rule;
    // The waybills the rule applies to, with what each should have booked: BillCode, Amount.
    QString waybills;
    // The bookings of the kind, with the waybill they belong to: Code, Amount (with the
    // waybill's code known, the remark tells which command booked them).
    QString bookings;
    // Decides whether a booking row counts for the waybill with the given code, mostly by its
    // remark.
    std::function<bool(const SqlRecord &booking, const QString &code)> belongs;
};

// Each waybill in the rule's query should have exactly one booking of its amount, and any other
// code none. If 120.00 is expected and two rows of 120.00 are found, the report gives a sum of
// 240.00, should 120.00, difference 120.00, and 2 rows against 1.
void checkWaybillBookings(Database &db, QList<BooksDiscrepancy> &found, const WaybillBooking &b)
{
    QHash<QString, QString> expected; // code → amount in cents
    SqlParams params;
    // The driver owner is bound only for queries that use :driver, since the last query of
    // checkWaybills has no parameter.
    if (b.waybills.contains(QStringLiteral(":driver")))
        params.insert(QStringLiteral("driver"), DriverOwner);
    for (const SqlRecord &r : db.rows(b.waybills, params))
        expected.insert(r.value("BillCode").toString(), cents(r.value("Amount")));
    QHash<QString, QStringList> booked;
    for (const SqlRecord &r : db.rows(b.bookings)) {
        const QString code = r.value("Code").toString();
        if (b.belongs(r, code))
            booked[code] << cents(r.value("Amount"));
    }
    QSet<QString> codes(expected.keyBegin(), expected.keyEnd());
    codes.unite(QSet<QString>(booked.keyBegin(), booked.keyEnd()));
    for (const QString &code : codes) {
        const QStringList amounts = booked.value(code);
        // The booked list must be exactly the one expected amount; order and count both matter.
        const bool ok = expected.contains(code) ? amounts == QStringList{expected.value(code)} : amounts.isEmpty();
        if (ok)
            continue;
        double sum = 0;
        for (const QString &a : amounts)
            sum += a.toLongLong() / 100.0;
        const double should = expected.contains(code) ? expected.value(code).toLongLong() / 100.0 : 0;
        found << BooksDiscrepancy{QStringLiteral("托运单 %1").arg(code), Money::round(sum), should,
                                  Money::round(sum - should),
                                  QStringLiteral("%1（%2笔，应为%3笔）").arg(b.rule).arg(amounts.size()).arg(expected.contains(code) ? 1 : 0)};
    }
}

void checkWaybills(Database &db, QList<BooksDiscrepancy> &found)
{
    // Subquery template giving the owner's name from the column named in %1, compared afterwards
    // with :driver; a waybill whose owner has no row yields null and falls into neither the `=`
    // nor the `<>` set.
    const QString ownerName = QStringLiteral("(select OwnName from Work_ChargeOwn o where o.OwnID = sb.%1)");
    // Arrived and confirmed waybills of one balance type, with their settled value as the amount.
    const QString arrived = QStringLiteral("select BillCode, SettleValue as Amount from Work_SubmitBill sb where AffirmOK = 1 "
                                           "and BalanceType = '%1' and ") + ownerName.arg("OwnID");
    const QString ledgerRows = QStringLiteral("select SubmitBillCode as Code, FinanceIn as Amount, FinanceOut, IO, IOType, Remark "
                                              "from Finace_ChargeOwnItems where SubmitBillCode is not null");
    const QString driverRows = QStringLiteral("select SubmitBillCode as Code, ChargeToDriver as Amount, Remark "
                                              "from Finace_ChargeDriver where SubmitBillCode is not null");
    // Builds a filter that requires the remark to be the waybill code followed by the suffix; the
    // suffixes are string literals, so the captured pointer stays valid.
    const auto remarkIs = [](const char *suffix) {
        return [suffix](const SqlRecord &r, const QString &code) { return r.value("Remark").toString() == code + QString::fromUtf8(suffix); };
    };
    checkWaybillBookings(db, found, {QStringLiteral("货到付款的运费记入收支流水"),
                                     arrived.arg(QStringLiteral("货到付款")) + " <> :driver", ledgerRows, remarkIs("货到付款")});
    checkWaybillBookings(db, found, {QStringLiteral("货到付款改为已付的运费记入收支流水"),
                                     arrived.arg(QStringLiteral("已付")) + " <> :driver", ledgerRows, remarkIs("已付")});
    checkWaybillBookings(db, found,
                         {QStringLiteral("司机收取的货到付款运费记入司机帐"), arrived.arg(QStringLiteral("货到付款")) + " = :driver",
                          driverRows, [](const SqlRecord &r, const QString &) {
                              return r.value("Remark").toString().endsWith(QStringLiteral("   货到付款"));
                          }});
    // Waybills whose collected goods value is confirmed and nonzero, split below by whether the
    // driver owner collected it.
    const QString collected = QStringLiteral("select BillCode, GoodsValueHave as Amount from Work_SubmitBill sb "
                                             "where GoodsValueAffirmOK = 1 and coalesce(GoodsValueHave, 0) <> 0 and ") +
                              ownerName.arg("GoodsValueOwnID");
    checkWaybillBookings(db, found, {QStringLiteral("代结货款记入收支流水"), collected + " <> :driver", ledgerRows,
                                     [](const SqlRecord &r, const QString &code) {
                                         return r.value("IO").toString() == QStringLiteral("收") &&
                                                r.value("Remark").toString() == code + QStringLiteral("代结货额（实结）");
                                     }});
    checkWaybillBookings(db, found, {QStringLiteral("司机收取的代结货款记入司机帐"), collected + " = :driver", driverRows,
                                     [](const SqlRecord &r, const QString &code) {
                                         return r.value("Remark").toString().endsWith(code + QStringLiteral("代结货额（实结）"));
                                     }});
    // Every waybill paid out to its consignor counts, whatever its owner; the bookings are expense
    // rows of the goods-payment category.
    checkWaybillBookings(db, found,
                         {QStringLiteral("支付托运人的代结货款记入收支流水"),
                          "select BillCode, GoodsValueHave as Amount from Work_SubmitBill sb where GoodsValueCompanyOK = 1",
                          "select SubmitBillCode as Code, FinanceOut as Amount, IO, IOType from Finace_ChargeOwnItems "
                          "where SubmitBillCode is not null",
                          [](const SqlRecord &r, const QString &) {
                              return r.value("IO").toString() == QStringLiteral("支") &&
                                     r.value("IOType").toString() == LedgerCategory::GoodsPayment;
                          }});
}

// Waybills are on a stored shipment, unshipped, or loaded by a workstation that still runs.
void checkLoading(Database &db, QList<BooksDiscrepancy> &found)
{
    // A ConsignBillID of -1 marks a tentative load and null an unshipped waybill; any other value
    // must name a stored shipment, or it is reported as 0 found against 1.
    for (const SqlRecord &r : db.rows("select BillCode, ConsignBillID from Work_SubmitBill sb where ConsignBillID is not null "
                                      "and ConsignBillID <> -1 and not exists (select 1 from Work_ConsignBill cb "
                                      "where cb.ConsignBillID = sb.ConsignBillID)"))
        report(found, QStringLiteral("托运单 %1（发货单 ID %2）").arg(r.value(0).toString(), r.value(1).toString()),
               QStringLiteral("托运单所在的发货单存在"), 0, 1);
    // Tentatively loaded: on a shipment being created, or left half-way by a cancelled move.
    for (const SqlRecord &r : db.rows("select LoadSessionID, count(*) from Work_SubmitBill where ConsignBillID = -1 "
                                      "or (DeliveryOK = 0 and ConsignBillID is null) group by LoadSessionID")) {
        // A session that is still alive may hold tentative loads; a null session is always
        // reported.
        const QVariant session = r.value(0);
        if (!session.isNull() && WorkstationSession::isAlive(db, session.toInt()))
            continue;
        report(found, QStringLiteral("工作站会话 %1").arg(session.isNull() ? QStringLiteral("（空）") : session.toString()),
               QStringLiteral("已结束的工作站没有留下装车未保存的托运单"), r.value(1).toInt(), 0);
    }
}

// Every date-ranged query and statistic leaves out a row without its date.
void checkDated(Database &db, QList<BooksDiscrepancy> &found)
{
    // Tables whose rows need a date, each with its id column, date column and the confirmation
    // flag that limits the check.
    static const struct
    {
        const char *what;
        const char *table;
        const char *key;
        const char *date;
        const char *confirmed; // null: every row counts
    } dated[] = {
        {"收支流水", "Finace_ChargeOwnItems", "ItemsID", "FinanceDate", nullptr},
        {"托运人帐", "Finace_ChargeCustomer", "ChargeID", "ChargeDate", nullptr},
        {"司机帐", "Finace_ChargeDriver", "ChargeID", "FinanceDate", nullptr},
        {"外包单位帐", "Finace_Mid_Client", "MidPayID", "Ndate", nullptr},
        {"日常收支", "finace_dayIO", "DayIOID", "FinanceDate", "AffirmOK"},
        {"转帐", "Finace_ChargeOwnFlow", "FlowID", "FinanceDate", "AffirmOK"},
        {"车辆投保", "Veh_InsureRecord", "RecordID", "BeginDate", "AffirmOK"},
        {"车辆年审", "Veh_AuditRecord", "AuditdID", "AuditDate", "AffirmOK"},
        {"车辆事故", "Veh_AccidentRecord", "AccidentID", "AccidentDate", "AffirmOK"},
        {"车辆维修", "Veh_MainTainRecord", "MaintainID", "MaintainDate", "AffirmOK"},
        {"车辆日常支出", "Veh_DayOut", "DayOutID", "OutDate", "AffirmOk"},
    };
    for (const auto &d : dated) {
        // Rows with a null date are reported one by one, ordered by id, with no figures.
        QString sql = QStringLiteral("select %1 from %2 where %3 is null").arg(d.key, d.table, d.date);
        if (d.confirmed)
            sql += QStringLiteral(" and %1 = 1").arg(QString::fromLatin1(d.confirmed));
        for (const SqlRecord &r : db.rows(sql + QStringLiteral(" order by ") + d.key))
            found << BooksDiscrepancy{QStringLiteral("%1 ID %2").arg(QString::fromUtf8(d.what), r.value(0).toString()),
                                      0, 0, 0, QStringLiteral("记录须有日期，否则不计入按日期的查询和统计"),
                                      BooksDiscrepancy::Measure::Nothing};
    }
}

// Weights and volumes are shown to the hundredth.
constexpr double QuantityTolerance = 0.005;

// A shipment's totals are what dispatch stores over its loaded waybills: their freight (a
// waybill settled already counts what was settled), what of it the driver collects (the
// waybills of the driver owner), their weight and volume. A cash-on-delivery arrival then
// lowers the freight by the shortfall, which leaves what was collected; a waybill is loaded
// unsettled, so one that arrived as paid or unpaid still counts all of its freight. The
// arrival may give a waybill another owner, so what the driver collects is checked only
// while none of the shipment's waybills has arrived.
void checkShipmentTotals(Database &db, QList<BooksDiscrepancy> &found)
{
    // The freight case is tried in order: an arrived cash-on-delivery waybill counts its
    // SettleValue, any other arrived one its TotalCharge, an unarrived one with SettleOK 0 its
    // SettleValue, and the rest their TotalCharge. The left join keeps shipments with no waybills,
    // whose null sums read as 0.
    const QString sql = QStringLiteral(
        "select cb.BillCode, cb.ShipChargeTotal, cb.ChargeDriverRec, cb.TotalWeight, cb.TotalVolume, "
        "  sum(case when sb.AffirmOK = 1 and sb.BalanceType = :cod then coalesce(sb.SettleValue, 0) "
        "           when sb.AffirmOK = 1 then sb.TotalCharge "
        "           when sb.SettleOK = 0 then coalesce(sb.SettleValue, 0) "
        "           else sb.TotalCharge end) as Freight, "
        "  sum(case when o.OwnName = :driver then sb.TotalCharge end) as DriverCollects, "
        "  sum(sb.Weight) as Weight, sum(sb.Volume) as Volume, "
        "  count(case when sb.AffirmOK = 1 then 1 end) as Arrived "
        "from Work_ConsignBill cb left join Work_SubmitBill sb on sb.ConsignBillID = cb.ConsignBillID "
        "left join Work_ChargeOwn o on o.OwnID = sb.OwnID "
        "group by cb.ConsignBillID, cb.BillCode, cb.ShipChargeTotal, cb.ChargeDriverRec, cb.TotalWeight, cb.TotalVolume "
        "order by cb.ConsignBillID");
    using Measure = BooksDiscrepancy::Measure;
    for (const SqlRecord &r : db.rows(sql, {{"cod", QStringLiteral("货到付款")}, {"driver", DriverOwner}})) {
        const QString shipment = QStringLiteral("发货单 %1").arg(r.value("BillCode").toString());
        // Money is compared exactly after rounding; weights and volumes only beyond
        // QuantityTolerance.
        const auto compareTotal = [&](const char *column, const char *sum, const QString &rule, Measure measure) {
            const double stored = r.value(QString::fromLatin1(column)).toDouble();
            const double waybills = r.value(QString::fromLatin1(sum)).toDouble();
            const bool money = measure == Measure::Money;
            const double difference = money ? Money::round(Money::round(stored) - Money::round(waybills)) : stored - waybills;
            if (money ? difference != 0 : std::abs(difference) > QuantityTolerance)
                found << BooksDiscrepancy{shipment, stored, waybills, difference, rule, measure};
        };
        compareTotal("ShipChargeTotal", "Freight", QStringLiteral("合计运费等于所装托运单的运费（扣除货到付款的短收）"),
                     Measure::Money);
        // Checked only while no waybill on the shipment has arrived, as Arrived counts confirmed
        // waybills.
        if (r.value("Arrived").toInt() == 0)
            compareTotal("ChargeDriverRec", "DriverCollects", QStringLiteral("司机待结的运费等于归属司机的托运单运费之和"),
                         Measure::Money);
        compareTotal("TotalWeight", "Weight", QStringLiteral("总重量等于所装托运单的重量之和"), Measure::Quantity);
        compareTotal("TotalVolume", "Volume", QStringLiteral("总体积等于所装托运单的体积之和"), Measure::Quantity);
    }
}

} // namespace

// Balance discrepancies come first, then each rule's findings in the order called.
QList<BooksDiscrepancy> checkAllBooks(Database &db)
{
    QList<BooksDiscrepancy> found = checkBooks(db);
    checkTransfers(db, found);
    checkDailyEntries(db, found);
    checkVehicleCosts(db, found);
    checkWaybills(db, found);
    checkLoading(db, found);
    checkDated(db, found);
    checkShipmentTotals(db, found);
    return found;
}

// Counts print as integers, quantities with up to 12 significant digits, money and everything else
// with two decimals.
QString describe(const BooksDiscrepancy &d)
{
    using Measure = BooksDiscrepancy::Measure;
    const auto figure = [&d](double v) {
        switch (d.measure) {
        case Measure::Count:
            return QString::number(qRound64(v));
        case Measure::Quantity:
            return QString::number(v, 'g', 12);
        default:
            return QString::number(v, 'f', 2);
        }
    };
    // An empty rule marks a finding of checkBooks, shown as balance, entries total and difference.
    if (d.rule.isEmpty())
        return QStringLiteral("%1：余额 %2，明细合计 %3，差额 %4").arg(d.party, figure(d.stored), figure(d.entries), figure(d.difference));
    if (d.measure == Measure::Nothing)
        return QStringLiteral("%1：%2").arg(d.party, d.rule);
    // Count findings show found and expected numbers without a difference.
    if (d.measure == Measure::Count)
        return QStringLiteral("%1：%2 — 实有 %3，应为 %4").arg(d.party, d.rule, figure(d.stored), figure(d.entries));
    return QStringLiteral("%1：%2 — 记帐 %3，应为 %4，差额 %5")
        .arg(d.party, d.rule, figure(d.stored), figure(d.entries), figure(d.difference));
}
