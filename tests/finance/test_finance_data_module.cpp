/*
 * Checks the finance data module's datasets against a new program database. It covers the seeded
 * income and expense categories and their per-side uniqueness, the owner ledger's refusal of rows
 * posted outside a LedgerPostingScope, and the computed balance field. It also covers the order of
 * transfer checks, owner numbers shown and typed as names, the settled flag's two texts,
 * half-to-even rounding in Posting, and the discrepancies checkBooks reports. initTestCase opens
 * the database once and adds an office that the tests expect as owner 3. init installs fresh
 * scripted prompts and empties the ledger, transfer and driver entry tables. cleanup cancels any
 * dataset left editing and turns off injected write failures, so one failed case does not spill
 * into the next.
 */
#include "books_check.h"
#include "dataset.h"
#include "finance_data_module.h"
#include "posting.h"
#include "scripted_prompts.h"
#include "test_database.h"

#include "test_main.h"

#include <QtTest>

// The finance tables as a new database has them, the rules of the finance module and the
// books check.
class FinanceDataModuleTest : public QObject
{
    Q_OBJECT
private:
    // Owns the program database for the whole run; db points into it and stays valid as long as
    // this object lives.
    TestDatabase m_test;
    Database *db = nullptr;
    // Replaced in every init; texts() and lastText() read back the prompts the module raised
    // during the current test only.
    ScriptedPrompts *m_prompts = nullptr;

    // The module's ledger dataset over Finace_ChargeOwnItems. It is shared by all tests, so a row
    // left in insert state would carry over; cleanup cancels it.
    DataSet *ledger() { return DMCwgl().ADOQRChargeOwnItems(); }

    // Leaves the ledger in insert state with one row for owner 1 and the given income; the caller
    // then posts or cancels it.
    void typeLedgerRow(double in)
    {
        ledger()->append();
        ledger()->setValue("OwnID", 1);
        ledger()->setValue("OwnName", QStringLiteral("总公司"));
        ledger()->setValue("FinanceIn", in);
    }

    // Counts stored rows straight from the table, so rows still buffered in the dataset are not
    // counted.
    int ledgerRows() { return db->scalar("select count(*) from Finace_ChargeOwnItems").toInt(); }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_test.openProgramDatabase(&error, QStringLiteral("pw")), qPrintable(error));
        db = &m_test.db();
        // Owner 1 is the head office and owner 2 the driver, so this office becomes owner 3, the
        // number the owner tests expect.
        db->execute("insert into Work_ChargeOwn (OwnName) values ('城东办事处')");
    }

    void init()
    {
        // A fresh install per test keeps prompts from an earlier test out of texts().
        m_prompts = ScriptedPrompts::install();
        // With the three tables emptied, the row counts each test compares start from zero.
        db->execute("delete from Finace_ChargeOwnItems");
        db->execute("delete from Finace_ChargeOwnFlow");
        db->execute("delete from Finace_ChargeDriver");
    }

    void cleanup()
    {
        // A test that fails between append and post leaves its dataset editing; cancelling here
        // keeps the next test's append from meeting a pending row.
        for (DataSet *d : DMCwgl().findChildren<DataSet *>())
            if (d->isEditing())
                d->cancel();
        // Zero turns off the injected write failure a test may have left set.
        db->failAtWrite(0);
    }

    // Categories 1 to 15 come with the database, among them every one the program books
    // itself; the categories a clerk adds are numbered on from 16.
    void newDatabaseHasTheInitialCategories()
    {
        // With 15 rows, a least id of 1 and a greatest of 15, distinct ids fill exactly 1 to 15.
        QCOMPARE(db->scalar("select count(*) from Finace_IOType").toInt(), 15);
        QCOMPARE(db->scalar("select min(ID) from Finace_IOType").toInt(), 1);
        QCOMPARE(db->scalar("select max(ID) from Finace_IOType").toInt(), 15);
        const QList<QPair<QString, QString>> booked = {
            {"收", "运费"},       {"收", "代收货款"},   {"支", "代收货款"},   {"支", "司机运费"},
            {"支", "外包运费"},   {"支", "内部转帐"},   {"收", "内部转帐"},   {"支", "车辆投保费"},
            {"支", "车辆年审费"}, {"支", "车辆事故费"}, {"支", "车辆维修费"}, {"收", "保险赔偿费"}};
        // Each pair the program books itself must be seeded; a missing pair names itself in the
        // failure message.
        for (const auto &[io, type] : booked)
            QVERIFY2(db->scalar("select ID from Finace_IOType where IO = :io and IOType = :t", {{"io", io}, {"t", type}}).isValid(),
                     qPrintable(io + type));

        DataSet categories(db);
        categories.setSql("select * from Finace_IOType");
        categories.open();
        categories.append();
        categories.setValue("IO", QStringLiteral("支"));
        categories.setValue("IOType", QStringLiteral("运费"));
        // The name exists as income, so the expense row is accepted and takes the next id after
        // the seeded 15.
        QVERIFY(categories.post()); // the same name under the other kind
        QCOMPARE(categories.value("ID").toInt(), 16);
        categories.append();
        categories.setValue("IO", QStringLiteral("收"));
        categories.setValue("IOType", QStringLiteral("运费"));
        // The identical side and name are refused: post returns false and the duplicate prompt is
        // the last one shown.
        QVERIFY(!categories.post());
        QCOMPARE(m_prompts->lastText(), QStringLiteral("您已输入此分类！"));
        // The refused insert is cancelled and the added row deleted, so later tests see only the
        // seeded categories.
        categories.cancel();
        db->execute("delete from Finace_IOType where ID > 15");
    }

    // Only a command posting through a LedgerPostingScope reaches the ledger; the scope
    // closes the ledger again also when its posting failed.
    void ledgerTakesRowsOnlyFromAPostingCommand()
    {
        typeLedgerRow(10);
        // Outside a scope the post is refused with exactly one prompt, and the row stays buffered
        // in insert state instead of being dropped.
        QVERIFY(!ledger()->post());
        QCOMPARE(m_prompts->texts(), QStringList{QStringLiteral("请先保存！")});
        QCOMPARE(ledger()->state(), DataSet::State::Insert);
        ledger()->cancel();
        QCOMPARE(ledgerRows(), 0);

        {
            // The scope lets the ledger accept this command's posting; leaving the block ends the
            // scope, which the later outside-scope refusal confirms.
            LedgerPostingScope posting(DMCwgl());
            typeLedgerRow(20);
            QVERIFY(ledger()->post());
        }
        QCOMPARE(ledgerRows(), 1);

        try {
            LedgerPostingScope posting(DMCwgl());
            typeLedgerRow(30);
            // Write 1 is made to throw DbError, so post leaves by exception and the scope unwinds
            // through it.
            db->failAtWrite(1);
            ledger()->post();
            // Reached only if post returned without the injected failure.
            QFAIL("the injected failure did not happen");
        } catch (const DbError &) {
        }
        // The failed row is still buffered after the exception; cancelling it lets the next row be
        // typed outside any scope, showing that the scope closed the ledger despite the failure.
        ledger()->cancel();
        m_prompts->clear();
        typeLedgerRow(40);
        QVERIFY(!ledger()->post());
        QCOMPARE(m_prompts->texts(), QStringList{QStringLiteral("请先保存！")});
        // Still one row: the failed posting stored nothing.
        QCOMPARE(ledgerRows(), 1);
    }

    void ledgerRowBalanceIsIncomeLessExpense()
    {
        // Null counts as zero on either side: 100.1 − 0 = 100.10, 0.1 − 0.3 = −0.20 and 0 − 45 =
        // −45.00, shown with two decimals.
        db->execute("insert into Finace_ChargeOwnItems (OwnID, FinanceIn, FinanceOut) values (1, 100.1, null)");
        db->execute("insert into Finace_ChargeOwnItems (OwnID, FinanceIn, FinanceOut) values (1, 0.1, 0.3)");
        db->execute("insert into Finace_ChargeOwnItems (OwnID, FinanceIn, FinanceOut) values (1, null, 45)");
        ledger()->close();
        // The order by ItemsID gives a fixed row order to compare against the expected list.
        ledger()->setSql("select * from Finace_ChargeOwnItems order by ItemsID");
        ledger()->open();
        QStringList shown;
        for (ledger()->first(); !ledger()->eof(); ledger()->next())
            shown << ledger()->fieldByName("balance")->displayText();
        QCOMPARE(shown, (QStringList{"100.10", "-0.20", "-45.00"}));
        QCOMPARE(ledger()->fieldByName("balance")->displayLabel(), QStringLiteral("余额"));
    }

    void transferChecksComeInOrder_data()
    {
        // Each row gives the four inputs and the one prompt expected; an empty refusal means the
        // post is accepted.
        QTest::addColumn<QVariant>("from");
        QTest::addColumn<QVariant>("to");
        QTest::addColumn<QVariant>("day");
        QTest::addColumn<QVariant>("amount");
        QTest::addColumn<QString>("refusal");
        const QVariant none;
        const QVariant day(QDateTime(QDate(2026, 3, 2), QTime(0, 0)));
        // The rows show that the checks run as payer, receiver, date, amount, and that only the
        // first missing input is told. For example, "receiver and amount" lacks only the payer and
        // gets the payer prompt, and "both owners, no date" has an amount but gets the date
        // prompt.
        QTest::newRow("nothing given") << none << none << none << none << "请选择资金流出的机构！";
        QTest::newRow("amount only") << none << none << day << QVariant(2000.0) << "请选择资金流出的机构！";
        QTest::newRow("receiver and amount") << none << QVariant(3) << day << QVariant(2000.0) << "请选择资金流出的机构！";
        QTest::newRow("payer only") << QVariant(1) << none << day << none << "请选择资金流入的机构！";
        QTest::newRow("both owners, no date") << QVariant(1) << QVariant(3) << none << QVariant(2000.0) << "请输入资金发生日期！";
        QTest::newRow("both owners") << QVariant(1) << QVariant(3) << day << none << "请输入资金发生额！";
        QTest::newRow("complete") << QVariant(1) << QVariant(3) << day << QVariant(2000.0) << "";
    }
    void transferChecksComeInOrder()
    {
        QFETCH(QVariant, from);
        QFETCH(QVariant, to);
        QFETCH(QVariant, day);
        QFETCH(QVariant, amount);
        QFETCH(QString, refusal);
        DataSet *transfers = DMCwgl().ADOQRChargeOwnFlow();
        // Closing and reopening rereads the emptied table before the new row is appended.
        transfers->close();
        transfers->open();
        transfers->append();
        // A new transfer starts unconfirmed before any value is set.
        QCOMPARE(transfers->value("AffirmOK").toInt(), 0);
        transfers->setValue("FromOwnID", from);
        transfers->setValue("ToOwnID", to);
        transfers->setValue("FinanceDate", day);
        transfers->setValue("ChargeFlow", amount);
        // post succeeds exactly when no refusal is expected.
        QCOMPARE(transfers->post(), refusal.isEmpty());
        QCOMPARE(m_prompts->texts(), refusal.isEmpty() ? QStringList() : QStringList{refusal});
        // A refused post stores nothing, and an accepted one stores the only row, since init
        // emptied the table.
        QCOMPARE(db->scalar("select count(*) from Finace_ChargeOwnFlow").toInt(), refusal.isEmpty() ? 1 : 0);
    }

    // Owner numbers show the names of the owner list, which leaves out the driver; a
    // number the list lacks shows as itself.
    void ownersShowTheirNames_data()
    {
        // owner goes into both a driver entry and a transfer; shown is the text its owner field
        // must display.
        QTest::addColumn<QVariant>("owner");
        QTest::addColumn<QString>("shown");
        QTest::newRow("head office") << QVariant(1) << "总公司";
        QTest::newRow("office") << QVariant(3) << "城东办事处";
        // Owner 2 exists but the owner list leaves it out, so the bare number is shown.
        QTest::newRow("driver, not in the list") << QVariant(2) << "2";
        QTest::newRow("no such owner") << QVariant(99) << "99";
        // A null owner shows as empty text.
        QTest::newRow("none") << QVariant() << "";
    }
    void ownersShowTheirNames()
    {
        QFETCH(QVariant, owner);
        QFETCH(QString, shown);
        db->execute("insert into Finace_ChargeDriver (DriverID, FromChargeOwnID) values (7, :o)", {{"o", owner}});
        // A transfer needs owners, so the null case stores owner 1 and its transfer is not checked
        // below.
        db->execute("insert into Finace_ChargeOwnFlow (FromOwnID, ToOwnID, ChargeFlow) values (:o, :o, 1)",
                    {{"o", owner.isNull() ? QVariant(1) : owner}});
        DataSet *entries = DMCwgl().ADOQRChargeDriver();
        entries->close();
        // The entries dataset is filtered by driver, so only the row just inserted for driver 7 is
        // read.
        entries->setParam("DriverID", 7);
        entries->open();
        QCOMPARE(entries->fieldByName("FromChargeOwnID")->displayText(), shown);
        DataSet *transfers = DMCwgl().ADOQRChargeOwnFlow();
        transfers->close();
        transfers->open();
        // Only when a real owner was stored do the transfer's two owner fields show the expected
        // text.
        if (!owner.isNull()) {
            QCOMPARE(transfers->fieldByName("FromOwnID")->displayText(), shown);
            QCOMPARE(transfers->fieldByName("ToOwnID")->displayText(), shown);
        }
    }

    // Typing a name stores the owner's number; a text that names no owner changes nothing.
    // An owner added to the list is shown once the list is read again.
    void ownerNamesAreTypedAndFollowTheList()
    {
        DataSet *entries = DMCwgl().ADOQRChargeDriver();
        entries->close();
        entries->setParam("DriverID", 7);
        entries->open();
        entries->append();
        Field *source = entries->fieldByName("FromChargeOwnID");
        // A name from the owner list is stored as its number, here office 3.
        source->setText(QStringLiteral("城东办事处"));
        QCOMPARE(source->value().toInt(), 3);
        // The driver's name is not in the list, so the value keeps the 3 set before.
        source->setText(QStringLiteral("司机"));
        QCOMPARE(source->value().toInt(), 3);
        entries->cancel();

        // This owner is added after the module read its owner list.
        const qint64 added = db->insertReturningId("insert into Work_ChargeOwn (OwnName) values ('城西办事处')", {}, "OwnID");
        db->execute("insert into Finace_ChargeDriver (DriverID, FromChargeOwnID) values (7, :o)", {{"o", added}});
        entries->close();
        entries->open();
        // Until the list is read again, the new number shows as itself.
        QCOMPARE(entries->fieldByName("FromChargeOwnID")->displayText(), QString::number(added));
        // Requerying the owner list updates the entries' display without reopening them.
        DMCwgl().ADOQRChargeOwn()->requery();
        QCOMPARE(entries->fieldByName("FromChargeOwnID")->displayText(), QStringLiteral("城西办事处"));
        // The owner is removed and the list reread, so other tests see the original owners.
        db->execute("delete from Work_ChargeOwn where OwnID = :o", {{"o", added}});
        DMCwgl().ADOQRChargeOwn()->requery();
    }

    void settledStateOfDriverEntries_data()
    {
        // stored is the SettleOK value in the table; typed is the text entered; shownBefore is the
        // text displayed for stored; storedAfter is the value the typed text leaves.
        QTest::addColumn<int>("stored");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shownBefore");
        QTest::addColumn<int>("storedAfter");
        // SettleOK 0 shows the settled text and 1 the open text, so typing the open text stores 1.
        QTest::newRow("settled, typed open") << 0 << "未结清" << "结清" << 1;
        QTest::newRow("open, typed settled") << 1 << "结清" << "未结清" << 0;
        // Text that is neither state leaves the stored 0 unchanged.
        QTest::newRow("other text changes nothing") << 0 << "已付" << "结清" << 0;
    }
    void settledStateOfDriverEntries()
    {
        QFETCH(int, stored);
        QFETCH(QString, typed);
        QFETCH(QString, shownBefore);
        QFETCH(int, storedAfter);
        db->execute("insert into Finace_ChargeDriver (DriverID, SettleOK) values (7, :s)", {{"s", stored}});
        DataSet *entries = DMCwgl().ADOQRChargeDriver();
        entries->close();
        entries->setParam("DriverID", 7);
        entries->open();
        Field *settled = entries->fieldByName("SettleOK");
        QCOMPARE(settled->displayText(), shownBefore);
        // The entry is put in edit state so setText can change the field; the cancel afterwards
        // discards the change.
        entries->edit();
        settled->setText(typed);
        QCOMPARE(settled->value().toInt(), storedAfter);
        entries->cancel();
    }

    // A balance left at an exact half cent by a payment keeps the even cent, on the
    // server as in the program.
    void balancesRoundHalvesToTheEvenCent_data()
    {
        QTest::addColumn<double>("before");
        QTest::addColumn<double>("paid");
        QTest::addColumn<double>("after");
        // Each difference is an exact binary fraction, so the half cent is exact: 0.625 − 0.5 =
        // 0.125 → 0.12, 0.875 − 0.5 = 0.375 → 0.38 and 0.375 − 0.5 = −0.125 → −0.12.
        QTest::newRow("0.125 down") << 0.625 << 0.5 << 0.12;
        QTest::newRow("0.375 up") << 0.875 << 0.5 << 0.38;
        QTest::newRow("-0.125 down") << 0.375 << 0.5 << -0.12;
        QTest::newRow("whole cents") << 800.0 << 500.0 << 300.0;
    }
    void balancesRoundHalvesToTheEvenCent()
    {
        QFETCH(double, before);
        QFETCH(double, paid);
        QFETCH(double, after);
        // With one driver in the table, the unfiltered select after the posting reads this
        // driver's balance.
        db->execute("delete from Info_Driver");
        const qint64 driver = db->insertReturningId(
            "insert into Info_Driver (DriverNO, DriverName, EmpState, TotalChargeDriver) values ('D1', '王师傅', 0, :b)",
            {{"b", before}}, "DriverID");
        // A negative amount takes the payment off the stored balance; nothing is written until
        // run() is called.
        Posting(*db).addToBalance("Info_Driver", "TotalChargeDriver", "DriverID", driver, -paid).run();
        // The stored value is compared exactly, so the database itself must hold the rounded cent.
        QCOMPARE(db->scalar("select TotalChargeDriver from Info_Driver").toDouble(), after);
        db->execute("delete from Info_Driver");
    }

    void booksCheckNamesEachPartyOffItsEntries()
    {
        db->execute("delete from Info_Driver");
        db->execute("delete from Info_Customer");
        const qint64 driver = db->insertReturningId(
            "insert into Info_Driver (DriverNO, DriverName, EmpState, TotalChargeDriver) values ('D1', '王师傅', 0, 500)",
            {}, "DriverID");
        // 800 owed less 300 paid is 500, the stored balance, and the carrier has balance 0 and no
        // entries, so the first check finds nothing.
        db->execute("insert into Finace_ChargeDriver (DriverID, ShipChargeDriver, ChargeToDriver) values (:d, 800, 300)",
                    {{"d", driver}});
        db->execute("insert into Info_Mid_Client (Mid_SName, Mid_Namecode, Mid_C, NowBalance) values ('顺', 'M1', '顺达物流', 0)");
        QVERIFY(checkBooks(*db).isEmpty());

        // The driver's balance now drifts by 0.01, and a consignor entry of 120 due less 20 paid
        // refers to customer 999, which has no record.
        db->execute("update Info_Driver set TotalChargeDriver = 500.01");
        db->execute("insert into Finace_ChargeCustomer (CustomerID, ChargeDue, ChargHas) values (999, 120, 20)");
        const QList<BooksDiscrepancy> found = checkBooks(*db);
        // The consignor comes first. difference is stored minus entries: 0 − 100 = −100 for the
        // missing customer and 500.01 − 500 = 0.01 for the driver.
        QCOMPARE(found.size(), 2);
        QCOMPARE(found[0].party, QStringLiteral("托运人 ID 999（无此记录）"));
        QCOMPARE(found[0].stored, 0.0);
        QCOMPARE(found[0].entries, 100.0);
        QCOMPARE(found[0].difference, -100.0);
        QCOMPARE(found[1].party, QStringLiteral("司机 D1 王师傅"));
        QCOMPARE(found[1].stored, 500.01);
        QCOMPARE(found[1].entries, 500.0);
        QCOMPARE(found[1].difference, 0.01);
        // The tables are emptied again so later tests start without these parties.
        db->execute("delete from Finace_ChargeCustomer");
        db->execute("delete from Info_Driver");
        db->execute("delete from Info_Mid_Client");
    }
};

FREIGHT_TEST_MAIN(FinanceDataModuleTest)
#include "test_finance_data_module.moc"
