#include "busy_dialog.h"
#include "child_window_host.h"
#include "communion.h"
#include "data_grid.h"
#include "dataset.h"
#include "query_fixture.h"
#include "scripted_prompts.h"
#include "session.h"
#include "statistics_windows.h"
#include "test_database.h"

#include <QDateEdit>
#include <QElapsedTimer>
#include <QLabel>
#include <QMdiArea>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>
#include "test_main.h"

#include <QtTest>

// A statistics run that takes long shows the busy box; cancelling it leaves the window
// with the figures it showed, and the next run counts as usual. The statement is kept
// waiting by a lock another connection holds on what it reads.
namespace {
QDate day(int m, int d) { return {2026, m, d}; }

using QueryFixture::rowTexts;

// Keeps every other connection from reading the consigned bills until it goes.
class ReadBlock
{
public:
    ReadBlock(Database &shared, const ConnectionSettings &settings) : m_shared(shared)
    {
        if (shared.kind() == SqlDialect::Kind::SQLite) {
            // In exclusive locking mode the connection keeps the lock its first write takes.
            shared.execute("PRAGMA locking_mode=EXCLUSIVE");
            shared.execute("update Work_ChargeOwn set OwnName = OwnName");
        } else {
            m_other.open(settings);
            m_other.execute("BEGIN");
            m_other.execute("LOCK TABLE Work_ConsignBill IN ACCESS EXCLUSIVE MODE");
        }
    }
    ~ReadBlock()
    {
        if (m_shared.kind() == SqlDialect::Kind::SQLite) {
            m_shared.execute("PRAGMA locking_mode=NORMAL");
            m_shared.scalar("select count(*) from Work_ChargeOwn");
        } else {
            m_other.execute("ROLLBACK");
        }
    }

private:
    Database &m_shared;
    Database m_other;
};

struct SeenBox
{
    bool shown = false;
    QString text;
    QString button;
    bool running = false;
    bool textFits = false;
};

// Looks for the busy box while the window waits, notes what it shows, and cancels it.
SeenBox *cancelWhenShown(QObject *owner, bool byEscape)
{
    auto *seen = new SeenBox;
    auto *timer = new QTimer(owner);
    QObject::connect(timer, &QTimer::destroyed, [seen] { delete seen; });
    QObject::connect(timer, &QTimer::timeout, timer, [timer, seen, byEscape] {
        auto *box = qobject_cast<BusyDialog *>(QApplication::activeModalWidget());
        if (!box)
            return;
        timer->stop();
        auto *label = box->findChild<QLabel *>();
        auto *bar = box->findChild<QProgressBar *>();
        *seen = {true, label->text(), box->cancelButton()->text(), bar->minimum() == 0 && bar->maximum() == 0,
                 label->width() >= label->sizeHint().width() && box->cancelButton()->isVisible()};
        if (byEscape)
            QTest::keyClick(box, Qt::Key_Escape);
        else
            QTest::mouseClick(box->cancelButton(), Qt::LeftButton);
    });
    timer->start(50);
    return seen;
}
} // namespace

class BusyStatisticsTest : public QObject
{
    Q_OBJECT
private:
    TestDatabase m_test;
    Database *db = nullptr;
    std::unique_ptr<ChildWindowHost> m_host;
    ScriptedPrompts *m_prompts = nullptr;

    static void click(QPushButton *button)
    {
        QTest::mouseClick(button, Qt::LeftButton);
        ChildWindowHost::settle();
    }

    Tfmmlrtj *countedProfit()
    {
        auto *w = OpenChildWindow<Tfmmlrtj>();
        w->fromEdit()->setDate(day(3, 1));
        w->toEdit()->setDate(day(3, 3));
        click(w->runButton());
        return w;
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
    }

    void init() { m_prompts = ScriptedPrompts::install(); }

    void cleanup()
    {
        m_host->area()->closeAllSubWindows();
        ChildWindowHost::settle();
    }

    // Cancelled by its button or by Esc: no message, the figures of the run before stay and
    // can be walked through, and the next run counts the new range.
    void cancelKeepsTheFigures_data()
    {
        QTest::addColumn<bool>("byEscape");
        QTest::newRow("取消") << false;
        QTest::newRow("Esc") << true;
    }
    void cancelKeepsTheFigures()
    {
        QFETCH(bool, byEscape);
        auto *w = countedProfit();
        const QStringList fields{"date", "hjyf", "qcyf", "mlr"};
        const QStringList before = rowTexts(w->mainGrid(), fields);
        QCOMPARE(before, (QStringList{"2026-03-01|150.5|90|60.5", "2026-03-02|42.25|20|22.25"}));
        const QString summary = w->summaryLabel()->text();

        w->fromEdit()->setDate(day(3, 2));
        {
            ReadBlock block(*db, m_test.settings());
            QObject owner;
            const SeenBox *seen = cancelWhenShown(&owner, byEscape);
            QElapsedTimer clock;
            clock.start();
            click(w->runButton());
            QVERIFY(seen->shown);
            QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
            QCOMPARE(seen->text, QStringLiteral("正在统计，请稍候…"));
            QCOMPARE(seen->button, QStringLiteral("取消"));
            QVERIFY(seen->running);
            QVERIFY(seen->textFits);
        }
        QCOMPARE(m_prompts->texts(), QStringList());
        QCOMPARE(rowTexts(w->mainGrid(), fields), before);
        QCOMPARE(w->summaryLabel()->text(), summary);
        w->daysData()->last();
        QCOMPARE(w->detailGrid()->cellText(0, w->detailGrid()->columnIndex("BillCode")), QStringLiteral("S2"));

        click(w->runButton());
        QCOMPARE(m_prompts->texts(), QStringList());
        QCOMPARE(rowTexts(w->mainGrid(), fields), QStringList{"2026-03-02|42.25|20|22.25"});
    }

    // A statement the server refuses is reported as before, and the figures stay.
    void failureIsReported()
    {
        auto *w = countedProfit();
        const QStringList before = rowTexts(w->mainGrid(), {"date", "mlr"});
        db->execute("alter table Work_ConsignBill rename to ConsignBillAway");
        {
            const auto restore = qScopeGuard([this] { db->execute("alter table ConsignBillAway rename to Work_ConsignBill"); });
            click(w->runButton());
        }
        QCOMPARE(m_prompts->texts(), QStringList{QStringLiteral("数据库操作出错，详细信息已记入程序日志。")});
        QCOMPARE(rowTexts(w->mainGrid(), {"date", "mlr"}), before);
    }
};

FREIGHT_TEST_MAIN(BusyStatisticsTest)
#include "test_busy_statistics.moc"
