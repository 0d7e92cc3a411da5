/*
 * Tests the vehicle data module DMVehicle against the program database. Kinds maps the module's
 * five record data sets to their tables. Each set is reopened with a VehicleCode parameter, and
 * records are added either directly by SQL or through append, setValue and post. Before each test,
 * init closes every data set of the module and empties the five tables. After it, cleanup cancels
 * any pending edit and requires that every scripted answer was used. The tests check, case by
 * case, the prompts shown, the data set's state and the table's row count.
 */
#include "dataset.h"
#include "scripted_prompts.h"
#include "test_database.h"
#include "vehicle_data_module.h"

#include "test_main.h"

#include <QtTest>

// The vehicle records: one vehicle's records per data set, the defaults a new record takes
// from the server's date, and the rules before a save and a delete.
namespace {
// Records for OtherPlate must never appear when a set is opened for Plate.
const QString Plate = QStringLiteral("粤A12345");
const QString OtherPlate = QStringLiteral("粤B67890");

struct RecordKind
{
    const char *dataSet;
    const char *table;
};
// Pairs each data set's object name in the module with the table it reads. Data-driven tests
// iterate these five entries.
const RecordKind Kinds[] = {{"ADOQrinsure", "Veh_InsureRecord"},
                            {"ADOQ_audit", "Veh_AuditRecord"},
                            {"ADOaccident", "Veh_AccidentRecord"},
                            {"ADOQrepair", "Veh_MainTainRecord"},
                            {"ADOQdayout", "Veh_DayOut"}};

// A name not in Kinds gives an empty string.
QString tableOf(const QString &dataSet)
{
    for (const RecordKind &k : Kinds)
        if (dataSet == QLatin1String(k.dataSet))
            return QString::fromLatin1(k.table);
    return {};
}

// The data sets hold date-times, so expected dates are compared at 00:00 of that day.
QDateTime midnight(const QDate &day) { return QDateTime(day, QTime(0, 0)); }
} // namespace

class VehicleDataModuleTest : public QObject
{
    Q_OBJECT
private:
    TestDatabase m_test;
    Database *db = nullptr;
    ScriptedPrompts *m_prompts = nullptr;

    // The data set of the module, opened on the vehicle's records.
    DataSet *openFor(const QString &name, const QString &plate = Plate)
    {
        // Searches only the module's direct children by object name, returning nullptr for an
        // unknown name. The set is closed first, so the new parameter takes effect when it opens.
        auto *records = DMVehicle().findChild<DataSet *>(name, Qt::FindDirectChildrenOnly);
        if (!records)
            return nullptr;
        records->close();
        records->setParam(QStringLiteral("VehicleCode"), plate);
        records->open();
        return records;
    }

    void addRecord(const QString &table, const QString &plate)
    {
        // The table name is spliced in because it cannot be bound; only names from Kinds reach
        // here. Other columns take the table's defaults.
        db->execute(QStringLiteral("insert into %1 (VehicleCode) values (:p)").arg(table), {{"p", plate}});
    }

    int count(const QString &table)
    {
        return db->scalar(QStringLiteral("select count(*) from %1").arg(table)).toInt();
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_test.openProgramDatabase(&error, QStringLiteral("pw")), qPrintable(error));
        db = &m_test.db();
    }

    void init()
    {
        m_prompts = ScriptedPrompts::install();
        // Every set is closed before its table is emptied, so each test opens its sets afresh.
        for (DataSet *records : DMVehicle().findChildren<DataSet *>())
            records->close();
        for (const RecordKind &k : Kinds)
            db->execute(QStringLiteral("delete from %1").arg(QLatin1String(k.table)));
    }

    void cleanup()
    {
        // A refused post leaves a set editing; it is cancelled here. The answers check fails a
        // test that queued an answer nobody asked for.
        for (DataSet *records : DMVehicle().findChildren<DataSet *>())
            if (records->isEditing())
                records->cancel();
        QVERIFY(m_prompts->answers.isEmpty());
    }

    void recordsOfOneVehicle_data()
    {
        QTest::addColumn<QString>("name");
        // One row per kind, named after its table.
        for (const RecordKind &k : Kinds)
            QTest::newRow(k.table) << QString::fromLatin1(k.dataSet);
    }

    void recordsOfOneVehicle()
    {
        QFETCH(QString, name);
        const QString table = tableOf(name);
        // Two records for Plate and one for OtherPlate: the set must show exactly the two for
        // Plate. An empty plate must match no record.
        addRecord(table, Plate);
        addRecord(table, OtherPlate);
        addRecord(table, Plate);
        DataSet *records = openFor(name);
        QVERIFY(records);
        QCOMPARE(records->recordCount(), 2);
        for (records->first(); !records->eof(); records->next())
            QCOMPARE(records->value(QStringLiteral("VehicleCode")).toString(), Plate);
        QCOMPARE(openFor(name, QString())->recordCount(), 0);
    }

    // A policy runs to one year after the day before it was entered, as the server counts.
    void insuranceCover_data()
    {
        QTest::addColumn<QDate>("entered");
        QTest::addColumn<QDate>("end");
        // Traced: 1 March 2024 goes back to 29 February and then on a year, to 28 February 2025,
        // since 2025 has no 29th. 29 February 2024 goes back to the 28th, then to 28 February
        // 2025. 1 January 2025 gives 31 December 2025.
        QTest::newRow("day after 29 February") << QDate(2024, 3, 1) << QDate(2025, 2, 28);
        QTest::newRow("on 29 February") << QDate(2024, 2, 29) << QDate(2025, 2, 28);
        QTest::newRow("towards a leap year") << QDate(2023, 3, 1) << QDate(2024, 2, 28);
        QTest::newRow("new year's day") << QDate(2025, 1, 1) << QDate(2025, 12, 31);
        QTest::newRow("new year's eve") << QDate(2024, 12, 31) << QDate(2025, 12, 30);
        QTest::newRow("mid-year") << QDate(2026, 6, 15) << QDate(2027, 6, 14);
    }

    void insuranceCover()
    {
        QFETCH(QDate, entered);
        QFETCH(QDate, end);
        const TDMVehicle::Cover cover = DMVehicle().insuranceCover(entered);
        // The cover begins at midnight of the day entered.
        QCOMPARE(cover.begin, midnight(entered));
        QCOMPARE(cover.end, midnight(end));
    }

    void newRecordDefaults_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("dateField");
        QTest::addColumn<QVariant>("wakeLead");
        QTest::newRow("insurance") << "ADOQrinsure" << "BeginDate" << QVariant(15);
        QTest::newRow("inspection") << "ADOQ_audit" << "AuditDate" << QVariant(15);
        QTest::newRow("accident") << "ADOaccident" << "AccidentDate" << QVariant();
        QTest::newRow("repair") << "ADOQrepair" << "MaintainDate" << QVariant();
        QTest::newRow("daily cost") << "ADOQdayout" << "OutDate" << QVariant();
    }

    void newRecordDefaults()
    {
        QFETCH(QString, name);
        QFETCH(QString, dateField);
        QFETCH(QVariant, wakeLead);
        DataSet *records = openFor(name);
        records->append();
        // Today comes from the server's clock, like the defaults, so the comparison does not
        // depend on the local clock.
        const QDate today = db->serverNow().date();
        // Daily costs are dated by the window that enters them.
        const bool dated = name != QLatin1String("ADOQdayout");
        QCOMPARE(records->value(dateField).toDateTime(), dated ? midnight(today) : QDateTime());
        if (name == QLatin1String("ADOQrinsure"))
            QCOMPARE(records->value(QStringLiteral("EndDate")).toDateTime(), midnight(today.addDays(-1).addYears(1)));
        // Only some sets have WakeLead. Where present, it must be 15 or null, as the row says.
        if (records->findField(QStringLiteral("WakeLead")))
            QCOMPARE(records->value(QStringLiteral("WakeLead")), wakeLead);

        records->setValue(QStringLiteral("VehicleCode"), Plate);
        // The post must succeed with no prompt. The reopened record keeps its date and has
        // AffirmOK set to false rather than null, so a new record is saved unconfirmed.
        QVERIFY(records->post());
        QVERIFY(m_prompts->shown.isEmpty());
        records = openFor(name);
        QCOMPARE(records->recordCount(), 1);
        QCOMPARE(records->value(dateField).toDateTime(), dated ? midnight(today) : QDateTime());
        QVERIFY(!records->value(QStringLiteral("AffirmOK")).isNull());
        QVERIFY(!records->value(QStringLiteral("AffirmOK")).toBool());
    }

    void policyEndNotBeforeItsStart_data()
    {
        QTest::addColumn<QDate>("begin");
        QTest::addColumn<QDate>("end");
        QTest::addColumn<bool>("saved");
        // An end before the start is refused; an end on the start day is accepted.
        QTest::newRow("a day before the start") << QDate(2024, 3, 1) << QDate(2024, 2, 29) << false;
        QTest::newRow("a year before the start") << QDate(2025, 3, 1) << QDate(2024, 3, 1) << false;
        QTest::newRow("on the start") << QDate(2024, 3, 1) << QDate(2024, 3, 1) << true;
        QTest::newRow("a year on") << QDate(2024, 3, 1) << QDate(2025, 2, 28) << true;
    }

    void policyEndNotBeforeItsStart()
    {
        QFETCH(QDate, begin);
        QFETCH(QDate, end);
        QFETCH(bool, saved);
        DataSet *policies = openFor(QStringLiteral("ADOQrinsure"));
        policies->append();
        policies->setValue(QStringLiteral("VehicleCode"), Plate);
        policies->setValue(QStringLiteral("BeginDate"), midnight(begin));
        policies->setValue(QStringLiteral("EndDate"), midnight(end));
        QCOMPARE(policies->post(), saved);
        // A refusal shows exactly one message with this caption. The set stays in Insert for
        // correction, and nothing reaches the table.
        QCOMPARE(m_prompts->texts(), saved ? QStringList() : QStringList{QStringLiteral("结束日期不得早于开始日期！")});
        if (!saved)
            QCOMPARE(m_prompts->shown.first().caption, QStringLiteral("提示"));
        QCOMPARE(policies->state(), saved ? DataSet::State::Browse : DataSet::State::Insert);
        QCOMPARE(count(QStringLiteral("Veh_InsureRecord")), saved ? 1 : 0);
    }

    // The module asks nothing (the window does); a confirmed record stays without a word.
    void deleteSparesConfirmedRecords_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("confirmed");
        QTest::newRow("insurance") << "ADOQrinsure" << false;
        QTest::newRow("insurance, confirmed") << "ADOQrinsure" << true;
        QTest::newRow("daily cost, confirmed") << "ADOQdayout" << true;
    }

    void deleteSparesConfirmedRecords()
    {
        QFETCH(QString, name);
        QFETCH(bool, confirmed);
        const QString table = tableOf(name);
        addRecord(table, Plate);
        // The update has no WHERE clause, but the table holds only the one record just added.
        db->execute(QStringLiteral("update %1 set AffirmOK = :c").arg(table), {{"c", confirmed ? 1 : 0}});
        DataSet *records = openFor(name);

        // For a confirmed record, remove returns false and keeps the row. For an unconfirmed one
        // it returns true and the row is gone. Neither case shows a prompt.
        QCOMPARE(records->remove(), !confirmed);
        QVERIFY(m_prompts->shown.isEmpty());
        QCOMPARE(count(table), confirmed ? 1 : 0);
    }

    void negativeCostsAreRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("field");
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("premium") << "ADOQrinsure" << "InsureCharge" << -0.01 << "投保费用不能为负数！";
        QTest::newRow("inspection fee") << "ADOQ_audit" << "AuditCharge" << -50.0 << "年审费用不能为负数！";
        QTest::newRow("accident cost") << "ADOaccident" << "AccidentCharge" << -1.0 << "事故费用不能为负数！";
        QTest::newRow("insurer's compensation") << "ADOaccident" << "InsureCharge" << -300.0 << "保险赔偿费用不能为负数！";
        QTest::newRow("repair cost") << "ADOQrepair" << "MaintainCharge" << -100.0 << "维修费用不能为负数！";
        QTest::newRow("daily cost") << "ADOQdayout" << "Finance" << -3.5 << "支出金额不能为负数！";
        // Zero and positive amounts are saved, so only amounts below zero are refused; -0.01 shows
        // that even the smallest negative amount counts.
        QTest::newRow("no cost") << "ADOQrepair" << "MaintainCharge" << 0.0 << QString();
        QTest::newRow("a cost") << "ADOQdayout" << "Finance" << 12.5 << QString();
    }

    void negativeCostsAreRefused()
    {
        QFETCH(QString, name);
        QFETCH(QString, field);
        QFETCH(double, amount);
        QFETCH(QString, refusal);
        DataSet *records = openFor(name);
        records->append();
        records->setValue(QStringLiteral("VehicleCode"), Plate);
        records->setValue(field, amount);
        // A refused amount makes post return false and show its one message. The set stays editing
        // (cleanup cancels it), and no row is written.
        QCOMPARE(records->post(), refusal.isEmpty());
        QCOMPARE(m_prompts->texts(), refusal.isEmpty() ? QStringList() : QStringList{refusal});
        QCOMPARE(records->isEditing(), !refusal.isEmpty());
        QCOMPARE(count(tableOf(name)), refusal.isEmpty() ? 1 : 0);
    }
};

FREIGHT_TEST_MAIN(VehicleDataModuleTest)
#include "test_vehicle_data_module.moc"
