/*
 * Tests the insurance and inspection reminder lists of the vehicle data module and the sorting of
 * the reminder window's grids. Records are inserted directly, with an end date at midnight and a
 * lead in days. openReminders(kind, today) then fills a due list and an expired list, which are
 * read back as "plate:days" strings. dueAndExpired runs every case for both kinds, including
 * leap-year boundaries. titleClicksSort opens the window and drives clicks on the column titles.
 */
#include "child_window_host.h"
#include "communion.h"
#include "data_grid.h"
#include "dataset.h"
#include "reminder_windows.h"
#include "scripted_prompts.h"
#include "session.h"
#include "test_database.h"
#include "vehicle_data_module.h"

#include <QMdiArea>

#include "test_main.h"

#include <QtTest>

// The insurance and inspection reminders: a vehicle's latest record is due on the lead days
// that end on its end date and has run out after it, counted in days from the date given.
namespace {
using Reminder = TDMVehicle::Reminder;
const QString Plate = QStringLiteral("浙B30001");

// End dates are stored at 00:00, so the day counts come out whole.
QDateTime midnight(const QDate &day) { return QDateTime(day, QTime(0, 0)); }
} // namespace

class VehicleRemindersTest : public QObject
{
    Q_OBJECT
private:
    TestDatabase m_test;
    Database *db = nullptr;
    std::unique_ptr<ChildWindowHost> m_host;

    // Each kind goes to its own table; lead may be a null QVariant to store no lead time.
    void addRecord(Reminder kind, const QString &plate, const QDate &end, const QVariant &lead)
    {
        if (kind == Reminder::Insurance)
            db->execute("insert into Veh_InsureRecord (VehicleCode, InsureName, EndDate, WakeLead) "
                        "values (:p, '交强险', :e, :l)",
                        {{"p", plate}, {"e", midnight(end)}, {"l", lead}});
        else
            db->execute("insert into Veh_AuditRecord (Vehiclecode, EndDate, WakeLead) values (:p, :e, :l)",
                        {{"p", plate}, {"e", midnight(end)}, {"l", lead}});
    }

    // "plate:days" of each row of the list.
    static QStringList listed(DataSet *reminders)
    {
        // Walks the dataset from first to eof, leaving its cursor at the end.
        QStringList rows;
        for (reminders->first(); !reminders->eof(); reminders->next())
            rows << reminders->value("VehicleCode").toString() + u':' + reminders->value("Wakeday").toString();
        return rows;
    }

    // Maps the kind to the module's due dataset; expiredList does the same for the expired one.
    static DataSet *dueList(Reminder kind)
    {
        return kind == Reminder::Insurance ? DMVehicle().ADOQwarning() : DMVehicle().ADOQwarning2();
    }

    static DataSet *expiredList(Reminder kind)
    {
        return kind == Reminder::Insurance ? DMVehicle().ADOQout() : DMVehicle().ADOQout2();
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
        // The prompts are replaced before each test but not inspected here.
        ScriptedPrompts::install();
        db->execute("delete from Veh_InsureRecord");
        db->execute("delete from Veh_AuditRecord");
    }

    void dueAndExpired_data()
    {
        // Each row gives today, the end date, the lead and the due and expired entries expected. A
        // lead of 15 covers 0 to 14 days left: an end date 14 days ahead is due and one 15 days
        // ahead is not. From 2024-02-20 to 2024-03-05 is 14 days, counting 29 February, but 13
        // days in 2023. From 2024-02-15 to 2024-03-01 is 15 days and so falls outside the lead,
        // while the same dates in 2023 span 14.
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QDate>("end");
        QTest::addColumn<QVariant>("lead");
        QTest::addColumn<QString>("due");
        QTest::addColumn<QString>("expired");
        const QDate d(2025, 6, 10);
        const QString p = Plate + u':';
        QTest::newRow("ten days left, lead 15") << d << d.addDays(10) << QVariant(15) << p + "10" << QString();
        QTest::newRow("ten days left, lead 5") << d << d.addDays(10) << QVariant(5) << QString() << QString();
        QTest::newRow("first day of the lead") << d << d.addDays(14) << QVariant(15) << p + "14" << QString();
        QTest::newRow("a day before the lead") << d << d.addDays(15) << QVariant(15) << QString() << QString();
        QTest::newRow("the last day") << d << d << QVariant(15) << p + "0" << QString();
        QTest::newRow("ended yesterday") << d << d.addDays(-1) << QVariant(15) << QString() << p + "-1";
        QTest::newRow("no lead time") << d << d.addDays(3) << QVariant() << QString() << QString();
        QTest::newRow("lead across 29 February") << QDate(2024, 2, 20) << QDate(2024, 3, 5) << QVariant(15) << p + "14"
                                                  << QString();
        QTest::newRow("the same without 29 February") << QDate(2023, 2, 20) << QDate(2023, 3, 5) << QVariant(15)
                                                       << p + "13" << QString();
        QTest::newRow("leap year: 1 March just outside") << QDate(2024, 2, 15) << QDate(2024, 3, 1) << QVariant(15)
                                                         << QString() << QString();
        QTest::newRow("common year: 1 March inside") << QDate(2023, 2, 15) << QDate(2023, 3, 1) << QVariant(15)
                                                     << p + "14" << QString();
        QTest::newRow("ending on 29 February") << QDate(2024, 2, 15) << QDate(2024, 2, 29) << QVariant(15) << p + "14"
                                               << QString();
        QTest::newRow("ended on 29 February") << QDate(2024, 3, 1) << QDate(2024, 2, 29) << QVariant(15) << QString()
                                              << p + "-1";
    }

    void dueAndExpired()
    {
        QFETCH(QDate, today);
        QFETCH(QDate, end);
        QFETCH(QVariant, lead);
        QFETCH(QString, due);
        QFETCH(QString, expired);
        // Both kinds run in one test; each writes to its own table and list, so the two kinds do
        // not interfere.
        for (Reminder kind : {Reminder::Insurance, Reminder::Inspection}) {
            addRecord(kind, Plate, end, lead);
            DMVehicle().openReminders(kind, today);
            QCOMPARE(listed(dueList(kind)), due.isEmpty() ? QStringList() : QStringList{due});
            QCOMPARE(listed(expiredList(kind)), expired.isEmpty() ? QStringList() : QStringList{expired});
        }
    }

    // Only a vehicle's latest record counts: a newer policy hides an expired older one.
    void onlyTheLatestRecordCounts()
    {
        // The first plate's newest record ends 200 days ahead, outside the lead, so neither of its
        // records is listed. The third plate's two records are identical and both are listed. The
        // second plate's single record expired 30 days ago.
        const QDate today(2025, 6, 10);
        addRecord(Reminder::Insurance, Plate, today.addDays(-30), 15);
        addRecord(Reminder::Insurance, Plate, today.addDays(200), 15);
        addRecord(Reminder::Insurance, QStringLiteral("浙B30002"), today.addDays(-30), 15);
        addRecord(Reminder::Insurance, QStringLiteral("浙B30003"), today.addDays(2), 15);
        addRecord(Reminder::Insurance, QStringLiteral("浙B30003"), today.addDays(2), 15);
        DMVehicle().openReminders(Reminder::Insurance, today);
        QCOMPARE(listed(DMVehicle().ADOQwarning()), (QStringList{"浙B30003:2", "浙B30003:2"}));
        QCOMPARE(listed(DMVehicle().ADOQout()), QStringList{"浙B30002:-30"});
    }

    // Title clicks: ascending, descending on the same title, ascending again; the last sort
    // is shared by both grids of the window.
    void titleClicksSort()
    {
        // Only this test needs the window, so the host is created here.
        m_host = std::make_unique<ChildWindowHost>();
        session().CurrentActionAllowed = true;
        // B4 ended three days ago and goes to the expired grid; the other three end 1, 5 and 9
        // days ahead, inside the 15-day lead.
        const QDate today = db->serverNow().date();
        addRecord(Reminder::Insurance, QStringLiteral("浙B1"), today.addDays(5), 15);
        addRecord(Reminder::Insurance, QStringLiteral("浙B2"), today.addDays(1), 15);
        addRecord(Reminder::Insurance, QStringLiteral("浙B3"), today.addDays(9), 15);
        addRecord(Reminder::Insurance, QStringLiteral("浙B4"), today.addDays(-3), 15);
        auto *w = OpenChildWindow<Tinsquery>();
        QVERIFY(w);
        DataGrid *grid = w->dueGrid();
        const int end = grid->columnIndex("EndDate");
        const auto plates = [grid] {
            QStringList shown;
            for (int row = 0; row < grid->rowCount(); ++row)
                shown << grid->cellText(row, grid->columnIndex("VehicleCode"));
            return shown;
        };
        QCOMPARE(grid->titleText(grid->columnIndex("Wakeday")), QStringLiteral("剩余天数"));
        const QStringList ascending{"浙B2", "浙B1", "浙B3"};
        const QStringList descending{"浙B3", "浙B1", "浙B2"};
        // Three clicks on EndDate sort by the end dates 1, 5 and 9 days ahead: ascending, then
        // descending, then ascending.
        for (const QStringList &expected : {ascending, descending, ascending}) {
            emit grid->titleClicked(end);
            QCOMPARE(plates(), expected);
        }
        // Days left grow with the end date, so sorting by Wakeday ascending gives the same order.
        emit grid->titleClicked(grid->columnIndex("Wakeday"));
        QCOMPARE(plates(), ascending);
        // Clicking Wakeday in the expired grid right after the due grid's Wakeday click yields
        // DESC, so the sort state is shared by both grids.
        emit w->expiredGrid()->titleClicked(w->expiredGrid()->columnIndex("Wakeday"));
        QCOMPARE(w->expiredGrid()->dataSet()->sort(), QStringLiteral("Wakeday DESC"));
        QCOMPARE(w->expiredGrid()->cellText(0, grid->columnIndex("Wakeday")), QStringLiteral("-3"));
        // The window is closed here because this class has no cleanup slot.
        m_host->area()->closeAllSubWindows();
        ChildWindowHost::settle();
    }
};

FREIGHT_TEST_MAIN(VehicleRemindersTest)
#include "test_vehicle_reminders.moc"
