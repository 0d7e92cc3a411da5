/*
 * Exercises the waybill data set from the shared module directly, without windows: a new waybill's
 * number and flags, the ordered checks that refuse a post, redrawing a number another connection
 * already stored, rounding money on post, and the texts coded and key columns show. initTestCase
 * seeds one consignor, one consignee and an extra owner and keeps their ids. init reinstalls the
 * scripted prompts, empties Work_SubmitBill and reopens the data set, so each test starts with no
 * rows. appendComplete builds a waybill every check accepts, so each test changes only what it
 * examines, and cleanup cancels an insert a refused post left open.
 */
#include "dataset.h"
#include "master_data_module.h"
#include "scripted_prompts.h"
#include "test_database.h"
#include "waybill_data_module.h"

#include "test_main.h"

#include <QtTest>

// The waybill record of the shared data set: what a new waybill starts with, the checks
// before it is stored, its number when another workstation took it, money on store, and
// the texts its coded and key columns show.
class WaybillRecordsTest : public QObject
{
    Q_OBJECT
private:
    TestDatabase m_test;
    Database *db = nullptr;
    ScriptedPrompts *m_prompts = nullptr;
    // Ids read once at start; m_drawType is the first DrawTypeID the program database returns.
    QVariant m_consignor, m_consignee, m_drawType, m_otherOwner;

    DataSet *bills() { return DMYwcl().ADOQrSubmitBill(); }
    QVariant id(const QString &sql) { return db->scalar(sql); }

    // A new waybill that every check accepts.
    void appendComplete()
    {
        bills()->append();
        const QVariantMap values{{"DrawType", m_drawType}, {"ChargeType", 0}, {"GoodsName", QStringLiteral("服装")},
                                 {"Amount", 3}, {"TotalCharge", 37.5}, {"BalanceType", QStringLiteral("已付")},
                                 {"CustomerID", m_consignor}, {"DrawNameID", m_consignee}};
        for (auto it = values.begin(); it != values.end(); ++it)
            bills()->setValue(it.key(), it.value());
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_test.openProgramDatabase(&error, QStringLiteral("pw")), qPrintable(error));
        db = &m_test.db();
        db->execute("insert into Info_Customer (CustomerNo, CustomerName, SimpleCustomer, ChargeType, WeightPrice) "
                    "values ('K1', '杭州华丰纺织有限公司', '华丰', 0, 1)");
        db->execute("insert into Info_DrawMan (DrawManNo, DrawManName, SimpleDrawMan, Tel) values ('S1', '王芳', '王', '1')");
        db->execute("insert into Work_ChargeOwn (OwnName) values ('上海办')");
        m_consignor = id("select CustomerID from Info_Customer");
        m_consignee = id("select DrawManID from Info_DrawMan");
        m_drawType = id("select DrawTypeID from Work_DrawType");
        m_otherOwner = id("select OwnID from Work_ChargeOwn where OwnName = '上海办'");
    }

    void init()
    {
        m_prompts = ScriptedPrompts::install();
        // Rows from the previous test are deleted before reopening so counts and first() see only
        // this test's waybill.
        db->execute("delete from Work_SubmitBill");
        bills()->close();
        bills()->open();
    }

    void cleanup()
    {
        // A refused post leaves the data set inserting; cancelling keeps that row from reaching
        // the next test.
        if (bills()->isEditing())
            bills()->cancel();
    }

    void newWaybillStartsUnshippedWithTheNextNumber()
    {
        const SqlRecord series = db->rows("select Prefix, NextNo, NoLength from Sys_TableDefines "
                                          "where TableName = 'Work_SubmitBill'").first();
        // Prefix, then NextNo zero-padded to NoLength digits: prefix P, NextNo 42, length 6 gives
        // P000042.
        const QString expected = series.value("Prefix").toString() +
                                 QStringLiteral("%1").arg(series.value("NextNo").toLongLong(),
                                                          series.value("NoLength").toInt(), 10, QChar(u'0'));
        appendComplete();
        QCOMPARE(bills()->value("BillCode").toString(), expected);
        QVERIFY(bills()->post());
        const SqlRecord stored = db->rows("select DeliveryOK, SettleOK, ReciveOK, AffirmOK, SubmitAffirmOK, "
                                          "GoodsValueAffirmOK, GoodsValueCompanyOK, BillCode from Work_SubmitBill").first();
        // In select order, DeliveryOK, SettleOK and ReciveOK start at 1 and the four confirmation
        // flags at 0.
        const QList<int> flags{1, 1, 1, 0, 0, 0, 0};
        for (int i = 0; i < flags.size(); ++i)
            QCOMPARE(stored.value(i).toInt(), flags[i]);
        QCOMPARE(stored.value(7).toString(), expected);
        // The row as read back matches the server, so the next edit is no false conflict.
        bills()->edit();
        bills()->setValue("GoodsName", QStringLiteral("布料"));
        QVERIFY(bills()->post());
        QVERIFY(m_prompts->shown.isEmpty());
    }

    void checksRefuseInOrder_data()
    {
        QTest::addColumn<QVariantMap>("changes");
        QTest::addColumn<QString>("message");
        // A null QVariant clears a field.
        const QVariant none;
        QTest::newRow("complete") << QVariantMap{} << QString();
        // A number of spaces only counts as no number.
        QTest::newRow("no number") << QVariantMap{{"BillCode", QString("  ")}} << QStringLiteral("请输入单据号！");
        QTest::newRow("no pickup method") << QVariantMap{{"DrawType", none}} << QStringLiteral("请输入送货方式！");
        QTest::newRow("no pricing method") << QVariantMap{{"ChargeType", none}} << QStringLiteral("请输入计费方法！");
        QTest::newRow("no goods") << QVariantMap{{"GoodsName", QString()}} << QStringLiteral("请输入物品！");
        QTest::newRow("no pieces") << QVariantMap{{"Amount", none}} << QStringLiteral("请输入数量（件数）！");
        QTest::newRow("no total") << QVariantMap{{"TotalCharge", none}} << QStringLiteral("合计费用不能为空！");
        QTest::newRow("no settlement") << QVariantMap{{"BalanceType", none}} << QStringLiteral("请输入结算方式！");
        QTest::newRow("total 0") << QVariantMap{{"TotalCharge", 0.0}} << QStringLiteral("请正确输入合计费用！");
        // 0.004 is below a cent and is refused like zero.
        QTest::newRow("total below a cent") << QVariantMap{{"TotalCharge", 0.004}} << QStringLiteral("请正确输入合计费用！");
        QTest::newRow("negative total") << QVariantMap{{"TotalCharge", -5.0}} << QStringLiteral("请正确输入合计费用！");
        // The goods payment amount and its owner must be given together; either alone is refused.
        QTest::newRow("owner without amount") << QVariantMap{{"GoodsValueOwnID", 1}} << QStringLiteral("请输入代结货款额！");
        QTest::newRow("amount without owner") << QVariantMap{{"GoodsValue", 1500.0}} << QStringLiteral("请输入代结货款归属！");
        QTest::newRow("goods payment with owner") << QVariantMap{{"GoodsValue", 1500.0}, {"GoodsValueOwnID", 1}} << QString();
        QTest::newRow("no consignor") << QVariantMap{{"CustomerID", none}} << QStringLiteral("请输入托运人！");
        QTest::newRow("no consignee") << QVariantMap{{"DrawNameID", none}} << QStringLiteral("请输入收货人！");
        // Three failures at once show only the goods message, so goods is checked before the total
        // and the consignor.
        QTest::newRow("first failure wins") << QVariantMap{{"CustomerID", none}, {"GoodsName", none}, {"TotalCharge", 0.0}}
                                            << QStringLiteral("请输入物品！");
    }

    void checksRefuseInOrder()
    {
        QFETCH(QVariantMap, changes);
        QFETCH(QString, message);
        appendComplete();
        for (auto it = changes.begin(); it != changes.end(); ++it)
            bills()->setValue(it.key(), it.value());
        const bool stored = bills()->post();
        // A refusal shows exactly one message, leaves the data set inserting and stores nothing;
        // acceptance stores the one row and returns to Browse.
        QCOMPARE(stored, message.isEmpty());
        QCOMPARE(m_prompts->texts(), message.isEmpty() ? QStringList() : QStringList{message});
        QCOMPARE(bills()->state(), stored ? DataSet::State::Browse : DataSet::State::Insert);
        QCOMPARE(db->scalar("select count(*) from Work_SubmitBill").toInt(), stored ? 1 : 0);
    }

    // Another workstation stored a waybill under the number this one drew: the store
    // draws again and succeeds without a word, and both waybills keep their numbers.
    void numberTakenByAnotherWorkstationIsDrawnAgain()
    {
        // A second connection stands in for another workstation.
        Database other;
        other.open(m_test.settings());
        appendComplete();
        const QString drawn = bills()->value("BillCode").toString();
        // The rival row is stored after the number was drawn and before the post, so the post
        // meets a BillCode already taken.
        other.execute("insert into Work_SubmitBill (BillCode, GoodsName) values (:c, '别人的')", {{"c", drawn}});

        QVERIFY(bills()->post());
        QVERIFY(m_prompts->shown.isEmpty());
        const QString stored = bills()->value("BillCode").toString();
        // The post drew a new number instead of failing or overwriting the rival row.
        QVERIFY(stored != drawn);
        QCOMPARE(db->scalar("select BillCode from Work_SubmitBill where GoodsName = '服装'").toString(), stored);
        QCOMPARE(other.scalar("select GoodsName from Work_SubmitBill where BillCode = :c", {{"c", drawn}}).toString(),
                 QStringLiteral("别人的"));
    }

    void moneyIsStoredToTheCent()
    {
        appendComplete();
        // The expected cents are 33.333 → 33.33, 0.125 → 0.12, 2.675 → 2.68 and 1.005 × 3 → 3.02.
        const QVariantMap typed{{"ShipCharge", 33.333}, {"InsureCharge", 0.125}, {"TotalCharge", 2.675},
                                {"DeliverCharge", 1.005 * 3}, {"GoodsValue", 1500.0}, {"GoodsValueOwnID", 1},
                                {"WeightPrice", 3.3333}, {"Weight", 10.0}};
        for (auto it = typed.begin(); it != typed.end(); ++it)
            bills()->setValue(it.key(), it.value());
        QVERIFY(bills()->post());
        const SqlRecord r = db->rows("select ShipCharge, InsureCharge, TotalCharge, DeliverCharge, GoodsValue, "
                                     "WeightPrice from Work_SubmitBill").first();
        QCOMPARE(r.value(0).toDouble(), 33.33);
        QCOMPARE(r.value(1).toDouble(), 0.12);
        QCOMPARE(r.value(2).toDouble(), 2.68);
        QCOMPARE(r.value(3).toDouble(), 3.02);
        QCOMPARE(r.value(4).toDouble(), 1500.0);
        // Prices are no amounts of money: they keep their digits.
        QCOMPARE(r.value(5).toDouble(), 3.3333);
        // After post the data set itself holds the rounded total, not the typed 2.675.
        QCOMPARE(bills()->value("TotalCharge").toDouble(), 2.68);
    }

    void columnsShowTheirTexts()
    {
        appendComplete();
        // OwnID 1 shows as 总公司, the owner the program database already holds under that id.
        bills()->setValue("OwnID", 1);
        bills()->setValue("GoodsValueOwnID", m_otherOwner);
        bills()->setValue("GoodsValue", 10.0);
        bills()->setValue("Need_R_Code", 0);
        QVERIFY(bills()->post());
        // Coded columns show their texts: ChargeType 0 is 重量, DeliveryOK 1 is 未发货, Need_R_Code 0
        // is 否; key columns show the name of the row they point to.
        const QList<QPair<QString, QString>> shown{{"CustomerID", QStringLiteral("杭州华丰纺织有限公司")},
                                                   {"DrawNameID", QStringLiteral("王芳")},
                                                   {"OwnID", QStringLiteral("总公司")},
                                                   {"GoodsValueOwnID", QStringLiteral("上海办")},
                                                   {"DrawType", QStringLiteral("送货上门")},
                                                   {"ChargeType", QStringLiteral("重量")},
                                                   {"DeliveryOK", QStringLiteral("未发货")},
                                                   {"SettleOK", QStringLiteral("未结清")},
                                                   {"Need_R_Code", QStringLiteral("否")}};
        for (const auto &[column, text] : shown)
            QCOMPARE(bills()->fieldByName(column)->displayText(), text);
        bills()->edit();
        // Setting a column's text stores its code: 面议 becomes 2 and 是 becomes 1.
        bills()->fieldByName("ChargeType")->setText(QStringLiteral("面议"));
        bills()->fieldByName("Need_R_Code")->setText(QStringLiteral("是"));
        QVERIFY(bills()->post());
        QCOMPARE(db->scalar("select ChargeType from Work_SubmitBill").toInt(), 2);
        QCOMPARE(db->scalar("select Need_R_Code from Work_SubmitBill").toInt(), 1);

        // A renamed consignor shows under its new name.
        DataSet *consignors = DMZldj().ADOQrCustomer();
        consignors->open();
        consignors->edit();
        consignors->setValue("CustomerName", QStringLiteral("华丰集团"));
        QVERIFY(consignors->post());
        QCOMPARE(bills()->fieldByName("CustomerID")->displayText(), QStringLiteral("华丰集团"));

        // The return-receipt list: dispatched waybills needing a receipt, arrived or not.
        db->execute("update Work_SubmitBill set ConsignBillID = 7, DeliveryOK = 0");
        DataSet *receipts = DMYwcl().ADOQRReturnBillCode();
        receipts->open();
        // ReciveOK 1 shows 未到货; once set to 0 and requeried it shows 已到货.
        QCOMPARE(receipts->fieldByName("ReciveOK")->displayText(), QStringLiteral("未到货"));
        QCOMPARE(receipts->fieldByName("CustomerID")->displayText(), QStringLiteral("华丰集团"));
        db->execute("update Work_SubmitBill set ReciveOK = 0");
        receipts->requery();
        QCOMPARE(receipts->fieldByName("ReciveOK")->displayText(), QStringLiteral("已到货"));
        receipts->close();
    }
};

FREIGHT_TEST_MAIN(WaybillRecordsTest)
#include "test_waybill_records.moc"
