// The repair statistics over a fleet: N vehicles with 20 repairs each in one month, from
// pressing 统计 to the totals, the chart and the record lists drawn. The window must stay
// responsive with 2,000 vehicles: the chart names the top ten and sums the rest.
#include "bench_table.h"
#include "data_grid.h"
#include "schema.h"
#include "session.h"
#include "vehicle_statistics_windows.h"

#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <cstdio>

namespace {

using namespace BenchTable;

// Every vehicle gets this many repairs, one a day from First, so day offsets run 0 to 19 and all
// of them fall inside First's month; with 2,000 vehicles the repair table holds 40,000 rows.
constexpr int RepairsPerVehicle = 20;
const QDate First(2026, 11, 1);

// Inserts all vehicles and their repairs in one transaction that is committed only after the last
// row. Plates are zero-padded to five digits, so vehicle 42 becomes 浙A00042. Each charge is 100 +
// (v × 7 + r) mod 900, which stays within 100 to 999; for example, v = 1 and r = 2 give 109.
void fill(Database &db, qint64 vehicles)
{
    TransactionScope transaction(db);
    for (qint64 v = 0; v < vehicles; ++v) {
        const QString plate = QStringLiteral("浙A%1").arg(v, 5, 10, QLatin1Char('0'));
        db.execute("insert into Info_Vehicle (VehicleCode) values (:p)", {{"p", plate}});
        for (int r = 0; r < RepairsPerVehicle; ++r)
            db.execute("insert into Veh_MainTainRecord (VehicleCode, MaintainDate, MaintainOrgan, MaintainCharge, AffirmOK) "
                       "values (:p, :d, '城东汽修厂', :c, 0)",
                       {{"p", plate}, {"d", QDateTime(First.addDays(r), QTime())}, {"c", 100.0 + (v * 7 + r) % 900}});
    }
    transaction.commit();
}

// Each phase is timed through a grab, so that painting is included. The window is built only after
// the tables are registered, the shared database is set and the session fields are filled.
void measure(const QString &kind, Database &db, qint64 vehicles)
{
    Schema::registerTables(db);
    Database::setShared(&db);
    session().CurrentOperatorName = QStringLiteral("bench");
    session().CurrentActionAllowed = true;
    TFm_wxtj window;
    window.resize(980, 700);
    const double opened = seconds([&] {
        window.show();
        // grab renders the window into a pixmap, which makes the offscreen platform paint it
        // inside the timed block.
        window.grab();
    });
    window.fromEdit()->setDate(First);
    // The range runs from First to the last day of its month, one month on less a day, so it
    // covers all twenty repair days.
    window.toEdit()->setDate(First.addMonths(1).addDays(-1));
    const double counted = seconds([&] {
        window.count();
        window.grab();
    });
    // Each vehicle is expected to give one totals row, and the check below makes any other count
    // fatal.
    const qint64 rows = window.totalsGrid()->rowCount();
    std::printf("\n%s, %lld vehicles × %d repairs\n\n| measure | value |\n|---|---|\n", qPrintable(kind),
                static_cast<long long>(vehicles), RepairsPerVehicle);
    std::printf("| window opened, first screen | %.3f s |\n| 统计 to totals, chart and lists drawn | %.3f s |\n", opened,
                counted);
    std::printf("| totals rows | %lld |\n| chart bars | %lld |\n| peak memory | %ld KB |\n", static_cast<long long>(rows),
                static_cast<long long>(window.bars().size()), peakKilobytes());
    std::fflush(stdout);
    // The figures are printed and flushed before this check, so a failing run still shows what it
    // measured.
    if (rows != vehicles)
        qFatal("the totals list %lld vehicles, not %lld", static_cast<long long>(rows), static_cast<long long>(vehicles));
}

} // namespace

int main(int argc, char **argv)
{
    // Defaults to the offscreen platform unless the caller has chosen one, so the benchmark can
    // run without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const Run run = parseRun(app, QStringLiteral("2000"), QStringLiteral("the repair statistics"));
    // The row count is part of the file name; the file is removed before the run so every run
    // starts from an empty file, and removed again afterwards.
    const QString file = QDir::tempPath() + QStringLiteral("/freight-bench-vehicles-%1.db").arg(run.rows);
    QFile::remove(file);
    {
        Database db;
        db.open(settingsFor(QStringLiteral("sqlite"), file));
        Schema::create(db, {QStringLiteral("bench")});
        fill(db, run.rows);
        measure(QStringLiteral("SQLite"), db, run.rows);
    }
    QFile::remove(file);
    return 0;
}
