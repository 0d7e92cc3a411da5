/*
 * Tests the vehicle statistics windows against a database whose record, vehicle and driver tables
 * are emptied before every test. Each test inserts repair or insurance rows and opens a window
 * through the child window host. It then sets the date range and clicks the count button through
 * count, and reads the grids by field with columnTexts. initTestCase opens the database and makes
 * the host once. init installs fresh scripted prompts and allows the current action, and cleanup
 * closes every sub-window. The last test calls chartBars directly, without a window.
 */
#include "child_window_host.h"
#include "communion.h"
#include "data_grid.h"
#include "dataset.h"
#include "scripted_prompts.h"
#include "session.h"
#include "test_database.h"
#include "vehicle_statistics_windows.h"

#include <QDateEdit>
#include <QMdiArea>
#include <QPushButton>

#include "test_main.h"

#include <QtTest>

// The vehicle statistics windows: totals per vehicle over a range of days, the selected
// vehicle's records, all records with their sums, and the chart of the totals.
namespace {
// Seconds are always zero, so a record can be placed at a chosen minute of a day, e.g. 23:59 on 31
// January, to test the edges of a range.
QDateTime at(int y, int m, int d, int h = 0, int min = 0) { return QDateTime(QDate(y, m, d), QTime(h, min)); }

// Shown column of the grid, by field, as the grid shows it.
QStringList columnTexts(const DataGrid *grid, const QString &field)
{
    // The field's column is looked up for every row, and a grid with no rows gives an empty list,
    // which is what the empty expected totals compare against.
    QStringList texts;
    for (int row = 0; row < grid->rowCount(); ++row)
        texts << grid->cellText(row, grid->columnIndex(field));
    return texts;
}
} // namespace

class VehicleStatisticsTest : public QObject
{
    Q_OBJECT
private:
    // Owns the program database for the whole run; db points into it and is only valid once
    // initTestCase has opened it.
    TestDatabase m_test;
    Database *db = nullptr;
    // Made in initTestCase after the database opens, and kept across tests so every window shares
    // one MDI area.
    std::unique_ptr<ChildWindowHost> m_host;

    // Sets only the plate, the date-time and the charge; every other column of the maintenance row
    // is left to the table's defaults.
    void addRepair(const QString &plate, const QDateTime &when, double cost)
    {
        db->execute("insert into Veh_MainTainRecord (VehicleCode, MaintainDate, MaintainCharge) values (:p, :d, :c)",
                    {{"p", plate}, {"d", when}, {"c", cost}});
    }

    // Drives the window as a user would: both date boxes are set first, so the click on the count
    // button recomputes with the new range.
    static void count(TFormVehicleStatistics *w, const QDate &from, const QDate &to)
    {
        w->fromEdit()->setDate(from);
        w->toEdit()->setDate(to);
        QTest::mouseClick(w->countButton(), Qt::LeftButton);
    }

private slots:
    void initTestCase()
    {
        QString error;
        // Aborts the whole test case with the error text if the database cannot be opened, so no
        // test runs against a null db.
        QVERIFY2(m_test.openProgramDatabase(&error, QStringLiteral("pw")), qPrintable(error));
        db = &m_test.db();
        m_host = std::make_unique<ChildWindowHost>(QSize(1100, 800));
    }

    void init()
    {
        // A new ScriptedPrompts per test, so no queued answer or shown text carries over from the
        // previous test.
        ScriptedPrompts::install();
        session().CurrentActionAllowed = true;
        // Every test starts from empty records, vehicle and driver tables, so the grids' row
        // counts and sums see only what that test inserted.
        for (const char *table : {"Veh_MainTainRecord", "Veh_InsureRecord", "Info_Vehicle", "Info_Driver"})
            db->execute(QStringLiteral("delete from %1").arg(QLatin1String(table)));
    }

    void cleanup()
    {
        // Closing every sub-window after each test makes the next test's OpenChildWindow open a
        // new window.
        m_host->area()->closeAllSubWindows();
        ChildWindowHost::settle();
    }

    // A range whose ends fall on records' days takes the whole of both days, a record late
    // on the last day included; the day before and the day after stay out.
    void totalsOverARange_data()
    {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QStringList>("totals");
        QTest::addColumn<QString>("sum");
        // February 2024 has 29 days: 浙C1 gets 150 (1 Feb, midnight) + 200 (29 Feb, 15:30) = 350
        // and 浙C2 gets 40, for 390; the 1000 at 23:59 on 31 Jan and the 7 on 1 Mar fall outside.
        QTest::newRow("February of a leap year") << QDate(2024, 2, 1) << QDate(2024, 2, 29)
                                                 << QStringList{"浙C1:350.00", "浙C2:40.00"} << "390.00";
        // Only 浙C1's record at 15:30 on the 29th falls in that day.
        QTest::newRow("one day") << QDate(2024, 2, 29) << QDate(2024, 2, 29) << QStringList{"浙C1:200.00"} << "200.00";
        // The record at 23:59 on 31 January is inside a range that ends that day; the one at
        // midnight on 1 February is not.
        QTest::newRow("the day before the first") << QDate(2024, 1, 31) << QDate(2024, 1, 31)
                                                  << QStringList{"浙C1:1000.00"} << "1000.00";
        // A start after the end gives no totals, and the all-records footer shows 0.00.
        QTest::newRow("end before start") << QDate(2024, 2, 29) << QDate(2024, 2, 1) << QStringList{} << "0.00";
    }

    void totalsOverARange()
    {
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QStringList, totals);
        QFETCH(QString, sum);
        // Five records: 1000 + 150 + 40 + 200 + 7 = 1397, the footer sum before any count is made.
        addRepair("浙C1", at(2024, 1, 31, 23, 59), 1000);
        addRepair("浙C1", at(2024, 2, 1), 150);
        addRepair("浙C2", at(2024, 2, 15, 9, 30), 40);
        addRepair("浙C1", at(2024, 2, 29, 15, 30), 200);
        addRepair("浙C2", at(2024, 3, 1), 7);
        auto *w = OpenChildWindow<TFm_wxtj>();
        QVERIFY(w);
        // Opened, every record counts.
        QCOMPARE(w->allGrid()->rowCount(), 5);
        QCOMPARE(w->allGrid()->footerText(w->allGrid()->columnIndex("MaintainCharge")), QStringLiteral("1397.00"));

        count(w, from, to);
        QStringList shown;
        // Plates and charges are read from the same grid and joined as "plate:charge", e.g.
        // "浙C1:350.00", so the comparison checks both the pairing and the row order.
        const QStringList plates = columnTexts(w->totalsGrid(), "vehiclecode");
        const QStringList charges = columnTexts(w->totalsGrid(), "charge");
        for (int i = 0; i < plates.size(); ++i)
            shown << plates[i] + u':' + charges[i];
        QCOMPARE(shown, totals);
        DataGrid *all = w->allGrid();
        // The footer labels its first visible column 合计 and shows the range's sum under the charge
        // column.
        QCOMPARE(all->footerText(all->visibleColumns().first()), QStringLiteral("合计"));
        QCOMPARE(all->footerText(all->columnIndex("MaintainCharge")), sum);
        // The selected vehicle's records are those of the range.
        if (!totals.isEmpty()) {
            double detail = 0;
            for (const QString &c : columnTexts(w->detailGrid(), "MaintainCharge"))
                detail += c.toDouble();
            QCOMPARE(detail, charges.first().toDouble());
        } else {
            // An empty range also empties the all-records grid, so counting filters that grid as
            // well as the totals.
            QCOMPARE(all->rowCount(), 0);
            QCOMPARE(w->detailGrid()->rowCount(), 0);
        }
    }

    // Insurance records show their vehicle's driver; a plate without a vehicle counts in the
    // totals but is missing from the list of all records.
    void insuranceRecordsShowTheDriver()
    {
        // The DriverID generated for the driver is read back and set on 浙D1's vehicle; 浙D9 gets no
        // Info_Vehicle row at all.
        db->execute("insert into Info_Driver (DriverNO, DriverName, EmpState) values ('D1', '钱师傅', 0)");
        const QVariant driver = db->scalar("select DriverID from Info_Driver where DriverNO = 'D1'");
        db->execute("insert into Info_Vehicle (VehicleCode, DriverID) values ('浙D1', :d)", {{"d", driver}});
        for (const QString &plate : {QStringLiteral("浙D1"), QStringLiteral("浙D9")})
            db->execute("insert into Veh_InsureRecord (VehicleCode, InsureCharge, BeginDate) values (:p, 500, :b)",
                        {{"p", plate}, {"b", at(2024, 5, 1)}});
        auto *w = OpenChildWindow<TFm_tbtj>();
        count(w, QDate(2024, 5, 1), QDate(2024, 5, 31));
        // Both plates have 500 in May, so both appear in the totals.
        QCOMPARE(columnTexts(w->totalsGrid(), "vehiclecode"), (QStringList{"浙D1", "浙D9"}));
        // The list of all records is reached through the vehicle, so only 浙D1 appears, with its
        // driver's name.
        QCOMPARE(columnTexts(w->allGrid(), "VehicleCode"), QStringList{"浙D1"});
        QCOMPARE(columnTexts(w->allGrid(), "drivername"), QStringList{"钱师傅"});
        QCOMPARE(w->allGrid()->titleText(w->allGrid()->columnIndex("BeginDate")), QStringLiteral("投保日期"));
    }

    // The chart shows the totals grid: the ten largest vehicles by name, the others summed.
    void chartShowsTheTotals()
    {
        // Thirteen plates 浙E01 to 浙E13, zero-padded to two digits, each charged i × 10.5 on 1 to
        // 13 April, e.g. 浙E03 gets 31.5.
        for (int i = 1; i <= 13; ++i)
            addRepair(QStringLiteral("浙E%1").arg(i, 2, 10, QChar(u'0')), at(2024, 4, i), i * 10.5);
        // The extra 0.25 makes 浙E13 the largest, at 136.5 + 0.25 = 136.75.
        addRepair("浙E13", at(2024, 4, 20), 0.25);
        auto *w = OpenChildWindow<TFm_wxtj>();
        count(w, QDate(2024, 4, 1), QDate(2024, 4, 30));
        const QList<VehicleTotalBar> &bars = w->bars();
        // One bar for each of ChartVehicles vehicles, plus a last bar named 其他.
        QCOMPARE(bars.size(), TFormVehicleStatistics::ChartVehicles + 1);
        QCOMPARE(bars.last().label, QStringLiteral("其他"));
        // Plate to charge, as the totals grid shows them, for checking each named bar and the
        // overall sum.
        QHash<QString, double> grid;
        double gridSum = 0;
        const QStringList plates = columnTexts(w->totalsGrid(), "vehiclecode");
        const QStringList charges = columnTexts(w->totalsGrid(), "charge");
        for (int i = 0; i < plates.size(); ++i) {
            grid.insert(plates[i], charges[i].toDouble());
            gridSum += charges[i].toDouble();
        }
        // Thirteen distinct plates: 浙E13's two records are totalled into one row.
        QCOMPARE(grid.size(), 13);
        double chartSum = 0;
        for (const VehicleTotalBar &bar : bars) {
            chartSum += bar.values.first();
            if (bar.label != QStringLiteral("其他"))
                QCOMPARE(bar.values.first(), grid.value(bar.label));
        }
        QCOMPARE(bars.first().label, QStringLiteral("浙E13"));
        // The three smallest, 浙E01 to 浙E03, fall outside the ten named bars, so 其他 holds 10.5 + 21
        // + 31.5 = 63.
        QCOMPARE(bars.last().values.first(), 10.5 + 21.0 + 31.5);
        // The sums are compared with a tolerance, since they add doubles in different orders.
        QVERIFY(qAbs(chartSum - gridSum) < 1e-9);
    }

    void chartBarsKeepOrderAndSumTheRest()
    {
        // A and C tie at 5 on their first value, and D is the smallest.
        const QList<VehicleTotalBar> totals{{"A", {5, 1}}, {"B", {9, 2}}, {"C", {5, 3}}, {"D", {1, 4}}};
        // With two bars kept, B (9) and then A come first, A ahead of C because it comes first in
        // the input; C and D are summed position by position into 其他: {5 + 1, 3 + 4} = {6, 7}.
        QCOMPARE(chartBars(totals, 2), (QList<VehicleTotalBar>{{"B", {9, 2}}, {"A", {5, 1}}, {"其他", {6, 7}}}));
        // When every total fits within the limit, no 其他 bar is added: four totals give four bars.
        QCOMPARE(chartBars(totals, 4).size(), 4);
        // No totals give no bars, not even an empty 其他.
        QCOMPARE(chartBars({}, 10), QList<VehicleTotalBar>{});
    }
};

FREIGHT_TEST_MAIN(VehicleStatisticsTest)
#include "test_vehicle_statistics.moc"
