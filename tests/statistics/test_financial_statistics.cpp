/*
 * Tests the financial windows against data entered through the business commands. These are the
 * company position window Tfmgsdqcwzk, with its four lists and totals panel, and the ledger window
 * Tfmgscwsztj, with its categories, items and owner box; the tests also check the commands that
 * open each statistics window. One StatisticsFixture serves every test: initTestCase opens the
 * database, registers the windows and adds a second owner, init resets the tables before each
 * test, and cleanup closes the windows the test opened.
 */
#include "busy_dialog.h"
#include "communion.h"
#include "company_ledger.h"
#include "financial_windows.h"
#include "dataset.h"
#include "grid_printer.h"
#include "ledger_entry_windows.h"
#include "money.h"
#include "statistics_fixture.h"
#include "window_catalogue.h"
#include "window_table.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>

#include "test_main.h"

// The company's financial position and the ledger statistics by category.
namespace {
using Party = Settlement::Party;
constexpr auto rows = &StatisticsFixture::rows;
} // namespace

class FinancialStatisticsTest : public QObject
{
    Q_OBJECT
private:
    StatisticsFixture f;
    qint64 m_office = 0;

    // A daily entry as the clerk types it into 日常收支's data set, confirmed through its command.
    void dailyEntry(qint64 owner, const QString &io, const QString &type, double amount, int dayOffset)
    {
        // The data set is made for each entry and deleted by the scope guard on every return,
        // including the early return of a failed QVERIFY.
        DataSet *entries = dailyEntriesDataSet(f.db, this);
        const auto drop = qScopeGuard([entries] { delete entries; });
        entries->open();
        entries->append();
        // Dated at midnight, the very start of the day the offset names.
        entries->setValue("FinanceDate", f.at(dayOffset, 0, 0));
        entries->setValue("OwnID", owner);
        entries->setValue("IO", io);
        entries->setValue("IOType", type);
        entries->setValue("Finance", amount);
        entries->setValue("Operator", QStringLiteral("张三"));
        QVERIFY(entries->post());
        // Posting gives the row its DayIOID, which the confirmation command takes, so posting must
        // come first.
        QVERIFY(CompanyLedger::confirmDailyEntry(*f.db, entries->value("DayIOID").toLongLong(), QStringLiteral("张三")));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(f.open());
        registerWindows();
        // The doubled quote stores the name 城东'办事处 with a single quote. Since reset() leaves
        // Work_ChargeOwn alone, this owner lasts through every test.
        m_office = f.db->insertReturningId("insert into Work_ChargeOwn (OwnName) values ('城东''办事处')", {}, "OwnID");
    }
    void init()
    {
        try {
            // A database error during reset fails the test instead of escaping the test function.
            f.reset();
        } catch (const DbError &e) {
            QFAIL(e.what());
        }
    }
    void cleanup() { f.closeWindows(); }

    // A shipment confirmed with a paid, an unpaid and a cash-on-delivery waybill, a consignor
    // who paid more than he owed, and a driver with nothing owed.
    void positionAfterTheCommands()
    {
        const qint64 k1 = f.consignor("K1", QStringLiteral("华丰"));
        const qint64 k2 = f.consignor("K2", QStringLiteral("远东"));
        const qint64 d1 = f.driver("D1", QStringLiteral("王师傅"));
        f.driver("D2", QStringLiteral("李师傅"));
        f.confirm(f.shipment(d1, f.at(0), 800, 100,
                             {f.waybill(k1, f.at(0), QStringLiteral("已付"), 100),
                              f.waybill(k1, f.at(0), QStringLiteral("未付"), 500),
                              f.waybill(k2, f.at(0), QStringLiteral("货到付款"), 300)}));
        f.pay(Party::Consignor, k2, 150, 0);

        auto *w = OpenChildWindow<Tfmgsdqcwzk>();
        QVERIFY(w);
        w->count();
        // Head office: 250 is the paid waybill's 100 plus K2's payment of 150, 100 is the driver's
        // prepayment, and 250 - 100 leaves 150.
        QCOMPARE(rows(w->list(0), {"OwnName", "zsr", "zzc", "ye"}), QStringList{"总公司|250.00|100.00|150.00"});
        // K1 owes only the unpaid 500, because the paid and cash-on-delivery waybills add nothing
        // to its balance; K2 paid 150 while owing nothing, which leaves -150.
        QCOMPARE(rows(w->list(1), {"CustomerNo", "NowBalance"}), (QStringList{"K1|500.00", "K2|-150.00"}));
        // D1 owes 800 less the 100 prepaid; D2 owes nothing and is not listed.
        QCOMPARE(rows(w->list(2), {"DriverNO", "TotalChargeDriver"}), QStringList{"D1|700.00"});
        QCOMPARE(rows(w->list(3), {"CustomerName", "TotalCharge", "SettleValue", "qk"}), QStringList{"远东|300.00||300.00"});
        // The 350 sums the consignor balances, 500 - 150. The other figures match the lists above:
        // 150 in cash, 700 owed to drivers, and 300 in cash on delivery not yet settled.
        QCOMPARE(w->totalsPanel()->text(),
                 QStringLiteral("  公司总资金:150     应收客户总额:350     应付司机总额:700     货到付款待结费用:300"));
    }

    // A cash-on-delivery waybill collected short and left open by the clerk stays among the
    // unsettled ones with what is still owed; one collected short and marked settled does not.
    void aShortCollectionLeftOpenShowsUntilSettled_data()
    {
        QTest::addColumn<QVariant>("settleOk"); // as chosen; invalid: not chosen
        QTest::addColumn<QStringList>("unsettled");
        // 300 is due and 250 was collected, so 50 is still owed while the waybill is left open.
        QTest::newRow("left open") << QVariant(1) << QStringList{"远东|300.00|250.00|50.00"};
        QTest::newRow("settled") << QVariant(0) << QStringList{};
        QTest::newRow("not chosen") << QVariant() << QStringList{};
    }
    void aShortCollectionLeftOpenShowsUntilSettled()
    {
        QFETCH(QVariant, settleOk);
        QFETCH(QStringList, unsettled);
        const qint64 k2 = f.consignor("K2", QStringLiteral("远东"));
        const qint64 waybill = f.waybill(k2, f.at(0), QStringLiteral("货到付款"), 300);
        f.confirm(f.shipment(f.driver("D1", QStringLiteral("王师傅")), f.at(0), 200, 0, {waybill}));
        ArrivalSettlement s{int(waybill), "250", QStringLiteral("货到付款"), f.headOffice, f.today, QStringLiteral("张三")};
        if (settleOk.isValid())
            s.settleOk = settleOk.toInt();
        QVERIFY(confirmArrival(*f.db, s));
        // SettleDate stays empty only when settleOk is 1; with 0, or with no choice made, the
        // waybill is settled and leaves the list.
        QCOMPARE(f.db->scalar("select SettleDate from Work_SubmitBill").isNull(), settleOk == QVariant(1));

        auto *w = OpenChildWindow<Tfmgsdqcwzk>();
        QVERIFY(w);
        w->count();
        QCOMPARE(rows(w->list(3), {"CustomerName", "TotalCharge", "SettleValue", "qk"}), unsettled);
    }

    // A count cancelled while the consignors are locked by another workstation keeps the
    // owners' list it already refreshed, and the panel sums what the lists show.
    void positionCancelledHalfway()
    {
        if (f.db->kind() != SqlDialect::Kind::PostgreSQL)
            QSKIP("needs a lock on one table while the others stay readable");
        const qint64 k1 = f.consignor("K1", QStringLiteral("华丰"));
        const qint64 d1 = f.driver("D1", QStringLiteral("王师傅"));
        auto *w = OpenChildWindow<Tfmgsdqcwzk>();
        QVERIFY(w);
        w->count();
        // Taken before the shipment, when K1 owes nothing, so an unchanged list shows that the
        // cancelled count never refreshed it.
        const QStringList consignorsBefore = rows(w->list(1), {"CustomerNo", "NowBalance"});
        f.confirm(f.shipment(d1, f.at(0), 800, 30,
                             {f.waybill(k1, f.at(0), QStringLiteral("已付"), 100),
                              f.waybill(k1, f.at(0), QStringLiteral("未付"), 500)}));

        // A second connection holds an exclusive lock on Info_Customer inside an open transaction,
        // so the count blocks when it reaches the consignors.
        Database other;
        other.open(f.test.settings());
        other.execute("BEGIN");
        other.execute("LOCK TABLE Info_Customer IN ACCESS EXCLUSIVE MODE");
        QTimer canceller;
        // Polls every 50 ms for the modal BusyDialog of the blocked count, then stops itself and
        // presses the dialog's cancel button. Finding the timer stopped afterwards shows the
        // dialog appeared and was cancelled.
        connect(&canceller, &QTimer::timeout, [&canceller] {
            if (auto *box = qobject_cast<BusyDialog *>(QApplication::activeModalWidget())) {
                canceller.stop();
                QTest::mouseClick(box->cancelButton(), Qt::LeftButton);
            }
        });
        canceller.start(50);
        w->count();
        // The rollback comes only after count() has returned, so the cancel, not the release of
        // the lock, is what ended the count.
        other.execute("ROLLBACK");
        QVERIFY(!canceller.isActive());

        // The owners' list was refreshed before the block: the paid 100 less the 30 prepaid gives
        // 70.
        QCOMPARE(rows(w->list(0), {"OwnName", "ye"}), QStringList{"总公司|70.00"});
        QCOMPARE(rows(w->list(1), {"CustomerNo", "NowBalance"}), consignorsBefore);
        // The panel shows 0 for consignors and drivers because it sums the lists as they stand,
        // not the database.
        QCOMPARE(w->totalsPanel()->text(),
                 QStringLiteral("  公司总资金:70     应收客户总额:0     应付司机总额:0     货到付款待结费用:0"));
        QVERIFY2(f.prompts->shown.isEmpty(), qPrintable(f.prompts->texts().join(u'|')));
    }

    // Items on the first and on the last day count, the day before and the day after not;
    // an owner narrows categories, items and totals alike, and may hold a quote.
    void ledgerByCategory_data()
    {
        QTest::addColumn<QString>("owner");
        QTest::addColumn<QStringList>("categories");
        QTest::addColumn<QStringList>("totals");
        // All owners: income 200 + 70 = 270, expense 50, result 220; expenses appear negative in
        // the category grid.
        QTest::newRow("all owners") << QStringLiteral("全部")
                                    << QStringList{"收|其他收入|270.00", "支|办公费|-50.00"}
                                    << QStringList{"收入  270", "支出  50", "收益  220"};
        // The office alone has only its 70 inside the range and no expense.
        QTest::newRow("one owner") << QStringLiteral("城东'办事处") << QStringList{"收|其他收入|70.00"}
                                   << QStringList{"收入  70", "支出  0", "收益  70"};
    }

    void ledgerByCategory()
    {
        QFETCH(QString, owner);
        QFETCH(QStringList, categories);
        QFETCH(QStringList, totals);
        const QString in = QStringLiteral("收"), out = QStringLiteral("支");
        // The entries on days -30 and 0 fall on the range's first and last days, and the one on
        // day -10 falls inside it; the 30 on day 1 and the 9 on day -31 lie just outside.
        dailyEntry(f.headOffice, in, QStringLiteral("其他收入"), 200, -30);
        dailyEntry(f.headOffice, out, QStringLiteral("办公费"), 50, 0);
        dailyEntry(m_office, in, QStringLiteral("其他收入"), 70, -10);
        dailyEntry(f.headOffice, out, QStringLiteral("办公费"), 30, 1);
        dailyEntry(m_office, in, QStringLiteral("其他收入"), 9, -31);

        auto *w = OpenChildWindow<Tfmgscwsztj>();
        QVERIFY(w);
        w->printCategories(false);
        // Before any count, the category printout carries no heading.
        QCOMPARE(w->categoryPrinter()->textAboveGrid(), QString());
        w->fromEdit()->setDate(f.today.addDays(-30));
        w->toEdit()->setDate(f.today);
        // The owner is chosen by its text, so the quote in 城东'办事处 has to pass through the ledger's
        // queries.
        w->ownerBox()->setCurrentText(owner);
        QTest::mouseClick(w->countButton(), Qt::LeftButton);
        QCOMPARE(rows(w->categoryGrid(), {"IO", "IOType", "F_IO"}), categories);
        QCOMPARE((QStringList{w->incomeLabel()->text(), w->expenseLabel()->text(), w->resultLabel()->text()}), totals);
        // The items of the last category, with their sums.
        w->categoryGrid()->dataSet()->last();
        DataGrid *items = w->itemGrid();
        const double income = items->footerText(items->columnIndex("FinanceIn")).toDouble();
        const double expense = items->footerText(items->columnIndex("FinanceOut")).toDouble();
        QCOMPARE(Money::format(income - expense), categories.last().section(u'|', 2));
        w->printItems(false);
        // The item printout's heading names the category, with its direction in brackets, e.g.
        // 办公费(支)明细清单.
        QCOMPARE(w->itemPrinter()->headerLeftText(), categories.last().section(u'|', 1, 1) + u'(' +
                                                         categories.last().section(u'|', 0, 0) + QStringLiteral(")明细清单"));
        QVERIFY2(f.prompts->shown.isEmpty(), qPrintable(f.prompts->texts().join(u'|')));
    }

    // Every statistics command opens its window, the two statements included, which no menu
    // entry carries.
    void commandsOpenTheirWindows_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("caption");
        QTest::newRow("consignors") << "Tjfx_khyfjsfx" << "Tfmkhyfjstj" << QStringLiteral("托运人运费结算统计");
        QTest::newRow("drivers") << "Tjfx_sjyfjsfx" << "Tfmsjyfjstj" << QStringLiteral("司机运费结算统计");
        QTest::newRow("goods payments") << "Tjfx_wtjhktj" << "Tfmwtjhktj" << QStringLiteral("代结货款统计");
        QTest::newRow("return receipts") << "Tjfx_hdfktj" << "Tfmhdfktj" << QStringLiteral("回单反馈统计");
        QTest::newRow("position") << "Tjfx_gsdqcwzk" << "Tfmgsdqcwzk" << QStringLiteral("公司当前财务状况");
        QTest::newRow("ledger") << "Tjfx_gscwsztj" << "Tfmgscwsztj" << QStringLiteral("公司财务收支统计");
        QTest::newRow("consignor statement") << "Tjfx_tyryfjsdzd" << "Tfmkhyfjsdzd" << QStringLiteral("托运人运费结算对帐单");
        QTest::newRow("driver statement") << "Tjfx_sjyfjsdzd" << "Tfmsjyfjsdzd" << QStringLiteral("司机运费结算对帐单");
    }

    void commandsOpenTheirWindows()
    {
        QFETCH(QString, command);
        QFETCH(QString, window);
        QFETCH(QString, caption);
        // Opens the window by command name, as a menu entry would, then identifies it by the
        // active subwindow's class name and caption.
        WindowCatalogue::open(command, f.host->window());
        ChildWindowHost::settle();
        QMdiSubWindow *sub = f.host->area()->activeSubWindow();
        QVERIFY(sub);
        QCOMPARE(QString::fromLatin1(sub->widget()->metaObject()->className()), window);
        QCOMPARE(sub->widget()->windowTitle(), caption);
        QVERIFY2(f.prompts->shown.isEmpty(), qPrintable(f.prompts->texts().join(u'|')));
    }

    // The owner list offers every ledger owner but the driver.
    void ownerList()
    {
        auto *w = OpenChildWindow<Tfmgscwsztj>();
        QVERIFY(w);
        // The owner whose name holds a quote is listed as stored, after 全部 and 总公司.
        w->fillOwners();
        QStringList owners;
        for (int i = 0; i < w->ownerBox()->count(); ++i)
            owners << w->ownerBox()->itemText(i);
        QCOMPARE(owners, (QStringList{"全部", "总公司", "城东'办事处"}));
    }
};

FREIGHT_TEST_MAIN(FinancialStatisticsTest)
#include "test_financial_statistics.moc"
