/*
 * Runs DataSet against a live test database: Items carries a unique index on Code, Notes is its
 * detail table, and Charges is built from a TableDef whose columns hold money, prices, weights and
 * counts. initTestCase has to run first, because it sets db and creates every table. Each test
 * then resets its own rows, through fill() for Items or appendCharge() for Charges, so no test
 * depends on another. The tests drive the data set through open, navigation, edit, append, post,
 * remove, filtering, sorting and event handlers. They check each result twice: through the data
 * set, and through direct scalar queries on the connection.
 */
#include "dataset.h"
#include "scripted_prompts.h"
#include "test_database.h"

#include <QSignalSpy>
#include "test_main.h"

#include <QtTest>

class DataSetTest : public QObject
{
    Q_OBJECT
private:
    TestDatabase m_test;
    // Points at the connection owned by m_test once initTestCase has opened it. Every other test
    // dereferences it, so initTestCase must succeed first.
    Database *db = nullptr;

    // Replaces all Items with rows 1..rows. Code is zero-padded to five digits so text order
    // equals numeric order (3 gives C00003), Name cycles with i % 7, Amount is i * 1.5 and Qty is
    // i % 10; Made and Flag stay null. For fill(12), Qty runs 1..9, 0, 1, 2.
    void fill(int rows)
    {
        // The delete runs before the scope opens, so with rows = 0 the table is simply emptied.
        db->execute("delete from Items");
        TransactionScope tx(*db);
        for (int i = 1; i <= rows; ++i)
            db->execute("insert into Items (Code, Name, Amount, Qty) values (:c, :n, :a, :q)",
                        {{"c", QStringLiteral("C%1").arg(i, 5, 10, QChar('0'))},
                         {"n", QStringLiteral("货物%1").arg(i % 7)},
                         {"a", i * 1.5},
                         {"q", i % 10}});
        // Without this commit the scope rolls the inserts back when it ends, as the transactions
        // test shows.
        tx.commit();
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_test.open(&error), qPrintable(error));
        db = &m_test.db();
        // Key, float, date-time and bit column types come from the connection's dialect, so the
        // same DDL serves whichever backend the test database opened.
        const SqlDialect &d = db->dialect();
        db->execute(QStringLiteral("create table Items (ItemID %1, Code varchar(20) not null, Name varchar(200), "
                                   "Amount %2, Qty integer, Made %3, Flag %4)")
                        .arg(d.identityKeyType(), d.floatType(), d.dateTimeType(), d.bitType()));
        // This index name is what DbError::constraintName is expected to report in
        // postErrorRetryWithNewCode and uniqueViolationNamesTheConstraint.
        db->execute("create unique index ux_items_code on Items(Code)");
        db->execute(QStringLiteral("create table Notes (NoteID %1, ItemID integer, Note varchar(50))").arg(d.identityKeyType()));
        // postUpdateDeleteReachTheServer expects fieldByName("amount") to report Amount, the
        // spelling given here.
        db->addNameSpellings({"ItemID", "Code", "Name", "Amount", "Qty", "Made", "Flag", "NoteID", "Note"});
        // Amount is marked as holding money, so typedNumbers and amountsAreStoredInCents expect at
        // most two decimals and cent rounding. Price keeps whatever decimals it is given, Weight
        // displays with the format 0.00, and Pieces is an integer.
        const TableDef charges{"Charges",
                               {{"ChargeID", ColumnType::Identity},
                                ColumnDef{"Amount", ColumnType::Float}.labelled("金额").holdingMoney(),
                                ColumnDef{"Price", ColumnType::Float}.labelled("单价"),
                                ColumnDef{"Weight", ColumnType::Float}.labelled("重量").formatted("0.00"),
                                ColumnDef{"Pieces", ColumnType::Integer}.labelled("件数")}};
        // The table is registered with the connection before it is created from the dialect's
        // statements.
        db->registerTables({charges});
        for (const QString &sql : charges.createStatements(d))
            db->execute(sql);
    }

    // A new row of Charges, ready to take values.
    void appendCharge(DataSet &charges)
    {
        // Emptying Charges first makes the appended row the only one, so the callers' count and
        // scalar checks see just this row.
        db->execute("delete from Charges");
        charges.setSql("select * from Charges");
        charges.open();
        charges.append();
    }

    void textRoundTrip_data()
    {
        // Each text must come back unchanged from both the data set and a direct query. The rows
        // cover quotes, SQL fragments, placeholder markers, comment markers, CJK text and the
        // empty string.
        QTest::addColumn<QString>("text");
        QTest::newRow("quotes") << QStringLiteral("O'Brien's \"货\" ''");
        QTest::newRow("sql") << QStringLiteral("x'); drop table Items; --");
        QTest::newRow("placeholder") << QStringLiteral(":Code and :: $1 ? %s");
        QTest::newRow("comment") << QStringLiteral("/* a */ -- b\n'c'");
        QTest::newRow("chinese") << QStringLiteral("沐岩汽车货运 托运单 发货单");
        QTest::newRow("empty") << QString("");
    }
    void textRoundTrip()
    {
        QFETCH(QString, text);
        fill(0);
        DataSet ds(db);
        ds.setSql("select * from Items where Code = :code");
        // Code is varchar(20), so the text is cut to 20 characters: the 25-character sql row keeps
        // its first 20, while Name, varchar(200), takes the whole text.
        ds.setParam("code", text.left(20));
        ds.open();
        ds.append();
        ds.setValue("Code", text.left(20));
        ds.setValue("Name", text);
        QVERIFY(ds.post());
        // After posting, the key generated by the server is expected in the current row.
        QVERIFY(ds.value("ItemID").toLongLong() > 0);
        // requery reruns the select with the same :code value, which now matches the inserted row,
        // so exactly one record comes back.
        ds.requery();
        QCOMPARE(ds.recordCount(), 1);
        QCOMPARE(ds.value("Name").toString(), text);
        QCOMPARE(db->scalar("select Name from Items where Name = :n", {{"n", text}}).toString(), text);
    }

    void postUpdateDeleteReachTheServer()
    {
        fill(3);
        DataSet ds(db);
        ds.setSql("select * from Items order by Code");
        ds.open();
        // The lookup ignores case and reports the column's own spelling.
        QCOMPARE(ds.fieldByName("amount")->name(), QStringLiteral("Amount"));
        // Moves from C00001 to C00002, the row edited and then removed below.
        ds.next();
        const qint64 id = ds.value("ItemID").toLongLong();
        ds.edit();
        ds.setValue("Amount", 12.25);
        // Set as text, so the DateTime field has to parse the string; the check below converts the
        // raw server value with RowCodec before comparing.
        ds.fieldByName("Made")->setText("2026-03-04 05:06:07");
        QVERIFY(ds.post());
        QCOMPARE(db->scalar("select Amount from Items where ItemID = :i", {{"i", id}}).toDouble(), 12.25);
        QCOMPARE(RowCodec::convert(db->scalar("select Made from Items where ItemID = :i", {{"i", id}}), FieldType::DateTime)
                     .toDateTime(), QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)));
        // After C00002 is removed the server holds two rows, and the current row becomes the one
        // that followed, C00003.
        QVERIFY(ds.remove());
        QCOMPARE(db->scalar("select count(*) from Items").toInt(), 2);
        QCOMPARE(ds.value("Code").toString(), QStringLiteral("C00003"));
    }

    void navigationAndBookmarks()
    {
        fill(5);
        DataSet ds(db);
        ds.setSql("select * from Items order by Code");
        ds.open();
        // A freshly opened set sits on its first row, so bof is true while eof is false.
        QVERIFY(ds.bof());
        QVERIFY(!ds.eof());
        int seen = 0;
        while (!ds.eof()) {
            ++seen;
            ds.next();
        }
        QCOMPARE(seen, 5);
        ds.first();
        // From the first row, moveBy(2) lands on position 2 (C00003), the row that gets
        // bookmarked.
        ds.moveBy(2);
        const auto mark = ds.bookmark();
        ds.last();
        QCOMPARE(ds.value("Code").toString(), QStringLiteral("C00005"));
        ds.gotoBookmark(mark);
        QCOMPARE(ds.value("Code").toString(), QStringLiteral("C00003"));
        // From position 2, two priors reach the first row. The third moves no further, sets bof
        // and leaves the position at 0.
        ds.prior();
        ds.prior();
        ds.prior();
        QVERIFY(ds.bof());
        QCOMPARE(ds.position(), 0);
    }

    void locate()
    {
        fill(5);
        DataSet ds(db);
        ds.setSql("select * from Items order by Code");
        ds.open();
        // Without options the match is exact, so lowercase c00004 does not find C00004.
        QVERIFY(!ds.locate("Code", "c00004"));
        // With the first option set, the lowercase key finds C00004, whose Qty is 4 % 10 = 4.
        QVERIFY(ds.locate("Code", "c00004", {true, false}));
        QCOMPARE(ds.value("Qty").toInt(), 4);
        // Several fields are named with semicolons and matched against a list of values. Qty 2 and
        // Name 货物2 (i % 10 = 2 and i % 7 = 2) both hold only for i = 2.
        QVERIFY(ds.locate("Qty;Name", QVariantList{2, QStringLiteral("货物2")}));
        QCOMPARE(ds.value("Code").toString(), QStringLiteral("C00002"));
        // With the second option set, C0000 matches as a leading part, and the first row in Code
        // order, C00001 at position 0, is found.
        QVERIFY(ds.locate("Code", "C0000", {false, true}));
        QCOMPARE(ds.position(), 0);
    }

    void filter_data()
    {
        // Expected codes follow from the fill(5) formulas. For the parentheses row, Qty 1 or 2
        // picks i = 1 and 2, and Amount > 2 drops i = 1 (1.5), leaving C00002.
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("codes");
        QTest::newRow("equals number") << "Qty=3" << QStringList{"C00003"};
        QTest::newRow("equals text") << "Code='C00002'" << QStringList{"C00002"};
        // Name is 货物 followed by i % 7, so %物1% matches only i = 1 among rows 1..5.
        QTest::newRow("like") << "Name like '%物1%'" << QStringList{"C00001"};
        QTest::newRow("and") << "Qty>=2 and Qty<4" << QStringList{"C00002", "C00003"};
        QTest::newRow("or") << "Qty=1 or Code='C00005'" << QStringList{"C00001", "C00005"};
        QTest::newRow("not equal") << "Qty<>1 and Qty<>2 and Qty<>3" << QStringList{"C00004", "C00005"};
        QTest::newRow("parentheses") << "(Qty=1 or Qty=2) and Amount>2" << QStringList{"C00002"};
        // The doubled quote is an escaped quote inside the literal. No row matches, and filter's
        // closing count shows Items still holds five rows.
        QTest::newRow("quote in value") << "Name='it''s; drop table Items'" << QStringList{};
        // fill never sets Made, so it is null on every row and Qty=5 alone decides.
        QTest::newRow("is null") << "Made is null and Qty=5" << QStringList{"C00005"};
    }
    void filter()
    {
        QFETCH(QString, filter);
        QFETCH(QStringList, codes);
        fill(5);
        DataSet ds(db);
        ds.setSql("select * from Items order by Code");
        ds.open();
        ds.setFilter(filter);
        ds.setFiltered(true);
        QStringList got;
        for (ds.first(); !ds.eof(); ds.next())
            got << ds.value("Code").toString();
        QCOMPARE(got, codes);
        // Clearing the filter shows all five rows again, and the server count confirms the table
        // is as filled.
        ds.setFiltered(false);
        QCOMPARE(ds.recordCount(), 5);
        QCOMPARE(db->scalar("select count(*) from Items").toInt(), 5);
    }

    void badFilterIsAnError()
    {
        fill(1);
        DataSet ds(db);
        ds.setSql("select * from Items");
        ds.open();
        // With filtering already on, both an unknown column and an unterminated literal are
        // expected to throw DbError from setFilter itself.
        ds.setFiltered(true);
        QVERIFY_THROWS_EXCEPTION(DbError, ds.setFilter("Nope=1"));
        QVERIFY_THROWS_EXCEPTION(DbError, ds.setFilter("Code='unterminated"));
    }

    void sort()
    {
        fill(12);
        DataSet ds(db);
        ds.setSql("select * from Items order by Code");
        ds.open();
        // A new sort reorders the open set and puts the current row on the first row of the new
        // order. With fill(12) the highest Qty is 9, at C00009.
        ds.setSort("Qty DESC");
        QCOMPARE(ds.value("Qty").toInt(), 9);
        // Ascending, Qty 0 belongs only to C00010, and Qty 1 is then shared by C00001 and C00011.
        ds.setSort("Qty");
        QCOMPARE(ds.value("Qty").toInt(), 0);
        ds.next();
        QCOMPARE(ds.value("Code").toString(), QStringLiteral("C00001")); // stable: C00001 before C00011
        // The highest Name suffix, 6, occurs only for i = 6 among 1..12, so descending Name starts
        // at C00006.
        ds.setSort("Name DESC, Code");
        QCOMPARE(ds.value("Code").toString(), QStringLiteral("C00006"));
    }

    void beforePostAbortKeepsTheEdit()
    {
        fill(1);
        DataSet ds(db);
        ds.setSql("select * from Items");
        ds.open();
        // DataSet::abort() called from beforePost stops the post: post() returns false and the row
        // stays in Edit.
        ds.beforePost = [](DataSet &d) {
            if (d.value("Name").toString().isEmpty())
                DataSet::abort();
        };
        ds.edit();
        ds.setValue("Name", QString());
        QVERIFY(!ds.post());
        QCOMPARE(ds.state(), DataSet::State::Edit);
        // next() has to post the pending edit first. The handler aborts again, and here the
        // AbortSignal leaves next() rather than becoming a false result.
        QVERIFY_THROWS_EXCEPTION(AbortSignal, ds.next());
        ds.setValue("Name", "ok");
        QVERIFY(ds.post());
        QCOMPARE(ds.state(), DataSet::State::Browse);
    }

    void postErrorRetryWithNewCode()
    {
        fill(2);
        DataSet ds(db);
        ds.setSql("select * from Items");
        ds.open();
        int tries = 0;
        QString constraint;
        // Every appended row starts with C00001, which fill(2) already holds, so the first post
        // breaks ux_items_code.
        ds.afterInsert = [](DataSet &d) { d.setValue("Code", "C00001"); };
        // Trace: the first violation sets tries to 1 and retries with C00002, also taken; the
        // second sets tries to 2 and retries with C00003, which posts. Any other error, or a
        // fourth violation, returns Fail.
        ds.onPostError = [&](DataSet &d, const DbError &e) {
            constraint = e.constraintName();
            if (!e.isUniqueViolation() || ++tries > 3)
                return DataSet::PostErrorAction::Fail;
            d.setValue("Code", QStringLiteral("C0000%1").arg(tries + 1));
            return DataSet::PostErrorAction::Retry;
        };
        ds.append();
        QVERIFY(ds.post());
        QCOMPARE(tries, 2);
        QCOMPARE(constraint, QStringLiteral("ux_items_code"));
        QCOMPARE(ds.value("Code").toString(), QStringLiteral("C00003"));
    }

    void uniqueViolationNamesTheConstraint()
    {
        fill(1);
        try {
            // Run through execute, outside any DataSet. C00001 already exists, so QFAIL is reached
            // only if nothing was thrown.
            db->execute("insert into Items (Code) values ('C00001')");
            QFAIL("no error");
        } catch (const DbError &e) {
            QVERIFY(e.isUniqueViolation());
            QCOMPARE(e.constraintName(), QStringLiteral("ux_items_code"));
            QVERIFY(!e.message().isEmpty());
        }
        try {
            // Code is declared not null, so this error must be classed as NotNullViolation, not as
            // a unique violation.
            db->execute("insert into Items (Code) values (null)");
            QFAIL("no error");
        } catch (const DbError &e) {
            QVERIFY(!e.isUniqueViolation());
            QCOMPARE(e.kind(), DbError::Kind::NotNullViolation);
        }
    }

    void eventsFire()
    {
        fill(2);
        DataSet ds(db);
        ds.setSql("select * from Items order by Code");
        QStringList log;
        // Every handler appends to log, so the expected list fixes the order of events. state1 is
        // the state after open and after cancel, and state3 the state after append. The Code set
        // inside afterInsert is logged before the scroll to the new row.
        ds.afterOpen = [&](DataSet &) { log << "open"; };
        ds.afterScroll = [&](DataSet &) { log << "scroll"; };
        ds.afterInsert = [&](DataSet &d) { log << "insert"; d.setValue("Code", "NEW"); };
        ds.onDataChange = [&](DataSet &, Field *f) { log << "change:" + f->name(); };
        ds.onStateChange = [&](DataSet &d) { log << QStringLiteral("state%1").arg(int(d.state())); };
        ds.beforeDelete = [&](DataSet &) { log << "delete?"; DataSet::abort(); };
        ds.open();
        ds.next();
        ds.append();
        ds.cancel();
        // beforeDelete logs and aborts, so remove() returns false and both rows remain.
        QVERIFY(!ds.remove());
        QCOMPARE(log, (QStringList{"state1", "open", "scroll", "scroll", "state3", "insert", "change:Code", "scroll",
                                   "state1", "scroll", "delete?"}));
        QCOMPARE(ds.recordCount(), 2);
    }

    void transactions()
    {
        fill(1);
        QVERIFY(!db->inTransaction());
        {
            // The outermost scope starts and owns the transaction. Leaving the block without
            // commit discards T1, so only the filled row stays.
            TransactionScope scope(*db);
            QVERIFY(scope.ownsTransaction());
            db->execute("insert into Items (Code) values ('T1')");
        } // left without commit: rolled back
        QVERIFY(!db->inTransaction());
        QCOMPARE(db->scalar("select count(*) from Items").toInt(), 1);
        {
            TransactionScope scope(*db);
            db->execute("insert into Items (Code) values ('T3')");
            // A scope opened inside a running transaction does not own it. Its commit leaves the
            // transaction open, and only the outer commit keeps T3, giving two rows.
            TransactionScope inner(*db);
            QVERIFY(!inner.ownsTransaction());
            inner.commit();
            QVERIFY(db->inTransaction());
            scope.commit();
        }
        QCOMPARE(db->scalar("select count(*) from Items").toInt(), 2);
    }

    void masterDetail()
    {
        fill(2);
        db->execute("delete from Notes");
        // Each item gets one note (n plus its code), and C00002 gets a second (m plus its code).
        // The detail therefore holds one row for C00001 and two for C00002, with mC00002 sorting
        // first.
        db->execute("insert into Notes (ItemID, Note) select ItemID, 'n' || Code from Items");
        db->execute("insert into Notes (ItemID, Note) select ItemID, 'm' || Code from Items where Code = 'C00002'");
        DataSet master(db), detail(db);
        master.setSql("select * from Items order by Code");
        detail.setSql("select * from Notes where ItemID = :ItemID order by Note");
        // Binds the detail's :ItemID parameter to the master's ItemID field, so the detail follows
        // the master's current row.
        detail.setMaster(&master, {{"ItemID", "ItemID"}});
        master.open();
        detail.open();
        QCOMPARE(detail.recordCount(), 1);
        master.next();
        QCOMPARE(detail.recordCount(), 2);
        QCOMPARE(detail.value("Note").toString(), QStringLiteral("mC00002"));

        // A pending detail edit is posted before the master moves, never dropped ...
        detail.edit();
        detail.setValue("Note", "edited");
        // Moving the master posts the pending detail edit first; the detail then shows C00001's
        // single note.
        master.prior();
        QCOMPARE(db->scalar("select count(*) from Notes where Note = 'edited'").toInt(), 1);
        QCOMPARE(detail.value("Note").toString(), QStringLiteral("nC00001"));
        // ... and a refused post keeps the edit and the master where they are.
        detail.beforePost = [](DataSet &) { DataSet::abort(); };
        detail.edit();
        detail.setValue("Note", "refused");
        // The detail's beforePost aborts, and the AbortSignal leaves master.next() before the
        // master moves.
        QVERIFY_THROWS_EXCEPTION(AbortSignal, master.next());
        QCOMPARE(master.value("Code").toString(), QStringLiteral("C00001"));
        QCOMPARE(detail.state(), DataSet::State::Edit);
        QCOMPARE(detail.value("Note").toString(), QStringLiteral("refused"));
        // Cancelling drops the refused edit, so no pending row outlives the test.
        detail.cancel();
    }

    void lookupCalculatedAndTextConversions()
    {
        fill(3);
        db->execute("delete from Notes");
        db->execute("insert into Notes (ItemID, Note) select ItemID, 'n' || Code from Items");
        DataSet items(db), notes(db);
        items.setSql("select * from Items");
        notes.setSql("select * from Notes order by Note");
        // ItemCode takes this row's ItemID, finds the items row with the same ItemID and reads its
        // Code. The first note, nC00001, therefore shows C00001.
        notes.addLookupField("ItemCode", "ItemID", &items, "ItemID", "Code");
        // Twice is computed for each row from the stored Note, so nC00001 becomes nC00001nC00001.
        notes.addCalculatedField("Twice", FieldType::String, [](const DataSet &d, qsizetype row) {
            return d.storeValue(row, "Note").toString().repeated(2);
        });
        items.open();
        notes.open();
        QCOMPARE(notes.value("ItemCode").toString(), QStringLiteral("C00001"));
        QCOMPARE(notes.value("Twice").toString(), QStringLiteral("nC00001nC00001"));
        // Text and stored value are mapped both ways: 重量 stands for 0 and any other text for 1.
        // setText below therefore stores Qty 0, and displayText shows 重量 again.
        items.fieldByName("Qty")->onGetText = [](const Field &, const QVariant &v) {
            return v.toInt() == 0 ? QStringLiteral("重量") : QStringLiteral("体积");
        };
        items.fieldByName("Qty")->onSetText = [](const Field &, const QString &t) {
            return QVariant(t == QStringLiteral("重量") ? 0 : 1);
        };
        // The format adds thousands separators and two decimals, so 1234.5 shows as 1,234.50.
        items.fieldByName("Amount")->displayFormat = "#,##0.00";
        items.edit();
        items.fieldByName("Qty")->setText(QStringLiteral("重量"));
        items.setValue("Amount", 1234.5);
        QVERIFY(items.post());
        QCOMPARE(items.fieldByName("Qty")->displayText(), QStringLiteral("重量"));
        QCOMPARE(items.fieldByName("Amount")->displayText(), QStringLiteral("1,234.50"));
        // The server row holds 0, the value onSetText produced, not the text.
        QCOMPARE(db->scalar("select Qty from Items where Code='C00001'").toInt(), 0);
    }

    // Typed amounts are read strictly, never by dropping what does not fit; prices and
    // weights keep their decimals, counts have none.
    void typedNumbers_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariant>("stored"); // invalid: refused
        QTest::addColumn<QString>("shownOrRefusal");
        const QVariant refused;
        // Amount refusals carry their own messages. Price and Weight refuse only text that is not
        // a number, and Pieces also refuses fractions. Accepted text may contain thousands
        // separators or full-width digits, and a blank becomes a null double shown empty.
        QTest::newRow("money, misplaced comma") << "Amount" << "1,00" << refused << "金额的千位分隔符位置不正确：1,00";
        QTest::newRow("money, two points") << "Amount" << "1.2.3" << refused << "金额只能由数字、小数点和负号组成：1.2.3";
        QTest::newRow("money, three decimals") << "Amount" << "1.234" << refused << "金额最多两位小数：1.234";
        QTest::newRow("money, three decimals again") << "Amount" << "12.345" << refused << "金额最多两位小数：12.345";
        QTest::newRow("money, thousands") << "Amount" << "1,000.00" << QVariant(1000.0) << "1000.00";
        QTest::newRow("money, full-width") << "Amount" << "１２.５" << QVariant(12.5) << "12.50";
        QTest::newRow("money, empty") << "Amount" << " " << QVariant(QMetaType::fromType<double>()) << "";
        // Price has no decimal limit, so 0.653 is stored and shown as typed. Weight stores
        // 1000.126 but displays it with its 0.00 format as 1000.13.
        QTest::newRow("unit price") << "Price" << "0.653" << QVariant(0.653) << "0.653";
        QTest::newRow("price, misplaced comma") << "Price" << "1,00" << refused << "“1,00”不是有效的数字！";
        QTest::newRow("weight, thousands") << "Weight" << "1,000.126" << QVariant(1000.126) << "1000.13";
        QTest::newRow("weight, two points") << "Weight" << "1.2.3" << refused << "“1.2.3”不是有效的数字！";
        QTest::newRow("pieces, thousands") << "Pieces" << "1,200" << QVariant(1200) << "1200";
        QTest::newRow("pieces, a fraction") << "Pieces" << "1.5" << refused << "“1.5”不是有效的整数！";
    }
    void typedNumbers()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QVariant, stored);
        QFETCH(QString, shownOrRefusal);
        DataSet charges(db);
        appendCharge(charges);
        Field *f = charges.fieldByName(field);
        // Setting a value first lets a refusal be checked to leave the field as it was, still 7.
        f->setValue(7);
        try {
            f->setText(text);
            // Reached only if setText accepted the text, which is a failure for rows whose stored
            // value is invalid.
            QVERIFY2(stored.isValid(), "a refused text was taken");
        } catch (const DbError &e) {
            QVERIFY2(!stored.isValid(), qPrintable(e.message()));
            QCOMPARE(e.kind(), DbError::Kind::InvalidValue);
            QCOMPARE(e.message(), shownOrRefusal);
            QCOMPARE(f->value().toInt(), 7);
            return;
        }
        QVERIFY(charges.post());
        QCOMPARE(f->displayText(), shownOrRefusal);
        const QVariant read = db->scalar(QStringLiteral("select %1 from Charges").arg(field));
        QCOMPARE(read.isNull(), stored.isNull());
        QCOMPARE(read.toDouble(), stored.toDouble());
    }

    // Whatever a calculation or a handler left in a money column, the row is stored in cents,
    // halves to even; a unit price is stored as given.
    void amountsAreStoredInCents_data()
    {
        QTest::addColumn<double>("given");
        QTest::addColumn<double>("stored");
        // Traced in cents: 1.005 is 100.5 cents, which goes to the even 100 (1.00). 2.675 is
        // 267.5, which goes to 268 (2.68). -0.125 is -12.5, which goes to -12 (-0.12). 33.333 is
        // 3333.3, which goes to 3333.
        QTest::newRow("half a cent down to even") << 1.005 << 1.0;
        QTest::newRow("half a cent up to even") << 2.675 << 2.68;
        QTest::newRow("negative half") << -0.125 << -0.12;
        QTest::newRow("a third of a cent") << 33.333 << 33.33;
    }
    void amountsAreStoredInCents()
    {
        QFETCH(double, given);
        QFETCH(double, stored);
        DataSet charges(db);
        appendCharge(charges);
        charges.setValue("Amount", given);
        charges.setValue("Price", 0.653);
        // beforeWrite still sees the unrounded amount, so rounding happens after this handler.
        // Afterwards both the data set and the server hold the rounded value.
        charges.beforeWrite = [given](DataSet &d) { QCOMPARE(d.value("Amount").toDouble(), given); };
        QVERIFY(charges.post());
        QCOMPARE(charges.value("Amount").toDouble(), stored);
        QCOMPARE(db->scalar("select Amount from Charges").toDouble(), stored);
        // Price is not money and is stored unrounded.
        QCOMPARE(db->scalar("select Price from Charges").toDouble(), 0.653);
    }

    // An old row holding fractions of a cent is matched as it was read: changing another
    // column neither conflicts nor rewrites the amount.
    void anAmountNotChangedStaysAsRead()
    {
        db->execute("delete from Charges");
        // Inserted with plain SQL, so the data set's cent rounding never touches the starting
        // value.
        db->execute("insert into Charges (Amount, Pieces) values (10.005, 1)");
        DataSet charges(db);
        charges.setSql("select * from Charges");
        charges.open();
        charges.edit();
        charges.setValue("Pieces", 2);
        QVERIFY(charges.post());
        QCOMPARE(db->scalar("select Amount from Charges").toDouble(), 10.005);
        QCOMPARE(db->scalar("select Pieces from Charges").toInt(), 2);
    }

    // A data module's rule is told after the table's and keeps the row in edit, unwritten.
    void rowRefusalIsToldAndKeepsTheEdit()
    {
        // prompts collects the texts shown to the user, checked after the refused post.
        ScriptedPrompts *prompts = ScriptedPrompts::install();
        DataSet charges(db);
        appendCharge(charges);
        charges.rowRefusal = [](const DataSet &d) -> std::optional<QString> {
            if (d.value("Pieces").isNull())
                return QStringLiteral("请输入件数！");
            return std::nullopt;
        };
        charges.setValue("Amount", 5);
        // Pieces is still null, so rowRefusal returns its message. post fails, the text is shown
        // once, the row stays in Insert and nothing reaches Charges.
        QVERIFY(!charges.post());
        QCOMPARE(prompts->texts(), QStringList{QStringLiteral("请输入件数！")});
        QCOMPARE(charges.state(), DataSet::State::Insert);
        QCOMPARE(db->scalar("select count(*) from Charges").toInt(), 0);
        // With Pieces set, the rule returns nullopt and the row is written.
        charges.setValue("Pieces", 1);
        QVERIFY(charges.post());
        QCOMPARE(db->scalar("select count(*) from Charges").toInt(), 1);
    }

    void largeResultIsReadLazilyAndWritesStillCommit()
    {
        fill(2000);
        DataSet ds(db);
        ds.setSql("select * from Items order by Code");
        ds.open();
        // Only on SQLite is the opened set expected to hold fewer than 2000 rows with more left to
        // fetch; other backends are not checked for this.
        if (db->kind() == SqlDialect::Kind::SQLite) {
            QVERIFY(ds.rowCount() < 2000);
            QVERIFY(ds.canFetchMore());
        }
        // Edits the first row while later rows may still be unread.
        ds.edit();
        ds.setValue("Name", "edited while reading");
        QVERIFY(ds.post());
        // A second connection sees the write: nothing is left uncommitted behind the reader.
        Database other;
        other.open(m_test.settings());
        QCOMPARE(other.scalar("select Name from Items where Code='C00001'").toString(), QStringLiteral("edited while reading"));
        // recordCount reports all 2000 rows, and last() reaches C02000, the final code.
        QCOMPARE(ds.recordCount(), 2000);
        ds.last();
        QCOMPARE(ds.value("Code").toString(), QStringLiteral("C02000"));
    }
};

FREIGHT_TEST_MAIN(DataSetTest)
#include "test_dataset.moc"
