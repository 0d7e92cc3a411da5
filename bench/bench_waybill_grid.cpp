// Opens a waybill-shaped table of N rows in a DataSet shown by a DataGrid, on SQLite and
// on PostgreSQL, and times the first screen, the move to the last row and a locate
// against the floors measured in the same run: the database's C library reading every
// column of the same statement, and its shell. Each database's list is measured in a
// child process of its own, so that its peak memory is its own.
#include "data_grid.h"
#include "dataset.h"
#include "bench_table.h"
#include "native_readers.h"
#include "waybill_generator.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <cstdio>

namespace {

using namespace BenchTable;

struct ListFigures
{
    double firstScreen = 0;
    double toLast = 0;
    double locate = 0;
    double bytesPerRow = 0;
    bool found = false;
};

// The child process: the list as a window shows it.
int measureList(const QString &kind, const QString &file, qint64 rows)
{
    Database db;
    db.open(settingsFor(kind, file));
    DataSet ds(&db);
    ds.setSql(Statement);
    DataGrid grid;
    grid.resize(1280, 800);
    ListFigures f;
    f.firstScreen = seconds([&] {
        ds.open();
        grid.setDataSet(&ds);
        grid.show();
        grid.grab();
    });
    // What the window holds with its first screen (fonts, libraries) is no cost per row.
    const long baseline = peakKilobytes();
    f.toLast = seconds([&] {
        ds.last();
        QCoreApplication::processEvents();
        grid.grab();
    });
    const QString wanted = QStringLiteral("TY%1").arg(rows / 2, 8, 10, QChar(u'0'));
    f.locate = seconds([&] {
        f.found = ds.locate("BillCode", wanted);
        grid.grab();
    });
    f.bytesPerRow = (peakKilobytes() - baseline) * 1024.0 / double(rows);
    std::printf("RESULT %f %f %f %f %d %lld\n", f.firstScreen, f.toLast, f.locate, f.bytesPerRow, int(f.found),
                static_cast<long long>(ds.recordCount()));
    return f.found ? 0 : 1;
}

ListFigures runChild(const QString &kind, const QString &file, qint64 rows)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {"--rows", QString::number(rows), "--file", file, "--child", kind});
    child.waitForFinished(-1);
    const QList<QByteArray> words = child.readAllStandardOutput().trimmed().split('\n').last().split(' ');
    if (words.size() < 7 || words[0] != "RESULT" || words[6].toLongLong() != rows)
        qFatal("the %s list did not report its figures", qPrintable(kind));
    return {words[1].toDouble(), words[2].toDouble(), words[3].toDouble(), words[4].toDouble(), words[5] == "1"};
}

struct Table
{
    QString title;
    QStringList lines;

    void floor(const QString &what, double value)
    {
        lines << QStringLiteral("| %1 | %2 s | | |").arg(what).arg(value, 0, 'f', 3);
    }
    // Prints the value against its limit and, when it is over, by how much.
    void target(const QString &what, double value, double limit, const QString &unit, const QString &rule)
    {
        const QString verdict = value <= limit ? QStringLiteral("met")
                                               : QStringLiteral("MISSED by %1×").arg(value / limit, 0, 'f', 2);
        const int decimals = unit == u"B" ? 0 : 3;
        lines << QStringLiteral("| %1 | %2 %3 | ≤ %4 %3 (%5) | %6 |")
                     .arg(what).arg(value, 0, 'f', decimals).arg(unit).arg(limit, 0, 'f', decimals).arg(rule, verdict);
    }
    void print() const
    {
        std::printf("\n%s\n\n| measure | value | target | verdict |\n|---|---|---|---|\n", qPrintable(title));
        for (const QString &l : lines)
            std::printf("%s\n", qPrintable(l));
    }
};

void addListFigures(Table &t, const ListFigures &f, double loop, double fileBytesPerRow)
{
    t.target("open + first screen in the grid", f.firstScreen, loop * 0.1, "s", "0.1 × C loop");
    t.target("move to the last row", f.toLast, loop * 1.2, "s", "1.2 × C loop");
    t.lines << QStringLiteral("| locate the middle row by BillCode | %1 s | | %2 |")
                   .arg(f.locate, 0, 'f', 3).arg(f.found ? "found" : "NOT FOUND");
    t.target("peak memory per row", f.bytesPerRow, fileBytesPerRow, "B", "SQLite file per row");
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const Run run = parseRun(app, QStringLiteral("100000"), QStringLiteral("the list"));
    const qint64 rows = run.rows;
    const QString &file = run.file;
    if (!run.child.isEmpty())
        return measureList(run.child, file, rows);

    const bool postgres = !qEnvironmentVariableIsEmpty("TEST_PG_HOST");
    prepareSqlite(file, rows);
    if (postgres)
        preparePostgres(file, rows);
    const double fileBytesPerRow = double(QFileInfo(file).size()) / double(rows);

    qint64 read = 0;
    NativeReaders::sqliteLoop(file, Statement, &read); // warms the page cache for every reader alike
    Table sqlite{QStringLiteral("SQLite, %L1 rows, \"%2\" (file: %3 B per row)").arg(rows).arg(Statement).arg(fileBytesPerRow, 0, 'f', 0)};
    const double sqliteLoop = NativeReaders::sqliteLoop(file, Statement, &read);
    sqlite.floor("sqlite3 C loop, full read", sqliteLoop);
    sqlite.floor("sqlite3 shell to /dev/null", NativeReaders::sqliteShell(file, Statement));
    addListFigures(sqlite, runChild("sqlite", file, rows), sqliteLoop, fileBytesPerRow);
    sqlite.print();

    if (postgres) {
        const NativeReaders::PgTarget pg = pgTarget();
        NativeReaders::pgSingleRowLoop(pg, Statement, &read);
        Table table{QStringLiteral("PostgreSQL, %L1 rows, same statement").arg(rows)};
        const double whole = NativeReaders::pgWholeResultLoop(pg, Statement, &read);
        const double single = NativeReaders::pgSingleRowLoop(pg, Statement, &read);
        table.floor("libpq C loop, whole result", whole);
        table.floor("libpq C loop, single-row mode", single);
        table.floor("psql to /dev/null", NativeReaders::psql(pg, Statement));
        addListFigures(table, runChild("postgresql", file, rows), qMin(whole, single), fileBytesPerRow);
        table.print();
    }
    return 0;
}
