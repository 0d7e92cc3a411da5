/*
 * Tests the waybill query window and the freight, profit, monthly and line statistics windows
 * against the business that QueryFixture::fill writes once in initTestCase. Each test opens a
 * child window in the shared ChildWindowHost, sets its dates and filters, and clicks its button
 * through click, which settles the host. It then reads the grid back as text with rowTexts or
 * columnTexts, or reads stored values where formatting would get in the way. ScriptedPrompts is
 * installed before every test. cleanup fails a passing test that showed any message other than a
 * save prompt, then closes all windows. Exports are read back with a CSV reader of its own and the
 * GBK decoder, and compared with gridTable.
 */
#include "child_window_host.h"
#include "communion.h"
#include "data_grid.h"
#include "dataset.h"
#include "gbk_codec.h"
#include "grid_printer.h"
#include "query_fixture.h"
#include "scripted_prompts.h"
#include "session.h"
#include "statistics_windows.h"
#include "scan_box.h"
#include "test_database.h"
#include "waybill_query_window.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QToolBar>

#include "test_main.h"

#include <QtTest>

// The waybill query and the freight, profit, monthly and line statistics over the business
// of QueryFixture: which rows a range and the filters take, each window's totals against
// figures worked out by hand, and the export read back.
namespace {
// Dates default to 2026, the fixture's year.
QDate day(int m, int d, int y = 2026) { return {y, m, d}; }

// Displayed texts of one named column, in the grid's row order.
QStringList columnTexts(const DataGrid *grid, const QString &field)
{
    QStringList texts;
    for (int row = 0; row < grid->rowCount(); ++row)
        texts << grid->cellText(row, grid->columnIndex(field));
    return texts;
}

using QueryFixture::rowTexts;

// The grid as an export must hold it: titles (lower level), then every cell.
QList<QStringList> gridTable(const DataGrid *grid)
{
    // Row 0 holds the titles; a two-level title such as "货到付款|司机" keeps only its part after the
    // last '|'.
    QList<QStringList> table{{}};
    for (int c = 0; c < grid->columnCount(); ++c)
        table[0] << grid->titleText(c).section(u'|', -1);
    for (int r = 0; r < grid->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < grid->columnCount(); ++c)
            cells << grid->cellText(r, c);
        table << cells;
    }
    return table;
}

// A reader written from the CSV rules, independent of the writer.
QList<QStringList> parseCsv(const QString &text)
{
    // Inside quotes, commas and line breaks are data. Outside quotes, a comma ends a field and
    // CRLF ends a row. A lone CR or LF outside quotes stays in the field, and a last row without
    // CRLF is not returned, so every exported row must end in CRLF to compare equal.
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            // A doubled quote inside quotes is one quote character: "a""b" reads as a"b.
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"')
                field += c, ++i;
            else if (c == u'"')
                quoted = false;
            else
                field += c;
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            row << field, field.clear();
        } else if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            row << field, field.clear();
            rows << row, row.clear();
            ++i;
        } else {
            field += c;
        }
    }
    return rows;
}
} // namespace

// One database filled once serves all tests; freightDaysWithGaps undoes what it adds, so later
// tests still see the fixture.
class QueryWindowsTest : public QObject
{
    Q_OBJECT
private:
    TestDatabase m_test;
    Database *db = nullptr;
    std::unique_ptr<ChildWindowHost> m_host;
    ScriptedPrompts *m_prompts = nullptr;

    static void setRange(QDateEdit *from, QDateEdit *to, const QDate &first, const QDate &last)
    {
        from->setDate(first);
        to->setDate(last);
    }

    // Settles the host after the click so the grid is read only after the window has handled it.
    static void click(QPushButton *button)
    {
        QTest::mouseClick(button, Qt::LeftButton);
        ChildWindowHost::settle();
    }

    // Filters fill, in order, the consignor, consignee, goods and address edits, and an empty
    // string leaves an edit blank, so {"", "S1"} filters by consignee only. A fifth entry is set
    // as the settlement text.
    TFmYdcx *queryWaybills(const QDate &first, const QDate &last, const QStringList &filters = {})
    {
        auto *w = OpenChildWindow<TFmYdcx>();
        setRange(w->fromEdit(), w->toEdit(), first, last);
        const QList<QLineEdit *> edits{w->consignorEdit(), w->consigneeEdit(), w->goodsEdit(), w->addressEdit()};
        for (qsizetype i = 0; i < filters.size() && i < edits.size(); ++i)
            edits[i]->setText(filters[i]);
        if (filters.size() > edits.size())
            w->settlementBox()->setCurrentText(filters.last());
        click(w->queryButton());
        return w;
    }

    // Queues the target path for the save dialog and triggers the toolbar action named 导出. A .csv
    // file must start with the UTF-8 byte-order mark, which is cut off; any other file is decoded
    // as GBK. A file that cannot be opened gives an empty string. The temporary directory goes
    // away on return, after the file has been read.
    QString exported(TFmYdcx *w, const QString &name)
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(name);
        m_prompts->fileNames.enqueue(file);
        QAction *action = nullptr;
        for (QAction *a : w->toolBar()->actions())
            if (a->text() == QStringLiteral("导出"))
                action = a;
        action->trigger();
        QFile in(file);
        if (!in.open(QIODevice::ReadOnly))
            return {};
        const QByteArray bytes = in.readAll();
        if (name.endsWith(QLatin1String(".csv"))) {
            // A missing mark returns a text that cannot equal any table, so the comparison fails
            // and shows why.
            if (!bytes.startsWith("\xEF\xBB\xBF"))
                return QStringLiteral("no byte-order mark");
            return QString::fromUtf8(bytes.mid(3));
        }
        return gbk::decode(bytes);
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_test.openProgramDatabase(&error, QStringLiteral("pw")), qPrintable(error));
        db = &m_test.db();
        m_host = std::make_unique<ChildWindowHost>(QSize(1200, 800));
        session().CurrentActionAllowed = true;
        QueryFixture::fill(*db);
        // W1, W2, W3 and W5 are on shipments; this confirms fill went through before any test
        // runs.
        QCOMPARE(db->scalar("select count(*) from Work_SubmitBill where ConsignBillID > 0").toInt(), 4);
    }

    void init() { m_prompts = ScriptedPrompts::install(); }

    void cleanup()
    {
        QStringList messages;
        // Save prompts come from exports; any other shown text is an unexpected message. A test
        // that has already failed is not failed again for its messages.
        for (const ScriptedPrompts::Shown &shown : std::as_const(m_prompts->shown))
            if (shown.kind != u"save")
                messages << shown.text;
        QVERIFY2(messages.isEmpty() || QTest::currentTestFailed(), qPrintable(messages.join(u'|')));
        m_host->area()->closeAllSubWindows();
        ChildWindowHost::settle();
    }

    // The days are whole (late on the last day in, midnight after it out); the filters
    // match as typed, "%" and "_" included.
    void waybillQueryTakesTheRangeAndFilters_data()
    {
        QTest::addColumn<QDate>("first");
        QTest::addColumn<QDate>("last");
        QTest::addColumn<QStringList>("filters"); // consignor, consignee, goods, address, settlement
        QTest::addColumn<QStringList>("codes");
        const QDate feb1 = day(2, 1), mar31 = day(3, 31);
        // Rows come newest first: W3 at 23:59 on 03-02, then W2 at 12:00 and W1 at 08:00 on 03-01.
        QTest::newRow("two days") << day(3, 1) << day(3, 2) << QStringList{} << QStringList{"W3", "W2", "W1"};
        // W5 at 23:59:59 is inside the one-day range 02-28.
        QTest::newRow("a second before midnight") << day(2, 28) << day(2, 28) << QStringList{} << QStringList{"W5"};
        // W4 at midnight belongs to 03-03, which is also why it is absent from the two-day row
        // above.
        QTest::newRow("midnight of the next day") << day(3, 3) << day(3, 3) << QStringList{} << QStringList{"W4"};
        // A start after the end gives no rows, and cleanup checks that it shows no message.
        QTest::newRow("start after end") << day(3, 2) << day(3, 1) << QStringList{} << QStringList{};
        QTest::newRow("consignor") << feb1 << mar31 << QStringList{"K2"} << QStringList{"W4", "W3"};
        // Blanks around the consignor are trimmed before matching.
        QTest::newRow("consignor with blanks") << feb1 << mar31 << QStringList{" K2 "} << QStringList{"W4", "W3"};
        QTest::newRow("consignee") << feb1 << mar31 << QStringList{"", "S1"} << QStringList{"W4", "W3", "W2", "W1", "W5"};
        QTest::newRow("unknown consignee") << feb1 << mar31 << QStringList{"", "S9"} << QStringList{};
        // 布 anywhere in the goods: 布_匹, 布料 and 棉布.
        QTest::newRow("goods anywhere") << feb1 << mar31 << QStringList{"", "", "布"} << QStringList{"W4", "W1", "W5"};
        // Only W4's 布_匹 contains '_'; taken as a like wildcard it would match every goods text.
        QTest::newRow("underscore is text") << feb1 << mar31 << QStringList{"", "", "_"} << QStringList{"W4"};
        // Only W3's 100%纯棉 contains '%'.
        QTest::newRow("percent is text") << feb1 << mar31 << QStringList{"", "", "%"} << QStringList{"W3"};
        QTest::newRow("address with percent") << feb1 << mar31 << QStringList{"", "", "", "100%"} << QStringList{"W2"};
        QTest::newRow("address with underscore") << feb1 << mar31 << QStringList{"", "", "", "_"} << QStringList{"W3"};
        // An apostrophe finds nothing and raises no error message.
        QTest::newRow("apostrophe") << feb1 << mar31 << QStringList{"", "", "'"} << QStringList{};
        QTest::newRow("settlement") << feb1 << mar31 << QStringList{"", "", "", "", "货到付款"} << QStringList{"W4", "W3"};
        // K1, S1, 布, 武汉 and 已付 together leave W1 and W5; W2 is dropped by its goods 服装 and by 未付.
        QTest::newRow("all filters") << feb1 << mar31 << QStringList{"K1", "S1", "布", "武汉", "已付"} << QStringList{"W1", "W5"};
    }

    void waybillQueryTakesTheRangeAndFilters()
    {
        QFETCH(QDate, first);
        QFETCH(QDate, last);
        QFETCH(QStringList, filters);
        QFETCH(QStringList, codes);
        TFmYdcx *w = queryWaybills(first, last, filters);
        QCOMPARE(columnTexts(w->grid(), "BillCode"), codes);
        // The printed heading repeats the range as set, even when the start is after the end.
        QCOMPARE(w->printer()->textAboveGrid(), QStringLiteral("起始日期：") + first.toString("yyyy-MM-dd") +
                                                    QStringLiteral("       终止日期：") + last.toString("yyyy-MM-dd"));
    }

    // A shipped waybill shows its shipment and driver; one not shipped shows them empty.
    void waybillQueryShowsTheShipment()
    {
        // W4 is not shipped, so its shipment, vehicle and driver cells are empty. W3 shows its
        // shipment S2 in BillCode_1, with the only vehicle and driver.
        TFmYdcx *w = queryWaybills(day(3, 2), day(3, 3));
        QCOMPARE(rowTexts(w->grid(), {"BillCode", "CustomerName", "SubmitDate", "TotalCharge", "BillCode_1", "ConsignDate",
                                      "VehicleCode", "DriverName", "Mobile"}),
                 (QStringList{"W4|宁波百_分%贸易|2026-03-03|20.00|||||",
                              "W3|宁波百_分%贸易|2026-03-02|30.00|S2|2026-03-02|浙A00001|王师傅|13800000000"}));
    }

    // A scanned code shows its waybill whatever the dates and filters; a label's code its waybill's.
    void waybillQueryTakesAScan()
    {
        // The 2020 range and the consignor "nobody" match nothing, so any row that appears comes
        // from the scan alone.
        TFmYdcx *w = queryWaybills(day(1, 1, 2020), day(1, 2, 2020), {"nobody"});
        auto *box = w->findChild<ScanBox *>();
        QVERIFY(box);
        // The label code W3-2 brings up the same waybill as W3, and the heading names the waybill,
        // not the range.
        for (const QString code : {"W3", "W3-2"}) {
            QTest::keyClicks(box, code);
            QTest::keyClick(box, Qt::Key_Return);
            QCOMPARE(columnTexts(w->grid(), "BillCode"), QStringList{"W3"});
            QCOMPARE(w->printer()->textAboveGrid(), QStringLiteral("托运单号：W3"));
        }
        // An unknown code shows one message, which is cleared here so cleanup does not count it.
        QTest::keyClicks(box, QStringLiteral("W99"));
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(m_prompts->texts(), QStringList{QStringLiteral("找不到托运单“W99”！")});
        m_prompts->clear();
    }

    // Both formats read back give the grid: every column in order under its title; the tab
    // format turns the tab and line break of W1's address into blanks, CSV keeps them.
    void exportReadBackEqualsTheGrid_data()
    {
        QTest::addColumn<QDate>("first");
        QTest::addColumn<QDate>("last");
        QTest::newRow("rows") << day(2, 1) << day(12, 31);
        // A range with no waybills makes both files hold the title line only.
        QTest::newRow("header only") << day(1, 1, 2020) << day(1, 2, 2020);
    }

    void exportReadBackEqualsTheGrid()
    {
        QFETCH(QDate, first);
        QFETCH(QDate, last);
        TFmYdcx *w = queryWaybills(first, last);
        const QList<QStringList> grid = gridTable(w->grid());
        // The first and last titles fix the column order that both files must keep.
        QCOMPARE(grid.first().first(), QStringLiteral("托运单"));
        QCOMPARE(grid.first().last(), QStringLiteral("回单号"));

        // CSV quotes W1's tab, comma, quotes and line break, so it reads back exactly equal to the
        // grid.
        QCOMPARE(parseCsv(exported(w, "waybills.csv")), grid);

        // The tab format ends every line with a tab before CRLF; that tab is chopped off before
        // the line is split.
        const QString tab = exported(w, "waybills.xls");
        QVERIFY(tab.endsWith(QStringLiteral("\t\r\n")));
        QList<QStringList> readBack;
        for (const QString &line : tab.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
            QVERIFY2(line.endsWith(u'\t'), qPrintable(line));
            readBack << line.chopped(1).split(u'\t');
        }
        // The tab format writes tabs and line breaks inside cells as blanks, so the expected table
        // makes the same replacement.
        QList<QStringList> expected = grid;
        for (QStringList &row : expected)
            for (QString &cell : row)
                cell.replace(u'\t', u' ').replace(u'\n', u' ');
        QCOMPARE(readBack, expected);
        // With rows present, W1's address appears flattened, with its comma and quotes kept as
        // they are.
        if (grid.size() > 1)
            QVERIFY(tab.contains(QStringLiteral("武汉市江汉区 建设路, \"东门\" 二号\t")));
    }

    // Per shipping day: paid, unpaid and each owner's collect-on-delivery freight, the
    // summary, the selected day's waybills and the chart of the days.
    void freightPerShippingDay_data()
    {
        QTest::addColumn<QDate>("first");
        QTest::addColumn<QDate>("last");
        QTest::addColumn<QStringList>("days"); // date|已付|未付|总公司|司机
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QStringList>("firstDayWaybills");
        // On 03-01, S1 carries W1 (paid 100) and W2 (unpaid 50.5). On 03-02, S2 carries W5 (paid
        // 12.25) and W3 (collect 30, owned by 司机). That gives a total of 192.75, with 112.25 paid.
        QTest::newRow("both days") << day(3, 1) << day(3, 2)
                                   << QStringList{"2026-03-01|100|50.5|0|0", "2026-03-02|12.25|0|0|30"}
                                   << QStringLiteral("  总计:192.75    已付:112.25    未付:50.5\r\n"
                                                     "  货到付款:30         其中:  总公司 0    司机 30    ")
                                   << QStringList{"S1|W1|100.00|已付|总公司", "S1|W2|50.50|未付|总公司"};
        // S2, shipped at 23:59, is counted on the range's single day.
        QTest::newRow("shipped at 23:59 on the last day") << day(3, 2) << day(3, 2)
                                   << QStringList{"2026-03-02|12.25|0|0|30"}
                                   << QStringLiteral("  总计:42.25    已付:12.25    未付:0\r\n"
                                                     "  货到付款:30         其中:  总公司 0    司机 30    ")
                                   << QStringList{"S2|W3|30.00|货到付款|司机", "S2|W5|12.25|已付|总公司"};
        // No shipments: no rows, no waybills, and a summary of zeros.
        QTest::newRow("the day after") << day(3, 3) << day(3, 3) << QStringList{}
                                       << QStringLiteral("  总计:0    已付:0    未付:0\r\n"
                                                         "  货到付款:0         其中:  总公司 0    司机 0    ")
                                       << QStringList{};
    }

    void freightPerShippingDay()
    {
        QFETCH(QDate, first);
        QFETCH(QDate, last);
        QFETCH(QStringList, days);
        QFETCH(QString, summary);
        QFETCH(QStringList, firstDayWaybills);
        auto *w = OpenChildWindow<Tfmyftj>();
        // Each of the two owners, 总公司 and 司机, has a column whose field name is
        // owners().at(i).first.
        QCOMPARE(w->owners().size(), 2);
        setRange(w->fromEdit(), w->toEdit(), first, last);
        click(w->runButton());
        const QString company = w->owners().at(0).first, driver = w->owners().at(1).first;
        QCOMPARE(w->mainGrid()->titleText(w->mainGrid()->columnIndex(driver)), QStringLiteral("货到付款|司机"));
        QStringList shown;
        // Reads stored values in display order through storeRowAt, printed with 'g', 15 so 50.5
        // stays 50.5 and zero prints as 0.
        for (int r = 0; r < w->days()->rowCount(); ++r) {
            const qsizetype row = w->days()->storeRowAt(r);
            QStringList cells{w->days()->storeValue(row, "date").toString()};
            for (const QString &field : {QStringLiteral("YF"), QStringLiteral("WF"), company, driver})
                cells << QString::number(w->days()->storeValue(row, field).toDouble(), 'g', 15);
            shown << cells.join(u'|');
        }
        QCOMPARE(shown, days);
        QCOMPARE(w->summaryLabel()->text(), summary);
        // Selecting the first day fills the detail grid with that day's waybills.
        w->days()->first();
        QCOMPARE(rowTexts(w->detailGrid(), {"FHD", "TYD", "TotalCharge", "BalanceType", "OwnName"}), firstDayWaybills);
        const QList<ChartSeries> &lines = w->chart()->series();
        QCOMPARE(w->chart()->categories().size(), days.size());
        // The first three chart series summed per day must equal that day's paid, unpaid and both
        // owners' collect freight summed.
        for (int r = 0; r < days.size(); ++r)
            QCOMPARE(lines.at(0).values.at(r) + lines.at(1).values.at(r) + lines.at(2).values.at(r),
                     days[r].section(u'|', 1, 1).toDouble() + days[r].section(u'|', 2, 2).toDouble() +
                         days[r].section(u'|', 3, 3).toDouble() + days[r].section(u'|', 4, 4).toDouble());
        if (!days.isEmpty()) {
            w->days()->last();
            // The detail print text of the selected last day starts with its date.
            QVERIFY(w->detailPrintText().startsWith(QStringLiteral("      日期:") + days.last().section(u'|', 0, 0)));
        }
    }

    // Days without shipments between shipping days leave no row, and each day's figures are
    // its own: W4 and W6 are shipped for this test on 03-05 and 03-09, after the fixture's
    // two days; the unshipped days 03-03 and 03-06 to 03-08 lie between.
    void freightDaysWithGaps()
    {
        // Inserts a shipment directly and points one waybill at it, without BusinessEntry; the
        // guard below undoes both even when a check fails.
        const auto ship = [&](const QString &code, const QString &at, const QString &waybill) {
            db->execute("insert into Work_ConsignBill (BillCode, ConsignDate, AffirmOK, SettleOK) values (:c, :at, 1, 1)",
                        {{"c", code}, {"at", at}});
            db->execute("update Work_SubmitBill set ConsignBillID = (select ConsignBillID from Work_ConsignBill "
                        "where BillCode = :c) where BillCode = :w", {{"c", code}, {"w", waybill}});
        };
        const auto unship = qScopeGuard([&] {
            db->execute("update Work_SubmitBill set ConsignBillID = null where BillCode in ('W4', 'W6')");
            db->execute("delete from Work_ConsignBill where BillCode in ('S3', 'S4')");
        });
        ship(QStringLiteral("S3"), QStringLiteral("2026-03-05 10:00:00"), QStringLiteral("W4"));
        ship(QStringLiteral("S4"), QStringLiteral("2026-03-09 23:59:00"), QStringLiteral("W6"));
        auto *w = OpenChildWindow<Tfmyftj>();
        setRange(w->fromEdit(), w->toEdit(), day(2, 27), day(3, 10));
        click(w->runButton());
        // 03-05 holds W4's collect 20 for 总公司, and 03-09 holds W6's unpaid 10; there are no rows
        // for 03-03 or 03-06 to 03-08.
        QCOMPARE(rowTexts(w->mainGrid(), {"date", "YF", "WF", w->owners().at(0).first, w->owners().at(1).first}),
                 (QStringList{"2026-03-01|100|50.5|0|0", "2026-03-02|12.25|0|0|30", "2026-03-05|0|0|20|0",
                              "2026-03-09|0|10|0|0"}));
        // 192.75 + 20 + 10 = 222.75; unpaid 50.5 + 10 = 60.5; collect 30 + 20 = 50.
        QCOMPARE(w->summaryLabel()->text(), QStringLiteral("  总计:222.75    已付:112.25    未付:60.5\r\n"
                                                           "  货到付款:50         其中:  总公司 20    司机 30    "));
        // Chart categories are the shipping days as MM-dd, gaps left out.
        QCOMPARE(w->chart()->categories(), (QStringList{"03-01", "03-02", "03-05", "03-09"}));
        // Position 2 is the third row, 03-05, whose only waybill is W4 on S3.
        w->days()->setPosition(2);
        QCOMPARE(rowTexts(w->detailGrid(), {"FHD", "TYD", "TotalCharge"}), QStringList{"S3|W4|20.00"});
    }

    // Per shipping day the shipments' freight, drivers' freight and profit, and their sums.
    void profitPerShippingDay_data()
    {
        QTest::addColumn<QDate>("first");
        QTest::addColumn<QDate>("last");
        QTest::addColumn<QStringList>("days");
        QTest::addColumn<QString>("summary");
        // Profit is freight minus drivers' freight: 150.5 - 90 = 60.5 and 42.25 - 20 = 22.25,
        // summing to 192.75, 110 and 82.75.
        QTest::newRow("both days") << day(3, 1) << day(3, 2)
                                   << QStringList{"2026-03-01|150.5|90|60.5", "2026-03-02|42.25|20|22.25"}
                                   << QStringLiteral("  合计运费:192.75    全程运费:110    毛利润:82.75");
        QTest::newRow("first day only") << day(2, 28) << day(3, 1) << QStringList{"2026-03-01|150.5|90|60.5"}
                                        << QStringLiteral("  合计运费:150.5    全程运费:90    毛利润:60.5");
        // A range with no shipments gives no rows and zero sums.
        QTest::newRow("no shipments") << day(3, 3) << day(3, 31) << QStringList{}
                                      << QStringLiteral("  合计运费:0    全程运费:0    毛利润:0");
    }

    void profitPerShippingDay()
    {
        QFETCH(QDate, first);
        QFETCH(QDate, last);
        QFETCH(QStringList, days);
        QFETCH(QString, summary);
        auto *w = OpenChildWindow<Tfmmlrtj>();
        setRange(w->fromEdit(), w->toEdit(), first, last);
        click(w->runButton());
        QCOMPARE(rowTexts(w->mainGrid(), {"date", "hjyf", "qcyf", "mlr"}), days);
        QCOMPARE(w->summaryLabel()->text(), summary);
        // The detail grid lists the shipment of the first row's day: S1 when 03-01 leads,
        // otherwise S2.
        QCOMPARE(columnTexts(w->detailGrid(), "BillCode"),
                 days.isEmpty() ? QStringList{} : QStringList{days.first().startsWith("2026-03-01") ? "S1" : "S2"});
    }

    // Per consignor and month of the year, listed by their largest month; the footer and the
    // chart's bars are the months' sums. The year's last minute counts, the next year's first does not.
    void monthlyComparison_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<bool>("byCount");
        QTest::addColumn<QStringList>("rows"); // consignor|Feb|Mar|Dec|total
        QTest::addColumn<QStringList>("footer"); // Feb|Mar|Dec|total
        // K1 has W5's 12.25 in February and W1 + W2 = 150.5 in March. K2 has W3 + W4 = 50 in March
        // and W6's 10 at 23:59 on 12-31. K1 leads because its largest month, 150.5, is above K2's
        // 50.
        QTest::newRow("freight") << 2026 << false
                                 << QStringList{"杭州华丰纺织有限公司|12.25|150.50|0.00|162.75",
                                                "宁波百_分%贸易|0.00|50.00|10.00|60.00"}
                                 << QStringList{"12.25", "200.50", "10.00", "222.75"};
        QTest::newRow("count") << 2026 << true
                               << QStringList{"杭州华丰纺织有限公司|1|2|0|3", "宁波百_分%贸易|0|2|1|3"}
                               << QStringList{"1", "4", "1", "6"};
        // In 2027 only W7 counts, in January, a month these columns leave out, so only the total
        // shows 1.
        QTest::newRow("next year") << 2027 << true << QStringList{"宁波百_分%贸易|0|0|0|1"} << QStringList{"0", "0", "0", "1"};
        // An empty year has no rows, yet the footer still shows the freight sums as 0.00.
        QTest::newRow("empty year") << 2025 << false << QStringList{} << QStringList{"0.00", "0.00", "0.00", "0.00"};
    }

    void monthlyComparison()
    {
        QFETCH(int, year);
        QFETCH(bool, byCount);
        QFETCH(QStringList, rows);
        QFETCH(QStringList, footer);
        auto *w = OpenChildWindow<Tfmydaydbfx>();
        w->yearEdit()->setValue(year);
        (byCount ? w->byCountButton() : w->byFreightButton())->setChecked(true);
        click(w->runButton());
        DataGrid *grid = w->mainGrid();
        QCOMPARE(rowTexts(grid, {"DW", "2", "3", "12", "zj"}), rows);
        QStringList sums;
        for (const char *field : {"2", "3", "12", "zj"})
            sums << grid->footerText(grid->columnIndex(field));
        QCOMPARE(sums, footer);
        QCOMPARE(grid->footerText(grid->columnIndex("DW")), QStringLiteral("合计"));
        QCOMPARE(grid->titleText(grid->columnIndex("3")), QStringLiteral("月份|3"));
        // Twelve categories, one per month, so the bar for month m is at index m - 1.
        QCOMPARE(w->chart()->categories().size(), 12);
        const QVector<double> bars = w->chart()->series().first().values;
        QCOMPARE(bars.at(1), footer.at(0).toDouble());
        QCOMPARE(bars.at(2), footer.at(1).toDouble());
        QCOMPARE(bars.at(11), footer.at(2).toDouble());
    }

    // The waybills of a line's offices; a waybill without an office is on no line, and a
    // line name typed with a wildcard is a name.
    void lineWaybills_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("rows");
        // Each row shows the waybill's office, the only vehicle, and its shipment date; W5,
        // submitted on 02-28, shows S2's 03-02.
        QTest::newRow("all lines") << QString()
                                   << QStringList{"W5|武汉办|浙A00001|2026-03-02", "W1|武汉办|浙A00001|2026-03-01",
                                                  "W2|武汉办|浙A00001|2026-03-01", "W3|长沙办|浙A00001|2026-03-02"};
        QTest::newRow("A线") << QStringLiteral("A线")
                            << QStringList{"W5|武汉办|浙A00001|2026-03-02", "W1|武汉办|浙A00001|2026-03-01",
                                           "W2|武汉办|浙A00001|2026-03-01"};
        QTest::newRow("B线") << QStringLiteral("B线") << QStringList{"W3|长沙办|浙A00001|2026-03-02"};
        // "%" typed as a line name matches no line and gives no rows rather than all rows.
        QTest::newRow("wildcard") << QStringLiteral("%") << QStringList{};
    }

    void lineWaybills()
    {
        QFETCH(QString, line);
        QFETCH(QStringList, rows);
        auto *w = OpenChildWindow<TFm_linequery>();
        QCOMPARE(w->lineBox()->count(), 3);
        setRange(w->fromEdit(), w->toEdit(), day(2, 28), day(3, 3));
        w->lineBox()->setCurrentText(line);
        click(w->runButton());
        QCOMPARE(rowTexts(w->mainGrid(), {"BillCode", "office", "vehiclecode", "consigndate"}), rows);
    }
};

FREIGHT_TEST_MAIN(QueryWindowsTest)
#include "test_query_windows.moc"
