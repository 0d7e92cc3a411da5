/*
 * Tests the settlement windows built on TFormPartyStatistics, and the goods payment window,
 * against data entered through the fixture's commands. Each test creates its parties, waybills,
 * shipments and payments and opens a window. It then sets the date pickers by day offsets, presses
 * count, and compares the totals rows, the detail rows and the detail printout's heading.
 * Data-driven rows carry a Span, so each case reads the same data over a different range; init
 * resets the tables before each test and cleanup closes the windows.
 */
#include "communion.h"
#include "goods_payment_statistics_window.h"
#include "goods_payout.h"
#include "grid_printer.h"
#include "money.h"
#include "settlement_statistics_windows.h"
#include "statement_headings.h"
#include "statistics_fixture.h"

#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "test_main.h"

// The settlement statistics and statements: totals per party over a range of days, the
// selected party's rows, and the printouts' headings with the figures before the range.
namespace {
using Party = Settlement::Party;
constexpr auto rows = &StatisticsFixture::rows;

// Days relative to today.
struct Span
{
    // Offsets from f.today of the range's first and last day; both days are included, and a to
    // before from gives empty results.
    int from;
    int to;
};
} // namespace
// Registered so that a Span can serve as a QTest data column.
Q_DECLARE_METATYPE(Span)

class SettlementStatisticsTest : public QObject
{
    Q_OBJECT
private:
    StatisticsFixture f;

    void count(TFormPartyStatistics *w, const Span &span)
    {
        w->fromEdit()->setDate(f.today.addDays(span.from));
        w->toEdit()->setDate(f.today.addDays(span.to));
        // Counts through the button, as the clerk does, so the window records the range the
        // pickers held at that moment.
        QTest::mouseClick(w->countButton(), Qt::LeftButton);
    }

    QString detailHeading(TFormPartyStatistics *w)
    {
        // Prints the detail, passing false, and returns the printer's text above the grid; an
        // empty string means no heading was produced, as when printing is refused.
        w->printDetail(false);
        return w->detailPrinter()->textAboveGrid();
    }

private slots:
    void initTestCase() { QVERIFY(f.open()); }
    void init()
    {
        try {
            f.reset();
        } catch (const DbError &e) {
            QFAIL(e.what());
        }
    }
    void cleanup() { f.closeWindows(); }

    // The label columns of lines 2 to 4 are the byte columns (GBK) of the date labels.
    void settlementHeadingLayout()
    {
        // Brought forward 1000 - 900 = 100, this range 500 - 200 = 300, 400 in all.
        const QString text = StatementHeadings::settlementDetail(QStringLiteral("托运人："), QStringLiteral("华丰"),
                                                                 QDate(2024, 2, 1), QDate(2024, 2, 29), {1000, 900},
                                                                 {500, 200});
        const QString s26(26, u' '), s23(23, u' ');
        // "托运人：华丰" is 12 bytes, so 起始日期 starts at byte 38 and 终止日期 at byte 38 + 10 + 10 + 23 = 81.
        const QStringList expected{
            QStringLiteral("托运人：华丰") + s26 + QStringLiteral("起始日期：2024-02-01") + s23 + QStringLiteral("终止日期：2024-02-29"),
            QStringLiteral("上期应付：1000") + QString(38 - 14, u' ') + QStringLiteral("上期已付：900") +
                QString(81 - 38 - 13, u' ') + QStringLiteral("上期欠款：100"),
            QStringLiteral("本期应付：500") + QString(38 - 13, u' ') + QStringLiteral("本期已付：200") +
                QString(81 - 38 - 13, u' ') + QStringLiteral("本期欠款：300"),
            QString(81, u' ') + QStringLiteral("累计欠款：400")};
        QCOMPARE(text.split(u'\n'), expected);
    }

    // Consignor entries: due on confirming a shipment of unpaid waybills (today), payments on
    // the days they were made. A payment at midnight after the last day stays out.
    void consignorTotalsAndHeading_data()
    {
        QTest::addColumn<Span>("span");
        QTest::addColumn<QStringList>("totals");
        QTest::addColumn<QStringList>("heading");
        // K1 has 500 due and 200 paid today; the 900 paid on day -20 falls before the range, so
        // the debt brought forward is -900 and the total is -900 + 300 = -600. K2 has 120 due and
        // no payment.
        QTest::newRow("up to today") << Span{-10, 0} << QStringList{"K1|华丰|500.00|200.00", "K2|远东|120.00|0.00"}
                                     << QStringList{"上期应付：0", "上期已付：900", "上期欠款：-900", "本期应付：500",
                                                    "本期已付：200", "本期欠款：300", "累计欠款：-600"};
        // Only day 1's payment of 50 lies in the range. Brought forward are 500 due against 900 +
        // 200 paid, giving -600 and -650 in all; K2 has nothing in the range and gets no row.
        QTest::newRow("tomorrow") << Span{1, 1} << QStringList{"K1|华丰|0.00|50.00"}
                                  << QStringList{"上期应付：500", "上期已付：1100", "上期欠款：-600", "本期欠款：-50",
                                                 "累计欠款：-650"};
        // An end before the start gives no rows and no heading.
        QTest::newRow("end before start") << Span{0, -1} << QStringList{} << QStringList{};
    }

    void consignorTotalsAndHeading()
    {
        QFETCH(Span, span);
        QFETCH(QStringList, totals);
        QFETCH(QStringList, heading);
        const qint64 k1 = f.consignor("K1", QStringLiteral("华丰"));
        const qint64 k2 = f.consignor("K2", QStringLiteral("远东"));
        const qint64 d1 = f.driver("D1", QStringLiteral("王师傅"));
        const qint64 s = f.shipment(d1, f.at(0), 300, 0,
                                    {f.waybill(k1, f.at(0), QStringLiteral("未付"), 500),
                                     f.waybill(k2, f.at(0), QStringLiteral("未付"), 120)});
        f.confirm(s);
        f.pay(Party::Consignor, k1, 900, -20);
        f.pay(Party::Consignor, k1, 200, 0);
        f.pay(Party::Consignor, k1, 50, 1);

        auto *w = OpenChildWindow<Tfmkhyfjstj>();
        QVERIFY(w);
        count(w, span);
        QCOMPARE(rows(w->totalsGrid(), {"CustomerNo", "Customer", "yf", "sf"}), totals);
        const QString text = detailHeading(w);
        for (const QString &part : heading)
            QVERIFY2(text.contains(part), qPrintable(part + u'\n' + text));
        // With no rows there is no party whose detail could be checked.
        if (totals.isEmpty()) {
            QVERIFY(text.isEmpty());
            return;
        }
        // The first consignor's entries of the range, as the totals count them.
        double due = 0, paid = 0;
        for (const QString &row : rows(w->detailGrid(), {"ChargeDue", "ChargHas"})) {
            due += row.section(u'|', 0, 0).toDouble();
            paid += row.section(u'|', 1, 1).toDouble();
        }
        // For example, up to today K1's detail rows sum to 500 due and 200 paid, matching
        // "500.00|200.00".
        QCOMPARE(QStringLiteral("%1|%2").arg(Money::format(due), Money::format(paid)), totals.first().section(u'|', 2));
    }

    // Driver entries: the freight owed and prepaid on confirming a shipment, payments on their
    // days; the carriers' entries under "WBDW" never show.
    void driverTotalsAndHeading_data()
    {
        QTest::addColumn<Span>("span");
        QTest::addColumn<QStringList>("totals");
        QTest::addColumn<QStringList>("heading");
        // Confirming today books 800 owed and 100 prepaid, leaving 700 still owed. The 300 paid on
        // day -3 is brought forward as -300, leaving 400 in all.
        QTest::newRow("yesterday and today")
            << Span{-1, 0} << QStringList{"D1|王师傅|800.00|100.00|700.00"}
            << QStringList{"司机：王师傅", "上期应付：0", "上期已付：300", "上期欠款：-300", "本期欠款：700", "累计欠款：400"};
        // From day -3 on, the payment lies inside the range: 100 + 300 = 400 paid, 400 still owed,
        // nothing brought forward.
        QTest::newRow("the payment included")
            << Span{-3, 0} << QStringList{"D1|王师傅|800.00|400.00|400.00"}
            << QStringList{"上期欠款：0", "本期已付：400", "累计欠款：400"};
    }

    void driverTotalsAndHeading()
    {
        QFETCH(Span, span);
        QFETCH(QStringList, totals);
        QFETCH(QStringList, heading);
        const qint64 k1 = f.consignor("K1", QStringLiteral("华丰"));
        const qint64 d1 = f.driver("D1", QStringLiteral("王师傅"));
        const qint64 s = f.shipment(d1, f.at(0), 800, 100, {f.waybill(k1, f.at(0), QStringLiteral("已付"), 900)});
        f.confirm(s);
        f.pay(Party::Driver, d1, 300, -3);
        // No command books under the carriers' number; such rows come from earlier data.
        f.db->execute("insert into Finace_ChargeDriver (DriverNo, DriverName, FinanceDate, ShipChargeDriver, AffirmOK) "
                      "values ('WBDW', '外包单位', :d, 999, 1)",
                      {{"d", f.today}});

        auto *w = OpenChildWindow<Tfmsjyfjstj>();
        QVERIFY(w);
        count(w, span);
        QCOMPARE(rows(w->totalsGrid(), {"DriverNo", "Customer", "yf", "sf", "wf"}), totals);
        const QString text = detailHeading(w);
        for (const QString &part : heading)
            QVERIFY2(text.contains(part), qPrintable(part + u'\n' + text));
    }

    // The boxes' texts match themselves: "_" and "%" are no wildcards.
    void filterByTypedText_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("shown");
        // As a wildcard, _ would match all three codes; taken literally, only K_1 contains it.
        QTest::newRow("underscore") << "_" << "" << QStringList{"K_1"};
        QTest::newRow("percent") << "%" << "" << QStringList{"K%2"};
        QTest::newRow("name") << "" << QStringLiteral("乙") << QStringList{"KX1"};
        // Code and name narrow the list together: K matches every code, but 甲 is only K_1's name.
        QTest::newRow("code and name") << "K" << QStringLiteral("甲") << QStringList{"K_1"};
        // A quote matches no code, so the list is empty.
        QTest::newRow("quote") << "'" << "" << QStringList{};
        // With nothing typed, all three are shown; sorted by character code, % comes before X and
        // X before _.
        QTest::newRow("nothing typed") << "" << "" << QStringList{"K%2", "KX1", "K_1"};
    }

    void filterByTypedText()
    {
        QFETCH(QString, code);
        QFETCH(QString, name);
        QFETCH(QStringList, shown);
        QList<qint64> waybills;
        for (const auto &[no, party] : {std::pair{"K_1", "甲"}, std::pair{"KX1", "乙"}, std::pair{"K%2", "丙"}})
            waybills << f.waybill(f.consignor(QString::fromUtf8(no), QString::fromUtf8(party)), f.at(0),
                                  QStringLiteral("未付"), 10);
        f.confirm(f.shipment(f.driver("D1", QStringLiteral("王师傅")), f.at(0), 0, 0, waybills));
        auto *w = OpenChildWindow<Tfmkhyfjstj>();
        QVERIFY(w);
        count(w, {0, 0});
        w->codeBox()->setText(code);
        w->nameBox()->setText(name);
        QTest::mouseClick(w->filterButton(), Qt::LeftButton);
        QStringList codes = rows(w->totalsGrid(), {"CustomerNo"});
        // Sorted because the grid's row order is not what this test checks.
        codes.sort();
        QCOMPARE(codes, shown);
    }

    // A heading never puts the pickers' dates beside totals counted for another range.
    void printingAfterThePickersMovedIsRefused()
    {
        const qint64 k1 = f.consignor("K1", QStringLiteral("华丰"));
        f.confirm(f.shipment(f.driver("D1", QStringLiteral("王师傅")), f.at(0), 0, 0,
                             {f.waybill(k1, f.at(0), QStringLiteral("未付"), 500)}));
        auto *w = OpenChildWindow<Tfmkhyfjstj>();
        QVERIFY(w);
        count(w, {-1, 0});
        // Moving the end picker after the count leaves the totals counted for -1..0, so both
        // printouts are refused and get no heading.
        w->toEdit()->setDate(f.today.addDays(5));
        QCOMPARE(detailHeading(w), QString());
        w->printTotals(false);
        QCOMPARE(w->totalsPrinter()->textAboveGrid(), QString());
        // Each refused print raises the countAgain prompt once, two prompts in all.
        QCOMPARE(f.prompts->texts().join(u'|'), QStringList(2, StatisticsSupport::countAgain()).join(u'|'));

        QTest::mouseClick(w->countButton(), Qt::LeftButton);
        QVERIFY(detailHeading(w).contains(QStringLiteral("终止日期：") + f.today.addDays(5).toString("yyyy-MM-dd")));
        // Printing after the recount raises no further prompt.
        QCOMPARE(f.prompts->shown.size(), 2);
    }

    // Statements read the waybills and shipments themselves. A waybill entered at 23:59 on the
    // last day counts, one at midnight after it does not; cash on delivery is left out of the
    // range but counts in the debt brought forward, unless it arrived and was paid.
    void consignorStatement_data()
    {
        QTest::addColumn<Span>("span");
        QTest::addColumn<QStringList>("totals");
        QTest::addColumn<int>("details");
        QTest::addColumn<QString>("debts");
        // The 350 is the 100 cash-on-delivery waybill paid on arrival yesterday plus the 250
        // entered at 23:59 today, against 100 paid. The unarrived 40 is left out, and 350 - 100
        // leaves 250.
        QTest::newRow("yesterday and today") << Span{-1, 0} << QStringList{"K1|华丰|350.00|100.00"} << 2
                                             << "上期欠款：0           本期欠款：250           合计：250";
        // Today alone holds only the 250. Yesterday's unarrived 40 of cash on delivery is brought
        // forward, while the 100 paid on arrival is not, so 40 + 250 = 290.
        QTest::newRow("today") << Span{0, 0} << QStringList{"K1|华丰|250.00|0.00"} << 1
                               << "上期欠款：40           本期欠款：250           合计：290";
        // Tomorrow holds the 70 entered at midnight; 40 + 250 = 290 is brought forward, for 360 in
        // all.
        QTest::newRow("tomorrow") << Span{1, 1} << QStringList{"K1|华丰|70.00|0.00"} << 1
                                  << "上期欠款：290           本期欠款：70           合计：360";
    }

    void consignorStatement()
    {
        QFETCH(Span, span);
        QFETCH(QStringList, totals);
        QFETCH(int, details);
        QFETCH(QString, debts);
        const qint64 k1 = f.consignor("K1", QStringLiteral("华丰"));
        const qint64 paidOnArrival = f.waybill(k1, f.at(-1, 10), QStringLiteral("货到付款"), 100);
        f.confirm(f.shipment(f.driver("D1", QStringLiteral("王师傅")), f.at(-1, 11), 0, 0, {paidOnArrival}));
        f.arrive(paidOnArrival, QStringLiteral("已付"), QStringLiteral("100"), -1);
        f.waybill(k1, f.at(-1, 12), QStringLiteral("货到付款"), 40);
        f.waybill(k1, f.at(0, 23, 59), QStringLiteral("未付"), 250);
        f.waybill(k1, f.at(1, 0, 0), QStringLiteral("未付"), 70);

        auto *w = OpenChildWindow<Tfmkhyfjsdzd>();
        QVERIFY(w);
        count(w, span);
        QCOMPARE(rows(w->totalsGrid(), {"CustomerNo", "CustomerName", "yf", "sf"}), totals);
        QCOMPARE(w->detailGrid()->rowCount(), details);
        DataGrid *detail = w->detailGrid();
        // The detail's TotalCharge footer must equal the totals row's third field, e.g. 350.00.
        QCOMPARE(detail->footerText(detail->columnIndex("TotalCharge")), totals.first().section(u'|', 2, 2));
        const QStringList lines = detailHeading(w).split(u'\n');
        // The statement heading's first line is separated by fixed runs of spaces, not aligned by
        // bytes like the settlement heading.
        QCOMPARE(lines.value(0), QStringLiteral("  托运人：华丰         起始日期：%1         终止日期：%2")
                                     .arg(f.today.addDays(span.from).toString("yyyy-MM-dd"),
                                          f.today.addDays(span.to).toString("yyyy-MM-dd")));
        QCOMPARE(lines.value(1), QStringLiteral("    ") + debts);
    }

    // Shipments dispatched before the range carry their unpaid freight forward; a driver whose
    // shipments have no freight shows empty sums and owes nothing.
    void driverStatement_data()
    {
        QTest::addColumn<Span>("span");
        QTest::addColumn<QStringList>("totals");
        QTest::addColumn<QString>("debts");
        // D1 brings forward 200 owed less 150 prepaid, which is 50; today's 23:59 shipment adds
        // 300 less 100, which is 200; 250 in all. D2's shipment has neither amount, so its sums
        // are empty.
        QTest::newRow("yesterday and today") << Span{-1, 0} << QStringList{"D1|王师傅|300.00|100.00", "D2|李师傅||"}
                                             << "上期欠款：50           本期欠款：200           合计：250";
        // Tomorrow holds the 500 with nothing prepaid; 50 + 200 = 250 is brought forward, for 750
        // in all. D2's shipment is dated today, so D2 has no row.
        QTest::newRow("tomorrow") << Span{1, 1} << QStringList{"D1|王师傅|500.00|0.00"}
                                  << "上期欠款：250           本期欠款：500           合计：750";
    }

    void driverStatement()
    {
        QFETCH(Span, span);
        QFETCH(QStringList, totals);
        QFETCH(QString, debts);
        const qint64 d1 = f.driver("D1", QStringLiteral("王师傅"));
        const qint64 d2 = f.driver("D2", QStringLiteral("李师傅"));
        // None of these shipments is confirmed, yet the statement counts each one by its dispatch
        // time.
        f.shipment(d1, f.at(-2), 200, 150);
        f.shipment(d1, f.at(0, 23, 59), 300, 100);
        f.shipment(d1, f.at(1, 0, 0), 500, 0);
        // Dispatch always stores the prepayment; a shipment without either amount comes from
        // earlier data.
        f.db->execute("insert into Work_ConsignBill (BillCode, ConsignDate, DriverID, Transfer, AffirmOK) "
                      "values ('FH0099', :when, :driver, 0, 0)",
                      {{"when", f.at(0)}, {"driver", d2}});

        auto *w = OpenChildWindow<Tfmsjyfjsdzd>();
        QVERIFY(w);
        count(w, span);
        QCOMPARE(rows(w->totalsGrid(), {"DriverNO", "DriverName", "yf", "sf"}), totals);
        QCOMPARE(detailHeading(w).section(u'\n', 1), QStringLiteral("    ") + debts);
        // With two rows, moving to the last one, D2, switches the heading to that driver, who owes
        // nothing.
        if (totals.size() > 1) {
            w->totalsGrid()->dataSet()->last();
            QCOMPARE(detailHeading(w).section(u'\n', 1),
                     QStringLiteral("    上期欠款：0           本期欠款：0           合计：0"));
        }
    }

    // Goods payments collected and paid on to the consignor, through their commands.
    void goodsPaymentTotals()
    {
        const qint64 k1 = f.consignor("K1", QStringLiteral("华丰"));
        // Goods values are 1000 and 600 today, none on the waybill of 10, and 80 on the one
        // entered at midnight after today.
        const qint64 paidOn = f.waybill(k1, f.at(0), QStringLiteral("已付"), 30, 1000);
        const qint64 held = f.waybill(k1, f.at(0, 23, 59), QStringLiteral("已付"), 20, 600);
        const QList<qint64> loaded{paidOn, held, f.waybill(k1, f.at(0), QStringLiteral("已付"), 10),
                                   f.waybill(k1, f.at(1, 0, 0), QStringLiteral("已付"), 10, 80)};
        f.confirm(f.shipment(f.driver("D1", QStringLiteral("王师傅")), f.at(0), 0, 0, loaded));
        // Both goods payments are collected in full today; only the 1000 is then paid on to the
        // consignor.
        for (const auto &[id, amount] : {std::pair{paidOn, "1000"}, std::pair{held, "600"}})
            QVERIFY(confirmGoodsPayment(*f.db, {int(id), QString::fromLatin1(amount), f.headOffice, f.today, "张三"}));
        QVERIFY(payGoodsPayment(*f.db, {int(paidOn), QStringLiteral("总公司"), f.today, QStringLiteral("张三")}));

        auto *w = OpenChildWindow<Tfmwtjhktj>();
        QVERIFY(w);
        w->consignorBox()->setText("K1");
        w->fromEdit()->setDate(f.today);
        w->toEdit()->setDate(f.today);
        QTest::mouseClick(w->queryButton(), Qt::LeftButton);
        // 1000 + 600 = 1600 is due and collected, and 1000 is paid on; the 80 lies outside today,
        // and the waybill without a goods value adds nothing.
        QCOMPARE(w->totalsLine()->text(),
                 QStringLiteral("   代结货款合计:1600     代结货款实结:1600      已支付给托运人结货款合计:1000"));
        // There is one row per waybill with a goods value in the range; only the paid-on one
        // carries the mark and the paying owner.
        QCOMPARE(rows(w->grid(), {"GoodsValue", "GoodsValueHave", "CompanyPaid", "PaymentOwn"}),
                 (QStringList{"1000.00|1000.00|√|总公司", "600.00|600.00||"}));
    }
};

FREIGHT_TEST_MAIN(SettlementStatisticsTest)
#include "test_settlement_statistics.moc"
