// The search window's conditions on the waybill-shaped table of N rows: a fragment of the
// bill code ("like") and a month of submission dates, put on the list's DataSet through the
// search window's own path (SearchFilter), the matches shown in a DataGrid and read to the
// end. Timed against the database's shell running the same statement with the same WHERE
// clause in the same run. Each database is measured in a child process of its own, so that
// its peak memory is its own. The table is bench_waybill_grid's: the SQLite file is made
// when it is missing and copied to PostgreSQL when the server lacks it.
#include "data_grid.h"
#include "dataset.h"
#include "bench_table.h"
#include "native_readers.h"
#include "search_filter.h"
#include "waybill_generator.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <algorithm>
#include <cstdio>

namespace {

using namespace BenchTable;

// The conditions as a clerk enters them: labels are the column names (the table has no description).
const QList<SearchTerm> kTerms = {{{}, "BillCode", "like", "0012"},
                                  {QStringLiteral("并且"), "SubmitDate", ">=", "2025-03-01"},
                                  {QStringLiteral("并且"), "SubmitDate", "<=", "2025-03-31"}};

struct SearchFigures
{
    double firstScreen = 0;
    double allMatches = 0;
    double bytesPerRow = 0;
    qint64 matches = 0;
};

QString quoted(QString text) { return u'\'' + text.replace(u'\'', QStringLiteral("''")) + u'\''; }

// The statement the list runs for the search, its bound values written in as literals
// for the shell.
QString shellStatement(Database &db, DataSet &list)
{
    QString refusal;
    const std::optional<SqlCondition> condition = SearchFilter(list).sqlCondition(kTerms, &refusal);
    if (!condition)
        qFatal("the search would not run in SQL: %s", qPrintable(refusal));
    const bool folded = db.kind() == SqlDialect::Kind::PostgreSQL;
    SqlParams params;
    QString where = condition->toSql(db.dialect(), [&](const QString &field) {
        return SqlCondition::Column{QStringLiteral("q.\"%1\"").arg(folded ? field.toLower() : field),
                                    list.fieldByName(field)->type()};
    }, params);
    QStringList names = params.keys();
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
    for (const QString &name : names) {
        const QVariant v = params.value(name);
        const QString literal = v.typeId() == QMetaType::QDateTime ? quoted(RowCodec::dateTimeText(v.toDateTime()))
                                : v.typeId() == QMetaType::QString ? quoted(v.toString())
                                                                   : v.toString();
        where.replace(u':' + name, literal);
    }
    return QStringLiteral("select * from (\n%1\n) q where %2").arg(Statement, where);
}

// The child process: the list as a window shows it, then the search.
int measureSearch(const QString &kind, const QString &file, qint64 rows)
{
    Database db;
    BenchTable::open(db, kind, file);
    DataSet list(&db);
    list.setSql(Statement);
    DataGrid grid;
    grid.resize(1280, 800);
    list.open();
    grid.setDataSet(&list);
    grid.show();
    grid.grab();
    const long baseline = peakKilobytes();
    SearchFilter search(list);
    SearchFigures f;
    f.firstScreen = seconds([&] {
        if (search.apply(kTerms))
            qFatal("the search was refused");
        grid.grab();
    });
    f.allMatches = f.firstScreen + seconds([&] {
        list.fetchAll();
        QCoreApplication::processEvents();
    });
    f.matches = list.recordCount();
    f.bytesPerRow = (peakKilobytes() - baseline) * 1024.0 / double(rows);
    std::printf("RESULT %f %f %f %lld\n", f.firstScreen, f.allMatches, f.bytesPerRow, static_cast<long long>(f.matches));
    return f.matches > 0 ? 0 : 1;
}

SearchFigures runChild(const QString &kind, const QString &file, qint64 rows)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {"--rows", QString::number(rows), "--file", file, "--child", kind});
    child.waitForFinished(-1);
    const QList<QByteArray> words = child.readAllStandardOutput().trimmed().split('\n').last().split(' ');
    if (words.size() < 5 || words[0] != "RESULT")
        qFatal("the %s search did not report its figures", qPrintable(kind));
    return {words[1].toDouble(), words[2].toDouble(), words[3].toDouble(), words[4].toLongLong()};
}

void printFigures(const QString &title, const QString &shell, double shellSeconds, const SearchFigures &f,
                  double fileBytesPerRow)
{
    const auto verdict = [](double value, double limit) {
        return value <= limit ? QStringLiteral("met") : QStringLiteral("MISSED by %1×").arg(value / limit, 0, 'f', 2);
    };
    const double limit = shellSeconds * 1.5;
    std::printf("\n%s\n\n| measure | value | target | verdict |\n|---|---|---|---|\n", qPrintable(title));
    std::printf("| %s, same WHERE clause, to /dev/null | %.3f s | | |\n", qPrintable(shell), shellSeconds);
    std::printf("| search applied, first screen of matches | %.3f s | | |\n", f.firstScreen);
    std::printf("| search applied, all %lld matches read | %.3f s | ≤ %.3f s (1.5 × shell) | %s |\n",
                static_cast<long long>(f.matches), f.allMatches, limit, qPrintable(verdict(f.allMatches, limit)));
    std::printf("| peak memory per row of the table | %.0f B | ≤ %.0f B (SQLite file per row) | %s |\n", f.bytesPerRow,
                fileBytesPerRow, qPrintable(verdict(f.bytesPerRow, fileBytesPerRow)));
    std::fflush(stdout);
}

QString statementFor(const QString &kind, const QString &file)
{
    Database db;
    BenchTable::open(db, kind, file);
    DataSet list(&db);
    list.setSql(Statement);
    list.open();
    return shellStatement(db, list);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const Run run = parseRun(app, QStringLiteral("1000000"), QStringLiteral("the search"));
    const qint64 rows = run.rows;
    const QString &file = run.file;
    if (!run.child.isEmpty())
        return measureSearch(run.child, file, rows);

    prepareSqlite(file, rows);
    const double fileBytesPerRow = double(QFileInfo(file).size()) / double(rows);

    const QString sqliteSql = statementFor("sqlite", file);
    std::printf("statement: %s\n", qPrintable(QString(sqliteSql).replace(u'\n', u' ')));
    NativeReaders::sqliteShell(file, sqliteSql); // warms the page cache for both alike
    const double sqliteShell = NativeReaders::sqliteShell(file, sqliteSql);
    printFigures(QStringLiteral("SQLite, %L1 rows").arg(rows), "sqlite3 shell", sqliteShell,
                 runChild("sqlite", file, rows), fileBytesPerRow);

    if (qEnvironmentVariableIsEmpty("TEST_PG_HOST"))
        return 0;
    preparePostgres(file, rows);
    const QString pgSql = statementFor("postgresql", file);
    NativeReaders::psql(pgTarget(), pgSql);
    const double psql = NativeReaders::psql(pgTarget(), pgSql);
    printFigures(QStringLiteral("PostgreSQL, %L1 rows").arg(rows), "psql", psql, runChild("postgresql", file, rows),
                 fileBytesPerRow);
    return 0;
}
