// The registration window on a program database of N waybills: from creating the window to
// its first screen (form and list drawn), against the database's shell reading the whole
// waybill table to /dev/null in the same run; then the writes a clerk makes beside the long
// list, each the first write while the list is partly read (the window opened afresh): 增加,
// 保存 of the new waybill, 修改 + 保存 of a listed one, and a consignor saved in 托运人资料
// with the list open. Each write is set against the same write on a database of 1,000
// waybills, in time and in the program's memory. The waybills are bench_waybill_grid's rows,
// copied into the program's own table; each database and size is measured in a child process
// of its own.
#include "bench_table.h"
#include "consignors_window.h"
#include "data_grid.h"
#include "dataset.h"
#include "native_readers.h"
#include "registration_window.h"
#include "schema.h"
#include "scripted_prompts.h"
#include "session.h"
#include "waybill_generator.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QToolButton>
#include <cstdio>

namespace {

using namespace BenchTable;
using Command = TFormMaintenance::Command;

const QString FullRead = QStringLiteral("select * from Work_SubmitBill");
constexpr qint64 SmallList = 1000;

QString programFile(qint64 rows) { return QDir::tempPath() + QStringLiteral("/freight-bench-registration-%1.db").arg(rows); }
QString pgProgramDatabase(qint64 rows) { return QStringLiteral("freight_bench_registration_%1").arg(rows); }

ConnectionSettings programSettings(const QString &kind, qint64 rows)
{
    ConnectionSettings s = settingsFor(kind, programFile(rows));
    if (kind == u"postgresql")
        s.database = pgProgramDatabase(rows);
    return s;
}

bool hasWaybills(Database &db, qint64 rows)
{
    return Schema::isInitialised(db) && db.scalar("select count(*) from Work_SubmitBill").toLongLong() == rows;
}

// What a waybill and a consignor saved through the windows need: the company row, a
// consignor, a consignee, a delivery way.
void addMasterData(Database &db)
{
    if (db.scalar("select count(*) from Sys_Company").toInt() == 0)
        db.execute("insert into Sys_Company (Name, ShipNotice, ContactDesc) values ('沐岩货运', '货物须包装完好', '电话 020-1234')");
    if (db.scalar("select count(*) from Info_Customer").toInt() == 0)
        db.execute("insert into Info_Customer (CustomerNo, CustomerName, SimpleCustomer, ChargeType, WeightPrice, VolumePrice) "
                   "values ('K1', '广州华南服装', '华南', 0, 0.8, 120)");
    if (db.scalar("select count(*) from Info_DrawMan").toInt() == 0)
        db.execute("insert into Info_DrawMan (DrawManNo, DrawManName, SimpleDrawMan, Tel) values ('S1', '王芳', '王', '020-8888')");
    if (db.scalar("select count(*) from Work_DrawType").toInt() == 0)
        db.execute("insert into Work_DrawType (DrawType) values ('送货上门')");
    // New waybills are numbered after the copied ones (TY00000001 on).
    db.execute("update Sys_TableDefines set NextNo = (select count(*) from Work_SubmitBill) + 1 "
               "where TableName = 'Work_SubmitBill'");
}

// A program database whose waybill table holds the first `rows` of the benchmark's rows.
void prepareProgramSqlite(const QString &benchFile, qint64 rows)
{
    Database db;
    db.open(programSettings(QStringLiteral("sqlite"), rows));
    if (!hasWaybills(db, rows)) {
        if (!Schema::isInitialised(db))
            Schema::create(db, {QStringLiteral("bench")});
        db.execute("delete from Work_SubmitBill");
        db.execute("attach database :f as src", {{"f", benchFile}});
        QStringList columns;
        for (const ColumnDef &c : WaybillGenerator::tableShape(Name).columns)
            columns << c.name;
        const QString copy = QStringLiteral("insert into Work_SubmitBill (%1) select %1 from src.%2 order by BillCode limit :n")
                                 .arg(columns.join(u','), Name);
        const double took = seconds([&] { db.execute(copy, {{"n", rows}}); });
        db.execute("detach database src");
        std::printf("copied %lld waybills into the program database in %.1f s\n", static_cast<long long>(rows), took);
    }
    addMasterData(db);
}

void prepareProgramPostgres(qint64 rows)
{
    {
        ConnectionSettings admin = programSettings(QStringLiteral("postgresql"), rows);
        admin.database = QStringLiteral("postgres");
        Database db;
        db.open(admin);
        if (!db.scalar("select 1 from pg_database where datname = :d", {{"d", pgProgramDatabase(rows)}}).isValid())
            db.execute(QStringLiteral("CREATE DATABASE %1 ENCODING 'UTF8'").arg(pgProgramDatabase(rows)));
    }
    Database db;
    db.open(programSettings(QStringLiteral("postgresql"), rows));
    if (!hasWaybills(db, rows)) {
        if (!Schema::isInitialised(db))
            Schema::create(db, {QStringLiteral("bench")});
        db.execute("delete from Work_SubmitBill");
        NativeReaders::PgTarget pg = pgTarget();
        pg.database = pgProgramDatabase(rows);
        const double took = seconds([&] { NativeReaders::copyTable(programFile(rows), pg, QStringLiteral("Work_SubmitBill")); });
        // The copied keys are taken: new waybills number on after them.
        db.execute("select setval(pg_get_serial_sequence('work_submitbill', 'submitbillid'), "
                   "(select max(SubmitBillID) from Work_SubmitBill))");
        std::printf("copied %lld waybills to PostgreSQL in %.1f s\n", static_cast<long long>(rows), took);
    }
    addMasterData(db);
}

// The resident memory of this process now, in KB: what a write leaves behind while the
// window stays open.
long residentKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    status.open(QIODevice::ReadOnly);
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return 0;
}

struct Cost
{
    double seconds = 0;
    double megabytes = 0;
};

template <typename F> Cost costOf(F &&work)
{
    const long before = residentKilobytes();
    Cost c;
    c.seconds = seconds(work);
    c.megabytes = (residentKilobytes() - before) / 1024.0;
    return c;
}

void press(TFormMaintenance *w, Command command)
{
    QToolButton *button = w->toolButton(command);
    if (!button || !button->isEnabled())
        qFatal("%s is not available", qPrintable(TFormMaintenance::captionOf(command)));
    button->click();
    QCoreApplication::processEvents();
    w->grab();
}

TFmJddj *openRegistration()
{
    auto *w = new TFmJddj;
    w->resize(900, 680);
    w->show();
    w->grab();
    return w;
}

void requireBrowsing(DataSet *rows, ScriptedPrompts *prompts, const char *what)
{
    if (rows->state() != DataSet::State::Browse || !prompts->shown.isEmpty())
        qFatal("%s was not stored: %s", what, qPrintable(prompts->texts().join(u'|')));
}

struct WindowFigures
{
    double firstScreen = 0;
    bool listed = false;
    Cost add, save, editSave, consignorSave;
};

// The child process: the window as the main window opens it, then the writes.
int measureWindow(const QString &kind, qint64 rows)
{
    Database db;
    db.open(programSettings(kind, rows));
    Schema::registerTables(db);
    Database::setShared(&db);
    session().CurrentOperatorName = QStringLiteral("bench");
    session().CurrentActionAllowed = true;
    ScriptedPrompts *prompts = ScriptedPrompts::install();
    WindowFigures f;
    TFmJddj *w = nullptr;
    f.firstScreen = seconds([&] { w = openRegistration(); });
    f.listed = w->grid()->rowCount() > 0;
    DataSet *bills = w->mainDataSet();

    f.add = costOf([&] { press(w, Command::Add); });
    const QVariantMap waybill{{"DrawType", db.scalar("select min(DrawTypeID) from Work_DrawType")}, {"ChargeType", 0},
                              {"GoodsName", QStringLiteral("服装")}, {"Amount", 3}, {"TotalCharge", 120.0},
                              {"BalanceType", QStringLiteral("已付")},
                              {"CustomerID", db.scalar("select min(CustomerID) from Info_Customer")},
                              {"DrawNameID", db.scalar("select min(DrawManID) from Info_DrawMan")}};
    for (auto it = waybill.begin(); it != waybill.end(); ++it)
        bills->setValue(it.key(), it.value());
    f.save = costOf([&] { press(w, Command::Save); });
    requireBrowsing(bills, prompts, "the new waybill");
    const QVariant added = bills->value(QStringLiteral("SubmitBillID"));
    delete w;
    // The next run finds the table as it was made.
    const auto removeAdded = qScopeGuard([&] { db.execute("delete from Work_SubmitBill where SubmitBillID = :id", {{"id", added}}); });

    // A waybill not yet shipped among the first rows listed.
    w = openRegistration();
    bills = w->mainDataSet();
    const int unshipped = bills->findField(QStringLiteral("DeliveryOK"))->index();
    qsizetype row = 0;
    while (row < bills->rowCount() && bills->valueAt(row, unshipped).toInt() != 1)
        ++row;
    bills->setPosition(row);
    f.editSave = costOf([&] {
        press(w, Command::Edit);
        bills->setValue(QStringLiteral("Remark"), QStringLiteral("改过 %1").arg(rows));
        press(w, Command::Save);
    });
    requireBrowsing(bills, prompts, "the changed waybill");

    auto *consignors = new TFmKhzl;
    consignors->show();
    consignors->grab();
    DataSet *customers = consignors->mainDataSet();
    f.consignorSave = costOf([&] {
        press(consignors, Command::Edit);
        customers->setValue(QStringLiteral("Remark"), QStringLiteral("改过 %1").arg(rows));
        press(consignors, Command::Save);
    });
    requireBrowsing(customers, prompts, "the consignor");
    delete consignors;
    delete w;

    std::printf("RESULT %f %d %f %f %f %f %f %f %f %f\n", f.firstScreen, int(f.listed), f.add.seconds, f.add.megabytes,
                f.save.seconds, f.save.megabytes, f.editSave.seconds, f.editSave.megabytes, f.consignorSave.seconds,
                f.consignorSave.megabytes);
    return f.listed ? 0 : 1;
}

WindowFigures runChild(const QString &kind, qint64 rows)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {"--rows", QString::number(rows), "--child", kind});
    child.waitForFinished(-1);
    const QList<QByteArray> words = child.readAllStandardOutput().trimmed().split('\n').last().split(' ');
    if (child.exitCode() != 0 || words.size() < 11 || words[0] != "RESULT" || words[2] != "1")
        qFatal("the %s window did not report its figures", qPrintable(kind));
    const auto cost = [&](int at) { return Cost{words[at].toDouble(), words[at + 1].toDouble()}; };
    return {words[1].toDouble(), true, cost(3), cost(5), cost(7), cost(9)};
}

QString verdict(double value, double limit)
{
    return value <= limit ? QStringLiteral("met") : QStringLiteral("MISSED by %1×").arg(value / limit, 0, 'f', 2);
}

void print(const QString &title, const QString &shell, double shellSeconds, qint64 rows, const WindowFigures &big,
           const WindowFigures &small)
{
    const double limit = shellSeconds * 0.1;
    std::printf("\n%s\n\n| measure | value | target | verdict |\n|---|---|---|---|\n", qPrintable(title));
    std::printf("| %s, \"%s\" to /dev/null | %.3f s | | |\n", qPrintable(shell), qPrintable(FullRead), shellSeconds);
    std::printf("| 接单登记 opened, first screen | %.3f s | ≤ %.3f s (0.1 × shell) | %s |\n", big.firstScreen, limit,
                qPrintable(verdict(big.firstScreen, limit)));
    // The same write beside a list of 1,000 waybills, with room for the machine's noise.
    const auto write = [&](const char *what, const Cost &b, const Cost &s) {
        const double timeLimit = s.seconds * 1.5 + 0.05, memoryLimit = s.megabytes + 5;
        std::printf("| %s, %lld waybills listed | %.3f s, %+.1f MB | 1,000 listed: %.3f s, %+.1f MB; ≤ %.3f s (1.5 × + 0.05 s), "
                    "≤ %+.1f MB | %s, %s |\n",
                    what, static_cast<long long>(rows), b.seconds, b.megabytes, s.seconds, s.megabytes, timeLimit, memoryLimit,
                    qPrintable(verdict(b.seconds, timeLimit)),
                    qPrintable(b.megabytes <= memoryLimit ? QStringLiteral("met") : QStringLiteral("MISSED by %1 MB").arg(b.megabytes - memoryLimit, 0, 'f', 1)));
    };
    write("增加", big.add, small.add);
    write("保存 of the new waybill", big.save, small.save);
    write("修改 + 保存 of a listed waybill", big.editSave, small.editSave);
    write("托运人资料 修改 + 保存 beside the list", big.consignorSave, small.consignorSave);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const Run run = parseRun(app, QStringLiteral("1000000"), QStringLiteral("the registration window"));
    if (!run.child.isEmpty())
        return measureWindow(run.child, run.rows);

    const qint64 small = qMin(run.rows, SmallList);
    prepareSqlite(run.file, run.rows);
    prepareProgramSqlite(run.file, run.rows);
    prepareProgramSqlite(run.file, small);
    const QString file = programFile(run.rows);
    NativeReaders::sqliteShell(file, FullRead); // warms the page cache
    const double shell = NativeReaders::sqliteShell(file, FullRead);
    print(QStringLiteral("SQLite, %L1 waybills").arg(run.rows), "sqlite3 shell", shell, run.rows,
          runChild("sqlite", run.rows), runChild("sqlite", small));

    if (qEnvironmentVariableIsEmpty("TEST_PG_HOST"))
        return 0;
    prepareProgramPostgres(run.rows);
    prepareProgramPostgres(small);
    NativeReaders::PgTarget pg = pgTarget();
    pg.database = pgProgramDatabase(run.rows);
    NativeReaders::psql(pg, FullRead);
    const double psql = NativeReaders::psql(pg, FullRead);
    print(QStringLiteral("PostgreSQL, %L1 waybills").arg(run.rows), "psql", psql, run.rows,
          runChild("postgresql", run.rows), runChild("postgresql", small));
    return 0;
}
