/*
 * Exercises the waybill, shipment and lookup tables of a newly opened program database: their
 * standard rows and defaults, unique constraints turned into clerk messages by userMessage,
 * redrawing a taken number through BillNumbering::retryOnCodeCollision, and the name check in the
 * data sets of DMYwcl. init installs ScriptedPrompts before each test; the tests read what the
 * clerk was shown through its shown and texts(). init also empties the tables, but not
 * Work_ChargeOwn, whose rows 1 and 2 are standard. Tests that add payment owners remove rows above
 * OwnID 2 themselves.
 */
#include "bill_numbering.h"
#include "dataset.h"
#include "schema.h"
#include "scripted_prompts.h"
#include "test_database.h"
#include "waybill_data_module.h"

#include "test_main.h"

#include <QtTest>

// The waybill, shipment and lookup tables as a new database has them, their unique rules
// as the server and the data sets enforce them.
class WaybillTablesTest : public QObject
{
    Q_OBJECT
private:
    TestDatabase m_test;
    Database *db = nullptr;
    ScriptedPrompts *m_prompts = nullptr;

    // Looks the data set up by object name among the module's children; nullptr when there is
    // none, which the test checks before using it.
    DataSet *lookupDataSet(const QString &name) { return DMYwcl().findChild<DataSet *>(name); }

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
        db->execute("delete from Work_SubmitBill");
        db->execute("delete from Work_ConsignBill");
        db->execute("delete from Work_DrawType");
        // Work_ChargeOwn is left out here because its two standard rows must survive for
        // newDatabaseHasTheStandardRows.
        db->execute("delete from Info_BackCode_org");
    }

    void newDatabaseHasTheStandardRows()
    {
        QList<QPair<int, QString>> owners;
        for (const SqlRecord &r : db->rows("select OwnID, OwnName from Work_ChargeOwn order by OwnID"))
            owners << qMakePair(r.value(0).toInt(), r.value(1).toString());
        QCOMPARE(owners, (QList<QPair<int, QString>>{{1, QStringLiteral("总公司")}, {2, QStringLiteral("司机")}}));
        QStringList types;
        for (const SqlRecord &r : db->rows("select BalanceTypeName from Work_BalanceType"))
            types << r.value(0).toString();
        // The query has no order by, so both lists are sorted before comparing.
        types.sort();
        QStringList expected{QStringLiteral("已付"), QStringLiteral("未付"), QStringLiteral("货到付款")};
        expected.sort();
        QCOMPARE(types, expected);
        QCOMPARE(db->scalar("select count(*) from Work_InsureRate").toInt(), 1);
        QCOMPARE(db->scalar("select Rate from Work_InsureRate").toDouble(), 0.0);
    }

    // Rows that statements write (not only the windows) start in the state of a new record;
    // the dispatch list shows only waybills that have not arrived.
    void newRowsStartOpen()
    {
        db->execute("insert into Work_SubmitBill (BillCode) values ('W1')");
        const SqlRecord waybill = db->rows("select ReciveOK, DeliveryOK, SettleOK, AffirmOK, GoodsValueAffirmOK, "
                                           "SubmitAffirmOK, GoodsValueCompanyOK, Need_R_Code, ConsignBillID "
                                           "from Work_SubmitBill").first();
        // Expected values for the first eight selected columns in order: ReciveOK, DeliveryOK and
        // SettleOK are 1, the four affirm flags 0, Need_R_Code 1. Column 8, ConsignBillID, is
        // checked for null on its own.
        const QList<int> flags{1, 1, 1, 0, 0, 0, 0, 1};
        for (int i = 0; i < flags.size(); ++i)
            QCOMPARE(waybill.value(i).toInt(), flags[i]);
        QVERIFY(waybill.value(8).isNull());

        db->execute("insert into Work_ConsignBill (BillCode) values ('S1')");
        const SqlRecord shipment = db->rows("select AffirmOK, SettleOK, Transfer from Work_ConsignBill").first();
        QCOMPARE(shipment.value(0).toInt(), 0);
        QCOMPARE(shipment.value(1).toInt(), 1);
        QCOMPARE(shipment.value(2).toInt(), 0);
    }

    void uniqueRulesReachTheClerk_data()
    {
        QTest::addColumn<QString>("insert");
        QTest::addColumn<QString>("constraint");
        QTest::addColumn<QString>("message");
        QTest::newRow("waybill number") << "insert into Work_SubmitBill (BillCode) values ('TY1')"
                                        << "UQ_SubmitBillCode" << QStringLiteral("托运单号已存在，不能重复输入！");
        QTest::newRow("shipment number") << "insert into Work_ConsignBill (BillCode) values ('FH1')"
                                         << "UQ_ConsignBillCode" << QStringLiteral("发货单据号已存在，不能重复输入！");
        QTest::newRow("pickup method") << "insert into Work_DrawType (DrawType) values ('自提')"
                                       << "UQ_DrawType" << QStringLiteral("您已输入此提货方式！");
        QTest::newRow("payment owner") << "insert into Work_ChargeOwn (OwnName) values ('深圳办')"
                                       << "UQ_ChargeOwnName" << QStringLiteral("您已输入此款项归属！");
        QTest::newRow("feedback organisation") << "insert into Info_BackCode_org (BackCodeOrg) values ('广州站')"
                                               << "UQ_BackCodeOrg" << QStringLiteral("您已输入此机构！");
    }

    void uniqueRulesReachTheClerk()
    {
        QFETCH(QString, insert);
        QFETCH(QString, constraint);
        QFETCH(QString, message);
        // The first insert must succeed, so the second differs from it only by being a duplicate;
        // the constraint name is compared ignoring letter case.
        db->execute(insert);
        try {
            db->execute(insert);
            QFAIL("a duplicate was stored");
        } catch (const DbError &e) {
            QVERIFY(e.isUniqueViolation());
            QCOMPARE(e.constraintName().toLower(), constraint.toLower());
            // userMessage maps the server's error to the text the clerk sees, which must match the
            // data column word for word.
            QCOMPARE(userMessage(e, db), message);
        }
        // Work_ChargeOwn is not emptied by init, so the owner row added by the "payment owner"
        // case is removed here, leaving the two standard rows.
        db->execute("delete from Work_ChargeOwn where OwnID > 2");
    }

    // Another workstation took the number meanwhile: the store draws a fresh one and
    // succeeds, without a word to the clerk.
    void takenNumberIsDrawnAgain_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("constraint");
        QTest::newRow("waybill") << "Work_SubmitBill" << "UQ_SubmitBillCode";
        QTest::newRow("shipment") << "Work_ConsignBill" << "UQ_ConsignBillCode";
    }

    void takenNumberIsDrawnAgain()
    {
        QFETCH(QString, table);
        QFETCH(QString, constraint);
        // Draws a number and stores it directly. NextNo is then stepped back by one so the next
        // draw hands out the same, now taken, number, as if another workstation had used it
        // meanwhile.
        const QString taken = BillNumbering::getNewBillNo(*db, table, "BillCode");
        db->execute(QStringLiteral("insert into %1 (BillCode) values (:c)").arg(table), {{"c", taken}});
        db->execute("update Sys_TableDefines set NextNo = NextNo - 1 where TableName = :t", {{"t", table}});

        DataSet bills(db);
        bills.setSql(QStringLiteral("select * from %1").arg(table));
        // Registered before open and post, so the post that hits the constraint draws a new number
        // and tries again.
        BillNumbering::retryOnCodeCollision(bills, constraint, table, "BillCode");
        bills.open();
        bills.append();
        bills.setValue("BillCode", BillNumbering::getNewBillNo(*db, table, "BillCode"));
        // Confirms the rewind worked: the data set starts out with the taken number.
        QCOMPARE(bills.value("BillCode").toString(), taken);
        QVERIFY(bills.post());
        // The retry happens without any prompt to the clerk.
        QVERIFY(m_prompts->shown.isEmpty());
        const QString stored = bills.value("BillCode").toString();
        // The row was stored under a different number, and that number occurs exactly once in the
        // table.
        QVERIFY(stored != taken);
        QCOMPARE(db->scalar(QStringLiteral("select count(*) from %1 where BillCode = :c").arg(table), {{"c", stored}}).toInt(), 1);
    }

    // The module's data sets refuse a second row of the same name before it reaches the
    // server; a row stored again under its own name is not a duplicate.
    void lookupNamesAreUnique_data()
    {
        QTest::addColumn<QString>("dataSet");
        QTest::addColumn<QString>("nameField");
        QTest::addColumn<QString>("existing");
        QTest::addColumn<QString>("message");
        QTest::newRow("pickup method") << "ADOQrDrawType" << "DrawType" << QStringLiteral("送货上门")
                                       << QStringLiteral("您已输入此提货方式！");
        QTest::newRow("payment owner") << "ADOQrChargeOwn" << "OwnName" << QStringLiteral("上海办")
                                       << QStringLiteral("您已输入此款项归属！");
    }

    void lookupNamesAreUnique()
    {
        QFETCH(QString, dataSet);
        QFETCH(QString, nameField);
        QFETCH(QString, existing);
        QFETCH(QString, message);
        DataSet *d = lookupDataSet(dataSet);
        QVERIFY(d);
        d->open();
        d->append();
        d->setValue(nameField, existing);
        // The first row with the name is stored; the second append with the same name must be
        // refused by the data set itself.
        QVERIFY(d->post());
        d->append();
        d->setValue(nameField, existing);
        // A refused post shows exactly the one message and leaves the data set in Insert, so the
        // clerk can correct the name; cancel then drops the row.
        QVERIFY(!d->post());
        QCOMPARE(m_prompts->texts(), QStringList{message});
        QCOMPARE(d->state(), DataSet::State::Insert);
        d->cancel();

        // Storing the existing row again under its own name is allowed. The prompt count stays at
        // the one message from the refused insert.
        QVERIFY(d->locate(nameField, existing));
        d->edit();
        d->setValue(nameField, existing);
        QVERIFY(d->post());
        QCOMPARE(m_prompts->shown.size(), 1);
        d->close();
        // Only the payment owner case leaves a row that init would not clear.
        db->execute("delete from Work_ChargeOwn where OwnID > 2");
    }
};

FREIGHT_TEST_MAIN(WaybillTablesTest)
#include "test_waybill_tables.moc"
