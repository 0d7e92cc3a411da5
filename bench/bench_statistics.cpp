// The statistics queries on an office's ten years: 1,000,000 waybills, 100,000 shipments,
// 300,000 ledger rows and 200,000 account entries. Each query is run as its window runs it
// (statement, bound values, every row read into a data set) and as the same statement with
// the values written in, in the sqlite3 shell to /dev/null: the program may take 1.5 times
// the shell. A month's range must take at most 5% of the whole ten years: the date index
// serves it. Further queries join by adding a line to queryWindowFunctions() or to
// StatisticsBench::settlementFunctions().
#include "../queries/statistics_queries.h"
#include "../queries/statistics_windows.h"
#include "bench_table.h"
#include "data_grid.h"
#include "dataset.h"
#include "native_readers.h"
#include "row_codec.h"
#include "schema.h"
#include "scripted_prompts.h"
#include "session.h"
#include "statistics_bench.h"
#include "waybill_generator.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QDir>
#include <QRegularExpression>
#include <cstdio>
#include <functional>

namespace {

using namespace BenchTable;
using StatisticsBench::Function;

// The whole range covers ten calendar years, and the month lies inside it. ShareFloor is in
// seconds: a whole-range program time under 10 ms leaves the month's share reported but not
// judged.
const QDate First(2017, 1, 1);
const QDate Last(2026, 12, 31);
const QDate MonthFirst(2022, 6, 1);
const QDate MonthLast(2022, 6, 30);
const double ShareFloor = 0.010;

// Each entry pairs a name with a builder that takes the dialect and a from/to date. A trailing
// false marks it unranged: main runs it once with First and Last, and it reads only the later
// date. So 日明细 asks for 2026-12-31, and 月度对比 asks for the year 2026.
QList<Function> queryWindowFunctions()
{
    using namespace StatisticsQueries;
    return {
        {QStringLiteral("运单查询"), [](const SqlDialect &d, const QDate &f, const QDate &t) { return waybills(d, {f, t}); }},
        {QStringLiteral("运费统计"), freightByDay},
        {QStringLiteral("运费统计 日明细"), [](const SqlDialect &d, const QDate &, const QDate &t) { return freightOfDay(d, t); }, false},
        {QStringLiteral("毛利润统计"), profitByDay},
        {QStringLiteral("毛利润统计 日明细"), [](const SqlDialect &d, const QDate &, const QDate &t) { return profitOfDay(d, t); }, false},
        {QStringLiteral("月度对比 按运费"), [](const SqlDialect &d, const QDate &, const QDate &t) { return monthly(d, t.year(), false); }, false},
        {QStringLiteral("月度对比 按数量"), [](const SqlDialect &d, const QDate &, const QDate &t) { return monthly(d, t.year(), true); }, false},
        {QStringLiteral("专线统计"), [](const SqlDialect &d, const QDate &f, const QDate &t) { return lineWaybills(d, f, t, {}); }},
        {QStringLiteral("专线统计 A线"),
         [](const SqlDialect &d, const QDate &f, const QDate &t) { return lineWaybills(d, f, t, QStringLiteral("A线")); }},
    };
}

// The statement as the shell gets it: each bound value written as the program binds it.
QString withValuesWritten(const StatisticsQuery &q)
{
    // A placeholder is a colon followed by an identifier, the same shape the bound parameter names
    // take in StatisticsQuery::params.
    static const QRegularExpression name(QStringLiteral(":([A-Za-z_][A-Za-z0-9_]*)"));
    QString out;
    qsizetype at = 0;
    // The text between placeholders is copied as it stands, and each placeholder is replaced by
    // its value. Text after the last match is appended on return.
    for (const QRegularExpressionMatch &m : name.globalMatch(q.sql)) {
        out += q.sql.mid(at, m.capturedStart() - at);
        at = m.capturedEnd();
        const QVariant v = q.params.value(m.captured(1));
        // Numbers go in bare. A QDate converts to a midnight QDateTime, so both dates are written
        // quoted through the program's own date text. Anything else is quoted, with inner quotes
        // doubled: O'Neil becomes 'O''Neil'.
        switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::Double: out += v.toString(); break;
        case QMetaType::QDate:
        case QMetaType::QDateTime: out += u'\'' + RowCodec::dateTimeText(v.toDateTime()) + u'\''; break;
        default: out += u'\'' + v.toString().replace(u'\'', QStringLiteral("''")) + u'\'';
        }
    }
    return out + q.sql.mid(at);
}

// Calls measure at least once, even when runs is below 2, and keeps the smallest result, so one
// slow run does not count.
double best(int runs, const std::function<double()> &measure)
{
    double fastest = measure();
    for (int i = 1; i < runs; ++i)
        fastest = qMin(fastest, measure());
    return fastest;
}

struct Timing
{
    double program = 0;
    double shell = 0;
    qint64 rows = 0;
};

// Each of the three program runs closes the data set and sets statement and parameters again.
// Every run therefore pays the full open and read of all rows, not a reuse of what the previous
// run fetched.
Timing measure(Database &db, const QString &file, const StatisticsQuery &q)
{
    Timing t;
    DataSet data(&db);
    data.setReadOnly(true);
    t.program = best(3, [&] {
        return seconds([&] {
            data.close();
            data.setSql(q.sql);
            for (auto it = q.params.begin(); it != q.params.end(); ++it)
                data.setParam(it.key(), it.value());
            data.open();
            data.fetchAll();
        });
    });
    // The row count comes from the data set after the last run, with every row fetched.
    t.rows = data.rowCount();
    const QString bare = withValuesWritten(q);
    // The shell gets the literal statement against the same file, also best of three, so both
    // sides meet a warmed cache alike.
    t.shell = best(3, [&] { return NativeReaders::sqliteShell(file, bare); });
    return t;
}

// Reuses the file when its schema exists and it holds exactly the asked number of waybills. Any
// other count rebuilds it from nothing.
void prepare(const QString &file, qint64 waybills)
{
    Database db;
    db.open(settingsFor(QStringLiteral("sqlite"), file));
    if (Schema::isInitialised(db) && db.scalar("select count(*) from Work_SubmitBill").toLongLong() == waybills)
        return;
    // The connection is closed first so that the file it holds can be removed.
    db.close();
    QFile::remove(file);
    db.open(settingsFor(QStringLiteral("sqlite"), file));
    Schema::create(db, {QStringLiteral("bench")});
    WaybillGenerator::ProgramVolumes volumes;
    volumes.waybills = waybills;
    // The other volumes follow the waybills by fixed ratios: 1,000,000 waybills give 100,000
    // shipments, 300,000 ledger rows and 200,000 account entries.
    volumes.shipments = waybills / 10;
    volumes.ledgerRows = waybills * 3 / 10;
    volumes.accountEntries = waybills / 5;
    const double took = WaybillGenerator::fillProgram(db, volumes);
    // Gathers SQLite's planner statistics on the fresh tables before anything is timed.
    db.execute("analyze");
    std::printf("generated %lld waybills, %lld shipments, %lld ledger rows, %lld account entries in %.1f s\n",
                static_cast<long long>(volumes.waybills), static_cast<long long>(volumes.shipments),
                static_cast<long long>(volumes.ledgerRows), static_cast<long long>(volumes.accountEntries), took);
}

// ---- the windows end to end ----------------------------------------------------------------

// A statistics window with its conditions set, and the statements one press runs.
struct WindowCase
{
    QString name;
    QString range;
    // Creates a new window with its conditions set. The caller owns the result.
    std::function<TStatisticsWindow *()> open;
    // The statements the shell runs for comparison, whose times are summed against one press.
    QList<StatisticsQuery> statements;
};

QList<WindowCase> windowCases(const SqlDialect &d)
{
    using namespace StatisticsQueries;
    QList<WindowCase> cases;
    // Generic, so that it serves each window type that has fromEdit and toEdit, and it hands back
    // the same typed pointer.
    const auto ranged = [](auto *w, const QDate &from, const QDate &to) {
        w->fromEdit()->setDate(from);
        w->toEdit()->setDate(to);
        return w;
    };
    struct Range
    {
        QString name;
        QDate from, to;
    };
    // The three ranged windows are each measured over the ten years and over the one month.
    for (const Range &r : {Range{QStringLiteral("ten years"), First, Last}, Range{QStringLiteral("one month"), MonthFirst, MonthLast}}) {
        const QString &range = r.name;
        const QDate from = r.from, to = r.to;
        // The day list opens on its first day, whose waybills or shipments are read too.
        cases.append({QStringLiteral("运费统计"), range, [=] { return ranged(new Tfmyftj, from, to); },
                      {freightByDay(d, from, to), freightOfDay(d, from)}});
        cases.append({QStringLiteral("毛利润统计"), range, [=] { return ranged(new Tfmmlrtj, from, to); },
                      {profitByDay(d, from, to), profitOfDay(d, from)}});
        cases.append({QStringLiteral("专线统计"), range, [=] { return ranged(new TFm_linequery, from, to); },
                      {lineWaybills(d, from, to, {})}});
    }
    // The monthly comparison takes a year rather than a range. It is set to the sample month's
    // year, 2022, and compared with that year's statement by freight.
    cases.append({QStringLiteral("运单按月对比分析"), QStringLiteral("one year"), [] {
                      auto *w = new Tfmydaydbfx;
                      w->yearEdit()->setValue(MonthFirst.year());
                      return w;
                  },
                  {monthly(d, MonthFirst.year(), false)}});
    return cases;
}

// From the press of the window's button to its grid, totals and chart drawn.
double press(TStatisticsWindow *w)
{
    // Processing events lets work the click queued finish. Grabbing forces the window to paint, so
    // the time covers drawing as well as the query.
    return seconds([&] {
        w->runButton()->click();
        QCoreApplication::processEvents();
        w->grab();
    });
}

bool measureWindows(Database &db, const QString &file)
{
    std::printf("\nThe windows end to end: the press of 统计/查询 to the grid, totals and chart drawn, best of two, "
                "against the shell running the same statements (best of three each)\n\n"
                "| window | range | rows | press | shell | press / shell (≤ 1.5) |\n|---|---|---|---|---|---|\n");
    bool met = true;
    for (const WindowCase &c : windowCases(db.dialect())) {
        // The window is shown and grabbed before timing, so its first layout and paint fall
        // outside the press.
        std::unique_ptr<TStatisticsWindow> w(c.open());
        w->resize(1280, 800);
        w->show();
        w->grab();
        // Best of two presses on the same window.
        const double took = qMin(press(w.get()), press(w.get()));
        double shell = 0;
        // For 运费统计 the shell time is the day totals plus the first day's detail: the two
        // statements one press runs.
        for (const StatisticsQuery &q : c.statements) {
            const QString bare = withValuesWritten(q);
            shell += best(3, [&] { return NativeReaders::sqliteShell(file, bare); });
        }
        // The 1e-6 floor keeps a near-zero shell time from dividing by zero.
        const double ratio = took / qMax(shell, 1e-6);
        met = met && ratio <= 1.5;
        std::printf("| %s | %s | %d | %.3f s | %.3f s | %.2f %s |\n", qPrintable(c.name), qPrintable(c.range),
                    w->mainGrid()->rowCount(), took, shell, ratio, ratio <= 1.5 ? "met" : "MISSED");
        std::fflush(stdout);
    }
    return met;
}

} // namespace

int main(int argc, char **argv)
{
    // Falls back to the offscreen platform unless one is set, so windows can be created and
    // grabbed without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const Run run = parseRun(app, QStringLiteral("1000000"), QStringLiteral("the statistics queries"));
    // The file's name carries the waybill count, so runs with different sizes keep separate files
    // in the temp directory.
    const QString file = QDir::tempPath() + QStringLiteral("/freight-bench-statistics-%1.db").arg(run.rows);
    prepare(file, run.rows);
    Database db;
    db.open(settingsFor(QStringLiteral("sqlite"), file));
    Schema::registerTables(db);

    std::printf("\nSQLite, %lld waybills over %d–%d; best of three runs each\n\n", static_cast<long long>(run.rows),
                First.year(), Last.year());
    std::printf("| function | range | rows | program | sqlite3 shell | program / shell (≤ 1.5) | month / whole (≤ 5%%) |\n"
                "|---|---|---|---|---|---|---|\n");
    bool met = true;
    const auto row = [&](const QString &name, const QString &range, const Timing &t, const QString &share) {
        const double ratio = t.program / qMax(t.shell, 1e-6);
        met = met && ratio <= 1.5;
        std::printf("| %s | %s | %lld | %.3f s | %.3f s | %.2f %s | %s |\n", qPrintable(name), qPrintable(range),
                    static_cast<long long>(t.rows), t.program, t.shell, ratio, ratio <= 1.5 ? "met" : "MISSED",
                    qPrintable(share));
        std::fflush(stdout);
    };
    // The query-window functions run first, then the settlement ones, all over the same
    // connection.
    for (const Function &f : queryWindowFunctions() + StatisticsBench::settlementFunctions()) {
        const Timing whole = measure(db, file, f.query(db.dialect(), First, Last));
        if (!f.ranged) {
            row(f.name, QStringLiteral("fixed"), whole, {});
            continue;
        }
        const Timing month = measure(db, file, f.query(db.dialect(), MonthFirst, MonthLast));
        // The share is the month's program time over the whole range's. For example, 0.040 s
        // against 1.000 s gives 4.0%, which meets the 5% target.
        const double share = month.program / qMax(whole.program, 1e-6);
        // One party's rows found through its own index take a few milliseconds over any range:
        // the share then compares a statement's fixed costs.
        const bool judged = whole.program >= ShareFloor;
        // A function under the floor can still fail on its program/shell ratio in row, but not on
        // its share.
        met = met && (!judged || share <= 0.05);
        row(f.name, QStringLiteral("ten years"), whole, {});
        row(f.name, QStringLiteral("one month"), month,
            QStringLiteral("%1% %2").arg(share * 100, 0, 'f', 1).arg(!judged ? QStringLiteral("(whole < 10 ms)")
                                                                    : share <= 0.05 ? QStringLiteral("met")
                                                                                    : QStringLiteral("MISSED")));
    }
    // Makes this connection the shared one before any window is created.
    Database::setShared(&db);
    session().CurrentActionAllowed = true;
    ScriptedPrompts *prompts = ScriptedPrompts::install();
    // The window checks run even when a target was already missed, so every table row is printed.
    met = measureWindows(db, file) && met;
    // Any prompt recorded while the windows ran means a window showed a message, and the run stops
    // with its texts.
    if (!prompts->shown.isEmpty())
        qFatal("a window said: %s", qPrintable(prompts->texts().join(u'|')));
    std::printf("\n%s\n", met ? "all targets met" : "some targets missed");
    return 0;
}
