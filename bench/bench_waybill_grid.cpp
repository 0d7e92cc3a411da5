// Opens a waybill-shaped table of N rows in a DataSet and a DataGrid on SQLite and times
// the first screen, the move to the last row and a locate, against the sqlite3 shell
// reading the same statement to /dev/null in the same run.
#include "data_grid.h"
#include "dataset.h"
#include "waybill_generator.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTextStream>
#include <cstdio>
#include <sys/resource.h>

namespace {

const QString kTable = QStringLiteral("bench_SubmitBill");
const QString kStatement = QStringLiteral("select * from bench_SubmitBill order by BillCode");

long peakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

double shellSeconds(const QString &file)
{
    QProcess shell;
    shell.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    shell.start(QStringLiteral("sqlite3"), {file, kStatement});
    shell.waitForFinished(-1);
    if (shell.exitCode() != 0)
        qFatal("sqlite3 failed: %s", shell.readAllStandardError().constData());
    return t.nsecsElapsed() / 1e9;
}

template <typename F> double seconds(F &&work)
{
    QElapsedTimer t;
    t.start();
    work();
    return t.nsecsElapsed() / 1e9;
}

void prepare(const QString &file, qint64 rows)
{
    Database db;
    ConnectionSettings s;
    s.file = file;
    db.open(s);
    if (db.tableExists(kTable) && db.scalar("select count(*) from " + kTable).toLongLong() == rows)
        return;
    std::printf("generating %lld rows ...\n", static_cast<long long>(rows));
    std::fflush(stdout);
    const double took = WaybillGenerator::fill(db, kTable, rows);
    std::printf("generated in %.1f s (%.1f MB)\n", took, QFileInfo(file).size() / 1e6);
}

void verdict(const char *what, double value, double limit, const char *unit)
{
    std::printf("%-34s %10.3f %-4s target < %-10.3f %s\n", what, value, unit, limit, value < limit ? "met" : "MISSED");
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({"rows", "Number of waybill rows.", "n", "100000"});
    parser.addOption({"file", "SQLite file to use (kept between runs).", "path"});
    parser.addHelpOption();
    parser.process(app);
    const qint64 rows = parser.value("rows").toLongLong();
    const QString file = parser.isSet("file") ? parser.value("file")
                                              : QDir::tempPath() + QStringLiteral("/freight-bench-%1.db").arg(rows);
    prepare(file, rows);

    shellSeconds(file); // warm the page cache for both readers alike
    const double shell = shellSeconds(file);

    const long baseline = peakKilobytes();
    Database db;
    ConnectionSettings s;
    s.file = file;
    db.open(s);
    DataSet ds(&db);
    ds.setSql(kStatement);
    DataGrid grid;
    grid.resize(1280, 800);
    const double firstScreen = seconds([&] {
        ds.open();
        grid.setDataSet(&ds);
        grid.show();
        grid.grab();
    });
    const double toLast = seconds([&] {
        ds.last();
        QCoreApplication::processEvents();
        grid.grab();
    });
    const QString wanted = QStringLiteral("TY%1").arg(rows / 2, 8, 10, QChar(u'0'));
    bool found = false;
    const double locate = seconds([&] {
        found = ds.locate("BillCode", wanted);
        grid.grab();
    });
    const long peak = peakKilobytes();
    const double bytesPerRow = (peak - baseline) * 1024.0 / double(rows);

    std::printf("\nrows %lld, statement: %s\n", static_cast<long long>(rows), qPrintable(kStatement));
    std::printf("%-34s %10.3f s\n", "sqlite3 shell, full read", shell);
    verdict("open + first screen in the grid", firstScreen, shell / 10, "s");
    verdict("move to the last row", toLast, shell * 2, "s");
    std::printf("%-34s %10.3f s   (%s)\n", "locate the middle row by BillCode", locate, found ? "found" : "NOT FOUND");
    verdict("peak memory per row", bytesPerRow, 2048, "B");
    std::printf("records %lld, current %s\n", static_cast<long long>(ds.recordCount()), qPrintable(ds.value("BillCode").toString()));
    return found ? 0 : 1;
}
