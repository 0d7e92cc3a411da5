/*
 * Exercises Settlement and CompanyLedger directly on a database from BooksFixture, without
 * windows. owe() gives a party one confirmed entry dated 2026-01-05 and a matching balance.
 * newEntries() then reads only rows with other dates, so checkAccountCommand can compare what a
 * payment or adjustment added against the account tables, the balance text and the confirmed
 * ledger rows, and finally run checkBooks. Failure tests hand a command to the fixture's
 * failEachWriteInTurn, and race tests start SETTLEMENT_WORKER processes through RaceWorkers with
 * the fixture's connection settings. init resets the fixture's tables and removes categories added
 * beyond the seeded 15, so category ids start again at 16.
 */
#include "books_check.h"
#include "books_fixture.h"
#include "company_ledger.h"
#include "money.h"
#include "race_workers.h"
#include "settlement.h"

#include "test_main.h"

#include <QtTest>

// Payments and adjustments of the three accounts, the company ledger's daily entries,
// transfers and categories, and the ledger query's totals: what each books, what each
// refuses, that a failure at any write leaves nothing behind, and that two workstations
// confirming at once book once.
namespace {

using Settlement::Party;

} // namespace

class SettlementTest : public QObject
{
    Q_OBJECT
private:
    // Holds the database and the ids of the seeded consignor, driver, carrier and office; office
    // is reassigned when a test deletes and recreates it.
    BooksFixture m_books;
    Database *db = nullptr;

    // Everything a command here may change.
    QStringList books()
    {
        // Adds the transfer and daily entry tables to the fixture's own snapshot, so confirmations
        // are covered as well as payments.
        return m_books.books(
            {"select * from Finace_ChargeOwnFlow order by FlowID", "select * from finace_dayIO order by DayIOID"});
    }

    qint64 partyId(Party party) const
    {
        // Any value other than the consignor or the driver maps to the carrier's id.
        return party == Party::Consignor ? m_books.customer : party == Party::Driver ? m_books.driver : m_books.carrier;
    }

    // The party owes or is owed this much by one entry, as arrival or confirmation leave it.
    void owe(Party party, double owed)
    {
        // The 2026-01-05 date marks this row so newEntries can exclude it, and setting the balance
        // to the same amount keeps checkBooks clean before the command runs.
        switch (party) {
        case Party::Consignor:
            db->execute("insert into Finace_ChargeCustomer (CustomerID, CustomerNo, CustomerName, ChargeDue, ChargeDate, "
                        "AffirmOK) values (:id, 'C001', '宏远贸易', :owed, '2026-01-05', 1)",
                        {{"id", m_books.customer}, {"owed", owed}});
            db->execute("update Info_Customer set NowBalance = :owed", {{"owed", owed}});
            break;
        case Party::Driver:
            db->execute("insert into Finace_ChargeDriver (DriverID, DriverNo, DriverName, ShipChargeDriver, FinanceDate, "
                        "AffirmOK) values (:id, 'D001', '王师傅', :owed, '2026-01-05', 1)",
                        {{"id", m_books.driver}, {"owed", owed}});
            db->execute("update Info_Driver set TotalChargeDriver = :owed", {{"owed", owed}});
            break;
        case Party::Carrier:
            db->execute("insert into Finace_Mid_Client (Mid_ID, Mid_NameCode, Mid_C, WillPay, Ndate, AOK, BillCode) "
                        "values (:id, 'M001', '顺达物流', :owed, '2026-01-05', 1, 'FH001')",
                        {{"id", m_books.carrier}, {"owed", owed}});
            db->execute("update Info_Mid_Client set NowBalance = :owed", {{"owed", owed}});
            break;
        }
    }

    // The entries the commands write, without the one owe() wrote.
    QStringList newEntries(Party party)
    {
        switch (party) {
        case Party::Consignor:
            return m_books.rows("select CustomerName, ChargeDue, ChargHas, ChargeDate, ChargeMan, Operator, Remark, AffirmOK "
                                "from Finace_ChargeCustomer where ChargeDate <> '2026-01-05' order by ChargeID");
        case Party::Driver:
            return m_books.rows("select DriverName, ShipChargeDriver, ChargeToDriver, FinanceDate, FromChargeOwnID, Operator, "
                                "Remark, AffirmOK from Finace_ChargeDriver where FinanceDate <> '2026-01-05' order by ChargeID");
        case Party::Carrier:
            return m_books.rows("select Mid_C, WillPay, Paid, Ndate, PayMan, Remark, AOK from Finace_Mid_Client "
                                "where Ndate <> '2026-01-05' order by MidPayID");
        }
        // Reached only for a Party value outside the three cases.
        return {};
    }

    // The balance as Money::format shows it, with two decimals, e.g. 700.00 or −50.00.
    QString balanceText(Party party) { return Money::format(Settlement::balance(*db, party, partyId(party))); }

    void pay(Party party, double amount)
    {
        // Every payment is dated 2026-01-08 with the same payer, operator and remark; only a
        // driver payment names a source owner, the office, and the others pass 0.
        Settlement::pay(*db, {party, partyId(party), QDate(2026, 1, 8), amount, QStringLiteral("李四"),
                              QStringLiteral("会计甲"), QStringLiteral("一月"), party == Party::Driver ? m_books.office : 0});
    }

    void accountTable()
    {
        QTest::addColumn<double>("owed");
        QTest::addColumn<QString>("command"); // "pay" or "adjust"
        QTest::addColumn<QString>("amount");
        QTest::addColumn<bool>("overpayment");
        QTest::addColumn<QString>("balance");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QStringList>("ledger"); // OwnName|IO|IOType|FinanceIn|FinanceOut|FinanceDate|Operator|Remark
    }

    void checkAccountCommand(Party party)
    {
        QFETCH(double, owed);
        QFETCH(QString, command);
        QFETCH(QString, amount);
        QFETCH(bool, overpayment);
        QFETCH(QString, balance);
        QFETCH(QStringList, entries);
        QFETCH(QStringList, ledger);
        owe(party, owed);

        if (command == u"pay") {
            // The overpayment check is made before paying, against the balance owe left.
            QCOMPARE(Settlement::isOverpayment(*db, party, partyId(party), amount.toDouble()), overpayment);
            pay(party, amount.toDouble());
        } else {
            Settlement::adjust(*db, party, partyId(party), amount, QStringLiteral("会计甲"));
        }

        QCOMPARE(balanceText(party), balance);
        // The office id is only known at run time, so the expected driver entries carry a
        // placeholder that is replaced here.
        entries.replaceInStrings(QStringLiteral("{office}"), QString::number(m_books.office));
        QCOMPARE(newEntries(party), entries);
        // Only confirmed ledger rows are compared; adjustment rows expect none.
        QCOMPARE(m_books.rows("select OwnName, IO, IOType, FinanceIn, FinanceOut, FinanceDate, Operator, Remark from "
                              "Finace_ChargeOwnItems where AffirmOK = 1"),
                 ledger);
        QVERIFY2(checkBooks(*db).isEmpty(), qPrintable(m_books.discrepancies()));
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_books.open(&error), qPrintable(error));
        db = &m_books.db();
    }

    void init()
    {
        // The two extra tables are reset along with the fixture's own.
        m_books.reset({"Finace_ChargeOwnFlow", "finace_dayIO"});
        // Removes categories a test added, so categoryRules again gets 16 and 17.
        db->execute("delete from Finace_IOType where ID > 15");
    }

    void cleanup() { db->failAtWrite(0); }

    void consignorAccount_data()
    {
        accountTable();
        // %1 is the amount in the income column; the expense column stays empty.
        const QString ledger = QStringLiteral("总公司|收|运费|%1||2026-01-08|会计甲|宏远贸易客户交款");
        QTest::newRow("payment") << 1000.0 << "pay" << "300" << false << "700.00"
                                 << QStringList{"宏远贸易||300.00|2026-01-08|李四|会计甲|一月|1"}
                                 << QStringList{ledger.arg("300.00")};
        // 100.125 − 100 leaves 0.125 → 0.12, and 100.375 − 100 leaves 0.375 → 0.38: the half cent
        // goes to the even cent.
        QTest::newRow("payment leaving 0.125") << 100.125 << "pay" << "100" << false << "0.12"
                                               << QStringList{"宏远贸易||100.00|2026-01-08|李四|会计甲|一月|1"}
                                               << QStringList{ledger.arg("100.00")};
        QTest::newRow("payment leaving 0.375") << 100.375 << "pay" << "100" << false << "0.38"
                                               << QStringList{"宏远贸易||100.00|2026-01-08|李四|会计甲|一月|1"}
                                               << QStringList{ledger.arg("100.00")};
        // The payment itself is rounded: 0.125 is booked as 0.12, and 10 − 0.12 = 9.88.
        QTest::newRow("payment to the even cent") << 10.0 << "pay" << "0.125" << false << "9.88"
                                                  << QStringList{"宏远贸易||0.12|2026-01-08|李四|会计甲|一月|1"}
                                                  << QStringList{ledger.arg("0.12")};
        // Paying 150 against 100 is flagged as an overpayment but still booked, leaving a credit
        // of −50.00.
        QTest::newRow("overpayment leaves a credit") << 100.0 << "pay" << "150" << true << "-50.00"
                                                     << QStringList{"宏远贸易||150.00|2026-01-08|李四|会计甲|一月|1"}
                                                     << QStringList{ledger.arg("150.00")};
        // Adjustments change the entries and balance only and book nothing in the company ledger.
        QTest::newRow("adjustment down") << 1000.0 << "adjust" << "-50" << false << "950.00"
                                         << QStringList{"宏远贸易|-50.00||today||会计甲|应付调整|1"} << QStringList{};
        // Group separators are accepted: "1,000.5" is 1000.50.
        QTest::newRow("adjustment with groups")
            << 0.0 << "adjust" << "1,000.5" << false << "1000.50"
            << QStringList{"宏远贸易|1000.50||today||会计甲|应付调整|1"} << QStringList{};
    }
    void consignorAccount() { checkAccountCommand(Party::Consignor); }

    void driverAccount_data()
    {
        accountTable();
        // A driver payment is booked as an expense of the source office, not the head office.
        const QString ledger = QStringLiteral("城东办事处|支|司机运费||%1|2026-01-08|会计甲|支付司机王师傅的运费结算");
        QTest::newRow("payment from an office") << 800.0 << "pay" << "500" << false << "300.00"
                                                << QStringList{"王师傅||500.00|2026-01-08|{office}|会计甲|一月|1"}
                                                << QStringList{ledger.arg("500.00")};
        QTest::newRow("payment leaving 0.375") << 500.375 << "pay" << "500" << false << "0.38"
                                               << QStringList{"王师傅||500.00|2026-01-08|{office}|会计甲|一月|1"}
                                               << QStringList{ledger.arg("500.00")};
        // One cent over what is owed already counts as an overpayment.
        QTest::newRow("overpayment") << 100.0 << "pay" << "100.01" << true << "-0.01"
                                     << QStringList{"王师傅||100.01|2026-01-08|{office}|会计甲|一月|1"}
                                     << QStringList{ledger.arg("100.01")};
        QTest::newRow("adjustment up") << 800.0 << "adjust" << "120" << false << "920.00"
                                       << QStringList{"王师傅|120.00||today||会计甲|应付调整|1"} << QStringList{};
    }
    void driverAccount() { checkAccountCommand(Party::Driver); }

    void carrierAccount_data()
    {
        accountTable();
        const QString ledger = QStringLiteral("总公司|支|外包运费||%1|2026-01-08|会计甲|支付顺达物流外包单位应付款");
        // Carrier entries have no operator column, so their rows hold one field fewer.
        QTest::newRow("payment") << 1500.0 << "pay" << "1000" << false << "500.00"
                                 << QStringList{"顺达物流||1000.00|2026-01-08|李四|一月|1"}
                                 << QStringList{ledger.arg("1000.00")};
        // 0.125 − 0.12 leaves half a cent, which the balance shows as 0.00, and the payment is not
        // an overpayment.
        QTest::newRow("payment of all that is owed") << 0.125 << "pay" << "0.12" << false << "0.00"
                                                     << QStringList{"顺达物流||0.12|2026-01-08|李四|一月|1"}
                                                     << QStringList{ledger.arg("0.12")};
        QTest::newRow("adjustment up") << 1500.0 << "adjust" << "200" << false << "1700.00"
                                       << QStringList{"顺达物流|200.00||today|会计甲|应付调整|1"} << QStringList{};
    }
    void carrierAccount() { checkAccountCommand(Party::Carrier); }

    // The adjustment's amount is bound, never joined into the statement: whatever is
    // typed that is not an amount is refused with the reason and nothing is stored.
    void badAdjustmentTexts_data()
    {
        QTest::addColumn<QString>("text");
        // Each text must be refused by adjust for all three parties: blank text, non-numbers,
        // exponents, overflow, badly placed grouping, SQL text, amounts over the limit, amounts
        // beyond the cent, and zero.
        QTest::newRow("empty") << "";
        QTest::newRow("blanks") << "   ";
        QTest::newRow("letters") << "abc";
        QTest::newRow("exponent beyond doubles") << "1e999";
        QTest::newRow("exponent") << "1e3";
        QTest::newRow("not a number") << "NaN";
        QTest::newRow("misplaced comma") << "1,00";
        // Had this text been joined into the statement, it would have deleted customers; the
        // unchanged books show it was only ever a value.
        QTest::newRow("a statement") << "0) where 1=0; delete from Info_Customer; --";
        QTest::newRow("more than the limit") << "1000000000000";
        QTest::newRow("beyond the cent") << "1.375";
        QTest::newRow("zero") << "0";
    }
    void badAdjustmentTexts()
    {
        QFETCH(QString, text);
        // Only the consignor owes, yet the driver and carrier refuse the same text just as well.
        owe(Party::Consignor, 100);
        const QStringList before = books();
        for (Party party : {Party::Consignor, Party::Driver, Party::Carrier}) {
            try {
                Settlement::adjust(*db, party, partyId(party), text, QStringLiteral("会计甲"));
                QFAIL("the adjustment was booked");
            } catch (const DbError &e) {
                // Every refusal is an InvalidValue error whose message begins with the adjustment
                // amount wording.
                QCOMPARE(e.kind(), DbError::Kind::InvalidValue);
                QVERIFY2(e.message().startsWith(QStringLiteral("调整金额")), qPrintable(e.message()));
            }
        }
        QCOMPARE(books(), before);
    }

    void paymentRefusals_data()
    {
        QTest::addColumn<int>("party");
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("setUp");
        QTest::addColumn<QString>("message");
        QTest::newRow("nothing paid") << int(Party::Consignor) << 0.0 << "" << "付款金额必须大于0！";
        // 0.004 rounds to zero cents and is refused like zero.
        QTest::newRow("less than a cent") << int(Party::Carrier) << 0.004 << "" << "付款金额必须大于0！";
        QTest::newRow("negative") << int(Party::Driver) << -5.0 << "" << "付款金额必须大于0！";
        // With owner 1 renamed, a payment that books to the head office by name finds no such
        // owner and is refused.
        QTest::newRow("consignor, no head office")
            << int(Party::Consignor) << 10.0 << "update Work_ChargeOwn set OwnName = '总部' where OwnID = 1"
            << "找不到款项归属“总公司”";
        QTest::newRow("carrier, no head office")
            << int(Party::Carrier) << 10.0 << "update Work_ChargeOwn set OwnName = '总部' where OwnID = 1"
            << "找不到款项归属“总公司”";
        // The marker is handled below: it deletes the office that driver payments come from.
        QTest::newRow("driver, source gone") << int(Party::Driver) << 10.0 << "source gone" << "请输入资金来源！";
        QTest::newRow("party gone") << int(Party::Carrier) << 10.0 << "delete from Info_Mid_Client"
                                    << "外包单位不存在";
    }
    void paymentRefusals()
    {
        QFETCH(int, party);
        QFETCH(double, amount);
        QFETCH(QString, setUp);
        QFETCH(QString, message);
        owe(Party(party), 100);
        const bool sourceGone = setUp == u"source gone";
        if (sourceGone)
            db->execute("delete from Work_ChargeOwn where OwnID = :id", {{"id", m_books.office}});
        else if (!setUp.isEmpty())
            db->execute(setUp);
        const QStringList before = books();
        try {
            pay(Party(party), amount);
            QFAIL("the payment was booked");
        } catch (const DbError &e) {
            QCOMPARE(e.kind(), DbError::Kind::InvalidValue);
            // The message only has to contain the expected text; the error may add more around it.
            QVERIFY2(e.message().contains(message), qPrintable(e.message()));
        }
        QCOMPARE(books(), before);
        // The recreated office gets a new id, which is stored back so later tests use it.
        if (sourceGone)
            m_books.office = db->insertReturningId("insert into Work_ChargeOwn (OwnName) values ('城东办事处')", {}, "OwnID");
    }

    // Every command that writes money is one transaction: a failure at any of its writes
    // leaves the database as it was.
    void aFailureAtAnyWriteStoresNothing_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("writes");
        // writes is the number of writes each command makes, which failEachWriteInTurn must
        // report: 3 for a payment, 2 for an adjustment or a daily entry, 3 for a transfer.
        QTest::newRow("consignor payment") << "pay consignor" << 3;
        QTest::newRow("driver payment") << "pay driver" << 3;
        QTest::newRow("carrier payment") << "pay carrier" << 3;
        QTest::newRow("consignor adjustment") << "adjust consignor" << 2;
        QTest::newRow("driver adjustment") << "adjust driver" << 2;
        QTest::newRow("carrier adjustment") << "adjust carrier" << 2;
        QTest::newRow("daily entry") << "daily entry" << 2;
        QTest::newRow("transfer") << "transfer" << 3;
    }
    void aFailureAtAnyWriteStoresNothing()
    {
        QFETCH(QString, command);
        QFETCH(int, writes);
        // Every party owes, so whichever command runs has an entry and balance to work on.
        for (Party party : {Party::Consignor, Party::Driver, Party::Carrier})
            owe(party, 100);
        // An unconfirmed daily entry and transfer give the confirm commands something to book.
        const qint64 dayIo = db->insertReturningId(
            "insert into finace_dayIO (OwnID, OwnName, IO, IOType, FinanceDate, Finance, AffirmOK) "
            "values (1, '总公司', '支', '油费', '2026-01-08', 80, 0)", {}, "DayIOID");
        const qint64 flow = db->insertReturningId(
            "insert into Finace_ChargeOwnFlow (FromOwnID, ToOwnID, FinanceDate, ChargeFlow, AffirmOK) "
            "values (1, :to, '2026-01-08', 2000, 0)", {{"to", m_books.office}}, "FlowID");
        const QStringList before = books();
        // The party is taken from the command's last word; the daily entry and the transfer fall
        // back to the consignor but do not use it.
        const Party party = command.endsWith(u"driver")  ? Party::Driver
                            : command.endsWith(u"carrier") ? Party::Carrier
                                                           : Party::Consignor;
        const auto run = [&] {
            if (command.startsWith(u"pay"))
                pay(party, 30);
            else if (command.startsWith(u"adjust"))
                Settlement::adjust(*db, party, partyId(party), QStringLiteral("30"), QStringLiteral("会计甲"));
            else if (command == u"daily entry")
                QVERIFY(CompanyLedger::confirmDailyEntry(*db, dayIo, QStringLiteral("会计甲")));
            else
                QVERIFY(CompanyLedger::confirmTransfer(*db, flow, QStringLiteral("会计甲")));
        };
        // Each run is given the snapshot function as well; after all injected failures, the
        // command must have gone through once.
        QCOMPARE(m_books.failEachWriteInTurn(run, [this] { return books(); }), writes);
        // The final run changed the books, and checkBooks confirms they still agree.
        QVERIFY(books() != before);
        QVERIFY2(checkBooks(*db).isEmpty(), qPrintable(m_books.discrepancies()));
    }

    void dailyEntries_data()
    {
        QTest::addColumn<QString>("io");
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QStringList>("ledger"); // OwnName|IO|IOType|FinanceIn|FinanceOut|FinanceDate|Remark
        // Income goes in FinanceIn and expense in FinanceOut, rounded to the even cent: 80.125 →
        // 80.12.
        QTest::newRow("income") << "收" << 120.5 << "" << QStringList{"城东办事处|收|杂费|120.50||2026-01-08|房租"};
        QTest::newRow("expense to the even cent")
            << "支" << 80.125 << "" << QStringList{"城东办事处|支|杂费||80.12|2026-01-08|房租"};
        // A zero amount is confirmed but books no ledger row.
        QTest::newRow("zero: confirmed without a ledger row") << "支" << 0.0 << "" << QStringList{};
        QTest::newRow("negative") << "支" << -1.0 << "金额不能小于0！" << QStringList{};
        // An entry with no side is refused before anything is written.
        QTest::newRow("no side") << "" << 10.0 << "请选择收支分类！" << QStringList{};
    }
    void dailyEntries()
    {
        QFETCH(QString, io);
        QFETCH(double, amount);
        QFETCH(QString, refusal);
        QFETCH(QStringList, ledger);
        const qint64 id = db->insertReturningId(
            "insert into finace_dayIO (OwnID, OwnName, IO, IOType, FinanceDate, Finance, Remark, AffirmOK) "
            "values (:own, '城东办事处', :io, '杂费', '2026-01-08', :amount, '房租', 0)",
            {{"own", m_books.office}, {"io", io}, {"amount", amount}}, "DayIOID");
        const QStringList before = books();
        // A refused confirmation throws with exactly the expected message and leaves every table
        // unchanged.
        if (!refusal.isEmpty()) {
            try {
                CompanyLedger::confirmDailyEntry(*db, id, QStringLiteral("会计甲"));
                QFAIL("the entry was confirmed");
            } catch (const DbError &e) {
                QCOMPARE(e.message(), refusal);
            }
            QCOMPARE(books(), before);
            return;
        }
        QVERIFY(CompanyLedger::confirmDailyEntry(*db, id, QStringLiteral("会计甲")));
        // The entry is marked confirmed, and its ledger row matches the expected one.
        QCOMPARE(m_books.rows("select AffirmOK from finace_dayIO"), QStringList{"1"});
        QCOMPARE(m_books.rows("select OwnName, IO, IOType, FinanceIn, FinanceOut, FinanceDate, Remark from Finace_ChargeOwnItems"),
                 ledger);
        const QStringList booked = books();
        // Confirming an already confirmed entry returns false and books nothing more.
        QVERIFY(!CompanyLedger::confirmDailyEntry(*db, id, QStringLiteral("会计乙")));
        QCOMPARE(books(), booked);
    }

    void transfers_data()
    {
        QTest::addColumn<int>("from");
        // 0 stands for the office, whose id is only known at run time.
        QTest::addColumn<int>("to"); // 0: the office
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("head office to an office") << 1 << 0 << 2000.0 << "";
        QTest::newRow("to itself") << 1 << 1 << 2000.0 << "资金流出的机构与流入的机构不能相同！";
        QTest::newRow("nothing") << 1 << 0 << 0.0 << "资金发生额必须大于0！";
        QTest::newRow("less than a cent") << 1 << 0 << 0.004 << "资金发生额必须大于0！";
        QTest::newRow("negative") << 1 << 0 << -10.0 << "资金发生额必须大于0！";
        // Owner 99 does not exist; the message only has to start with the expected text.
        QTest::newRow("owner gone") << 99 << 0 << 10.0 << "款项归属不存在";
        // Owner 2 is "司机", which every new database has beside "总公司".
        QTest::newRow("to the drivers") << 1 << 2 << 10.0 << "司机不是公司机构，不能参与资金流转！";
        QTest::newRow("from the drivers") << 2 << 0 << 10.0 << "司机不是公司机构，不能参与资金流转！";
    }
    void transfers()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(double, amount);
        QFETCH(QString, refusal);
        const qint64 id = db->insertReturningId(
            "insert into Finace_ChargeOwnFlow (FromOwnID, ToOwnID, FinanceDate, ChargeFlow, AffirmOK) "
            "values (:from, :to, '2026-01-08', :amount, 0)",
            {{"from", from}, {"to", to == 0 ? m_books.office : to}, {"amount", amount}}, "FlowID");
        const QStringList before = books();
        if (!refusal.isEmpty()) {
            try {
                CompanyLedger::confirmTransfer(*db, id, QStringLiteral("会计甲"));
                QFAIL("the transfer was confirmed");
            } catch (const DbError &e) {
                // Only the start of the message is fixed, since it may go on to name the owner.
                QVERIFY2(e.message().startsWith(refusal), qPrintable(e.message()));
            }
            QCOMPARE(books(), before);
            return;
        }
        QVERIFY(CompanyLedger::confirmTransfer(*db, id, QStringLiteral("会计甲")));
        QCOMPARE(m_books.rows("select AffirmOK from Finace_ChargeOwnFlow"), QStringList{"1"});
        // A transfer books two rows: an expense for the payer and an income for the receiver, each
        // with a remark built from that owner's name and the category.
        QCOMPARE(m_books.rows("select OwnName, IO, IOType, FinanceIn, FinanceOut, FinanceDate, Operator, Remark from "
                              "Finace_ChargeOwnItems order by ItemsID"),
                 (QStringList{"总公司|支|内部转帐||2000.00|2026-01-08|会计甲|总公司内部转帐",
                              "城东办事处|收|内部转帐|2000.00||2026-01-08|会计甲|城东办事处内部转帐"}));
        const QStringList booked = books();
        QVERIFY(!CompanyLedger::confirmTransfer(*db, id, QStringLiteral("会计乙")));
        QCOMPARE(books(), booked);
    }

    // A name is unique within its side; the initial categories stay.
    void categoryRules()
    {
        // The name is stored trimmed and gets the first free id after the seeded 15; the same name
        // on the income side is allowed and gets 17.
        const qint64 added = CompanyLedger::addCategory(*db, QStringLiteral("支"), QStringLiteral(" 办公费 "));
        QCOMPARE(added, 16);
        QCOMPARE(CompanyLedger::addCategory(*db, QStringLiteral("收"), QStringLiteral("办公费")), 17);
        // Refused in turn: a name already used on its side, a seeded name, an empty name, and a
        // side other than income or expense.
        const QList<std::pair<QString, QString>> refusedAdditions{
            {QStringLiteral("支"), QStringLiteral("办公费")}, {QStringLiteral("支"), QStringLiteral("油费")},
            {QStringLiteral("收"), QStringLiteral("")},       {QStringLiteral("其他"), QStringLiteral("房租")}};
        const QStringList messages{"您已输入此分类！", "您已输入此分类！", "请输入收支分类！", "不能在当前节点下添加！"};
        for (qsizetype i = 0; i < refusedAdditions.size(); ++i) {
            try {
                CompanyLedger::addCategory(*db, refusedAdditions[i].first, refusedAdditions[i].second);
                QFAIL(qPrintable(refusedAdditions[i].second));
            } catch (const DbError &e) {
                QCOMPARE(e.message(), messages[i]);
            }
        }
        // Seeded categories such as 12 and 15 cannot be removed, and an unknown id is refused as
        // not found.
        for (const auto &[id, message] : {std::pair<qint64, QString>{12, "不能删除初始节点！"},
                                          {15, "不能删除初始节点！"},
                                          {99, "不能定位到相应的记录，删除失败！"}}) {
            try {
                CompanyLedger::removeCategory(*db, id);
                QFAIL("deleted");
            } catch (const DbError &e) {
                QCOMPARE(e.message(), message);
            }
        }
        // The added category can be removed; the result shows the seeded 12 to 15 untouched and
        // the income category 17 still there.
        CompanyLedger::removeCategory(*db, added);
        QCOMPARE(m_books.rows("select ID, IO, IOType from Finace_IOType where ID > 11 order by ID"),
                 (QStringList{"12|支|车辆事故费", "13|支|车辆维修费", "14|支|油费", "15|支|其他支出", "17|收|办公费"}));
    }

    // From the start of the first day to the start of the day after the last; the
    // owner's name part matches as written.
    void ledgerQueryTotals_data()
    {
        QTest::addColumn<QString>("owner");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QString>("totals"); // income|expense|balance
        // 2 to 4 January takes 200 at midnight on the 2nd, 100 on the 3rd and 20.125 at 23:59:59
        // on the 4th, but leaves out the 1st at 23:59:59 and the 5th at midnight: 300 − 20.125 =
        // 279.875 → 279.88.
        QTest::newRow("head office, days with entries at both ends")
            << "总公司" << QDate(2026, 1, 2) << QDate(2026, 1, 4) << "300.00|20.12|279.88";
        QTest::newRow("one day") << "总公司" << QDate(2026, 1, 4) << QDate(2026, 1, 4) << "0.00|20.12|-20.12";
        // With no end, everything from the 4th counts: 1000 − 20.125 → 979.88.
        QTest::newRow("a start alone") << "总公司" << QDate(2026, 1, 4) << QDate() << "1000.00|20.12|979.88";
        // The head office and the depot both contain the character, the office does not: 100 + 200
        // + 100 + 1000 + 5 = 1405, and 1405 − 20.125 → 1384.88.
        QTest::newRow("\"总\" matches both") << "总" << QDate() << QDate() << "1405.00|20.12|1384.88";
        // The % sign is matched literally; no owner name contains it, so all totals are zero.
        QTest::newRow("a wildcard matches itself") << "%" << QDate() << QDate() << "0.00|0.00|0.00";
    }
    void ledgerQueryTotals()
    {
        QFETCH(QString, owner);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QString, totals);
        // A second owner whose name shares the head office's first character, so the name match
        // can be tested; it is deleted at the end.
        const qint64 depot = db->insertReturningId("insert into Work_ChargeOwn (OwnName) values ('总部仓库')", {}, "OwnID");
        const QList<std::tuple<qint64, QString, const char *, double, double>> items{
            {1, "总公司", "2026-01-01 23:59:59", 100, 0},   {1, "总公司", "2026-01-02 00:00:00", 200, 0},
            {1, "总公司", "2026-01-03 12:00:00", 100, 0},   {1, "总公司", "2026-01-04 23:59:59", 0, 20.125},
            {1, "总公司", "2026-01-05 00:00:00", 1000, 0},  {depot, "总部仓库", "2026-01-03 00:00:00", 5, 0},
            {m_books.office, "城东办事处", "2026-01-03 00:00:00", 7, 0}};
        for (const auto &[id, name, date, in, out] : items)
            db->execute("insert into Finace_ChargeOwnItems (OwnID, OwnName, FinanceDate, FinanceIn, FinanceOut, AffirmOK) "
                        "values (:id, :name, :date, :in, :out, 1)",
                        {{"id", id},
                         {"name", name},
                         {"date", QDateTime::fromString(QString::fromLatin1(date), "yyyy-MM-dd HH:mm:ss")},
                         {"in", in == 0 ? QVariant() : QVariant(in)},
                         {"out", out == 0 ? QVariant() : QVariant(out)}});
        const CompanyLedger::Totals t = CompanyLedger::totals(*db, {owner, from, to});
        QCOMPARE(QStringList({Money::format(t.income), Money::format(t.expense), Money::format(t.balance)}).join(u'|'),
                 totals);
        db->execute("delete from Work_ChargeOwn where OwnID = :id", {{"id", depot}});
    }

    void aStaleAmountIsNeverBooked_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("booked"); // the ledger once confirmed with the amount as it is now
        QTest::newRow("daily entry") << "day" << "总公司|支|95.00";
        QTest::newRow("transfer") << "transfer" << "总公司|支|2500.00;城东办事处|收|2500.00";
    }
    // A clerk reads an entry, another workstation changes its amount, the clerk confirms what
    // he read: refused, nothing booked; confirmed again as it is now, the new amount is booked.
    void aStaleAmountIsNeverBooked()
    {
        QFETCH(QString, kind);
        QFETCH(QString, booked);
        const bool day = kind == u"day";
        const qint64 id = day ? db->insertReturningId(
                                    "insert into finace_dayIO (OwnID, OwnName, IO, IOType, FinanceDate, Finance, AffirmOK) "
                                    "values (1, '总公司', '支', '油费', '2026-01-08', 80, 0)", {}, "DayIOID")
                              : db->insertReturningId(
                                    "insert into Finace_ChargeOwnFlow (FromOwnID, ToOwnID, FinanceDate, ChargeFlow, "
                                    "AffirmOK) values (1, :to, '2026-01-08', 2000, 0)", {{"to", m_books.office}}, "FlowID");
        // The entry's columns as the clerk read them; the first is its id, used in the where
        // clause.
        const QStringList columns = day ? CompanyLedger::dailyEntryColumns() : CompanyLedger::transferColumns();
        const SqlRecord row = db->rows(QStringLiteral("select %1 from %2 where %3 = :id")
                                           .arg(columns.join(u','), day ? "finace_dayIO" : "Finace_ChargeOwnFlow", columns[0]),
                                       {{"id", id}}).first();
        // asRead pairs each column with its value, so the confirmation can compare what was read
        // with the row as it is now.
        QVariantMap asRead;
        for (int i = 0; i < columns.size(); ++i)
            asRead.insert(columns[i], row.value(i));

        const QString change = QStringLiteral("raise-%1:%2").arg(kind).arg(id);
        // One worker process runs the change, raising the amount to 95 for the daily entry or 2500
        // for the transfer before the clerk confirms.
        const RaceWorkers::Outcome other =
            RaceWorkers::race(SETTLEMENT_WORKER, RaceWorkers::connectionArguments(m_books.settings()) + QStringList{change}, 1);
        QVERIFY2(other.error.isEmpty(), qPrintable(other.error));

        const QStringList before = books();
        try {
            day ? CompanyLedger::confirmDailyEntry(*db, asRead, QStringLiteral("会计甲"))
                : CompanyLedger::confirmTransfer(*db, asRead, QStringLiteral("会计甲"));
            QFAIL("the amount as read was booked");
        } catch (const DbError &e) {
            // The stale read is refused as a Conflict with the reload prompt, and nothing is
            // booked.
            QCOMPARE(e.kind(), DbError::Kind::Conflict);
            QCOMPARE(e.message(), QStringLiteral("该记录已被其他用户修改，请刷新后重试"));
        }
        QCOMPARE(books(), before);

        // Confirming by id reads the current row, so the raised amount is what gets booked.
        QVERIFY(day ? CompanyLedger::confirmDailyEntry(*db, id, QStringLiteral("会计甲"))
                    : CompanyLedger::confirmTransfer(*db, id, QStringLiteral("会计甲")));
        QCOMPARE(m_books.rows("select OwnName, IO, coalesce(FinanceIn, FinanceOut) from Finace_ChargeOwnItems "
                              "order by ItemsID").join(u';'),
                 booked);
        QVERIFY2(checkBooks(*db).isEmpty(), qPrintable(m_books.discrepancies()));
    }

    // Two workstations confirm the same transfers and daily entries at the same moment, and
    // pay the same consignor: each confirmation is booked once, every payment counts.
    void twoWorkstationsAtOnce()
    {
        QStringList args;
        // Ten transfers of 10, ten daily expenses of 3 and ten payments to the consignor, all
        // handed to each worker.
        for (int i = 0; i < 10; ++i) {
            args << "transfer:" + QString::number(db->insertReturningId(
                                      "insert into Finace_ChargeOwnFlow (FromOwnID, ToOwnID, FinanceDate, ChargeFlow, "
                                      "AffirmOK) values (1, :to, '2026-01-08', 10, 0)",
                                      {{"to", m_books.office}}, "FlowID"));
            args << "day:" + QString::number(db->insertReturningId(
                                 "insert into finace_dayIO (OwnID, OwnName, IO, IOType, FinanceDate, Finance, AffirmOK) "
                                 "values (1, '总公司', '支', '油费', '2026-01-08', 3, 0)",
                                 {}, "DayIOID"));
            args << "pay:" + QString::number(m_books.customer);
        }
        owe(Party::Consignor, 1000);
        const RaceWorkers::Outcome race =
            RaceWorkers::race(SETTLEMENT_WORKER, RaceWorkers::connectionArguments(m_books.settings()) + args);
        QVERIFY2(race.error.isEmpty(), qPrintable(race.error));
        for (const QString &arg : std::as_const(args)) {
            if (arg.startsWith(u"pay"))
                continue;
            // For each confirmation, one workstation's call returned false and the other's true,
            // so it was booked only once.
            QCOMPARE(race.results.value(arg), (QStringList{"0", "1"}));
        }
        QStringList counts = m_books.rows("select IOType, count(*) from Finace_ChargeOwnItems group by IOType");
        counts.sort();
        // 10 transfers × 2 rows = 20, 10 daily entries booked once each, and 20 payments, 10 from
        // each workstation; 1000 − 600 = 400 over 20 payments is 20 apiece, so every payment
        // counted.
        QCOMPARE(counts, (QStringList{"内部转帐|20", "油费|10", "运费|20"}));
        QCOMPARE(balanceText(Party::Consignor), QStringLiteral("600.00"));
        QVERIFY2(checkBooks(*db).isEmpty(), qPrintable(m_books.discrepancies()));
    }
};

FREIGHT_TEST_MAIN(SettlementTest)
#include "test_settlement.moc"
