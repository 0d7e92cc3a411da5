#include "dataset.h"
#include "test_database.h"

#include <QSignalSpy>
#include "test_main.h"

#include <QtTest>

class DataSetTest : public QObject
{
    Q_OBJECT
private:
    TestDatabase m_test;
    Database *db = nullptr;

    void fill(int rows)
    {
        db->execute("delete from Items");
        TransactionScope tx(*db);
        for (int i = 1; i <= rows; ++i)
            db->execute("insert into Items (Code, Name, Amount, Qty) values (:c, :n, :a, :q)",
                        {{"c", QStringLiteral("C%1").arg(i, 5, 10, QChar('0'))},
                         {"n", QStringLiteral("货物%1").arg(i % 7)},
                         {"a", i * 1.5},
                         {"q", i % 10}});
        tx.commit();
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_test.open(&error), qPrintable(error));
        db = &m_test.db();
        const SqlDialect &d = db->dialect();
        db->execute(QStringLiteral("create table Items (ItemID %1, Code varchar(20) not null, Name varchar(200), "
                                   "Amount %2, Qty integer, Made %3, Flag %4)")
                        .arg(d.identityKeyType(), d.floatType(), d.dateTimeType(), d.bitType()));
        db->execute("create unique index ux_items_code on Items(Code)");
        db->execute(QStringLiteral("create table Notes (NoteID %1, ItemID integer, Note varchar(50))").arg(d.identityKeyType()));
        db->addNameSpellings({"ItemID", "Code", "Name", "Amount", "Qty", "Made", "Flag", "NoteID", "Note"});
    }

    void textRoundTrip_data()
    {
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
        ds.setParam("code", text.left(20));
        ds.open();
        ds.append();
        ds.setValue("Code", text.left(20));
        ds.setValue("Name", text);
        QVERIFY(ds.post());
        QVERIFY(ds.value("ItemID").toLongLong() > 0);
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
        QCOMPARE(ds.fieldByName("amount")->name(), QStringLiteral("Amount"));
        ds.next();
        const qint64 id = ds.value("ItemID").toLongLong();
        ds.edit();
        ds.setValue("Amount", 12.25);
        ds.fieldByName("Made")->setText("2026-03-04 05:06:07");
        QVERIFY(ds.post());
        QCOMPARE(db->scalar("select Amount from Items where ItemID = :i", {{"i", id}}).toDouble(), 12.25);
        QCOMPARE(RowCodec::convert(db->scalar("select Made from Items where ItemID = :i", {{"i", id}}), FieldType::DateTime)
                     .toDateTime(), QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)));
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
        QVERIFY(ds.bof());
        QVERIFY(!ds.eof());
        int seen = 0;
        while (!ds.eof()) {
            ++seen;
            ds.next();
        }
        QCOMPARE(seen, 5);
        ds.first();
        ds.moveBy(2);
        const auto mark = ds.bookmark();
        ds.last();
        QCOMPARE(ds.value("Code").toString(), QStringLiteral("C00005"));
        ds.gotoBookmark(mark);
        QCOMPARE(ds.value("Code").toString(), QStringLiteral("C00003"));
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
        QVERIFY(!ds.locate("Code", "c00004"));
        QVERIFY(ds.locate("Code", "c00004", {true, false}));
        QCOMPARE(ds.value("Qty").toInt(), 4);
        QVERIFY(ds.locate("Qty;Name", QVariantList{2, QStringLiteral("货物2")}));
        QCOMPARE(ds.value("Code").toString(), QStringLiteral("C00002"));
        QVERIFY(ds.locate("Code", "C0000", {false, true}));
        QCOMPARE(ds.position(), 0);
    }

    void filter_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("codes");
        QTest::newRow("equals number") << "Qty=3" << QStringList{"C00003"};
        QTest::newRow("equals text") << "Code='C00002'" << QStringList{"C00002"};
        QTest::newRow("like") << "Name like '%物1%'" << QStringList{"C00001"};
        QTest::newRow("and") << "Qty>=2 and Qty<4" << QStringList{"C00002", "C00003"};
        QTest::newRow("or") << "Qty=1 or Code='C00005'" << QStringList{"C00001", "C00005"};
        QTest::newRow("not equal") << "Qty<>1 and Qty<>2 and Qty<>3" << QStringList{"C00004", "C00005"};
        QTest::newRow("parentheses") << "(Qty=1 or Qty=2) and Amount>2" << QStringList{"C00002"};
        QTest::newRow("quote in value") << "Name='it''s; drop table Items'" << QStringList{};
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
        ds.setSort("Qty DESC");
        QCOMPARE(ds.value("Qty").toInt(), 9);
        ds.setSort("Qty");
        QCOMPARE(ds.value("Qty").toInt(), 0);
        ds.next();
        QCOMPARE(ds.value("Code").toString(), QStringLiteral("C00001")); // stable: C00001 before C00011
        ds.setSort("Name DESC, Code");
        QCOMPARE(ds.value("Code").toString(), QStringLiteral("C00006"));
    }

    void beforePostAbortKeepsTheEdit()
    {
        fill(1);
        DataSet ds(db);
        ds.setSql("select * from Items");
        ds.open();
        ds.beforePost = [](DataSet &d) {
            if (d.value("Name").toString().isEmpty())
                DataSet::abort();
        };
        ds.edit();
        ds.setValue("Name", QString());
        QVERIFY(!ds.post());
        QCOMPARE(ds.state(), DataSet::State::Edit);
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
        ds.afterInsert = [](DataSet &d) { d.setValue("Code", "C00001"); };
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
            db->execute("insert into Items (Code) values ('C00001')");
            QFAIL("no error");
        } catch (const DbError &e) {
            QVERIFY(e.isUniqueViolation());
            QCOMPARE(e.constraintName(), QStringLiteral("ux_items_code"));
            QVERIFY(!e.message().isEmpty());
        }
        try {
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
            TransactionScope scope(*db);
            QVERIFY(scope.ownsTransaction());
            db->execute("insert into Items (Code) values ('T1')");
        } // left without commit: rolled back
        QVERIFY(!db->inTransaction());
        QCOMPARE(db->scalar("select count(*) from Items").toInt(), 1);
        {
            TransactionScope scope(*db);
            db->execute("insert into Items (Code) values ('T3')");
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
        db->execute("insert into Notes (ItemID, Note) select ItemID, 'n' || Code from Items");
        db->execute("insert into Notes (ItemID, Note) select ItemID, 'm' || Code from Items where Code = 'C00002'");
        DataSet master(db), detail(db);
        master.setSql("select * from Items order by Code");
        detail.setSql("select * from Notes where ItemID = :ItemID order by Note");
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
        master.prior();
        QCOMPARE(db->scalar("select count(*) from Notes where Note = 'edited'").toInt(), 1);
        QCOMPARE(detail.value("Note").toString(), QStringLiteral("nC00001"));
        // ... and a refused post keeps the edit and the master where they are.
        detail.beforePost = [](DataSet &) { DataSet::abort(); };
        detail.edit();
        detail.setValue("Note", "refused");
        QVERIFY_THROWS_EXCEPTION(AbortSignal, master.next());
        QCOMPARE(master.value("Code").toString(), QStringLiteral("C00001"));
        QCOMPARE(detail.state(), DataSet::State::Edit);
        QCOMPARE(detail.value("Note").toString(), QStringLiteral("refused"));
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
        notes.addLookupField("ItemCode", "ItemID", &items, "ItemID", "Code");
        notes.addCalculatedField("Twice", FieldType::String, [](const DataSet &d, qsizetype row) {
            return d.storeValue(row, "Note").toString().repeated(2);
        });
        items.open();
        notes.open();
        QCOMPARE(notes.value("ItemCode").toString(), QStringLiteral("C00001"));
        QCOMPARE(notes.value("Twice").toString(), QStringLiteral("nC00001nC00001"));
        items.fieldByName("Qty")->onGetText = [](const Field &, const QVariant &v) {
            return v.toInt() == 0 ? QStringLiteral("重量") : QStringLiteral("体积");
        };
        items.fieldByName("Qty")->onSetText = [](const Field &, const QString &t) {
            return QVariant(t == QStringLiteral("重量") ? 0 : 1);
        };
        items.fieldByName("Amount")->displayFormat = "#,##0.00";
        items.edit();
        items.fieldByName("Qty")->setText(QStringLiteral("重量"));
        items.setValue("Amount", 1234.5);
        QVERIFY(items.post());
        QCOMPARE(items.fieldByName("Qty")->displayText(), QStringLiteral("重量"));
        QCOMPARE(items.fieldByName("Amount")->displayText(), QStringLiteral("1,234.50"));
        QCOMPARE(db->scalar("select Qty from Items where Code='C00001'").toInt(), 0);
    }

    void largeResultIsReadLazilyAndWritesStillCommit()
    {
        fill(2000);
        DataSet ds(db);
        ds.setSql("select * from Items order by Code");
        ds.open();
        if (db->kind() == SqlDialect::Kind::SQLite) {
            QVERIFY(ds.rowCount() < 2000);
            QVERIFY(ds.canFetchMore());
        }
        ds.edit();
        ds.setValue("Name", "edited while reading");
        QVERIFY(ds.post());
        // A second connection sees the write: nothing is left uncommitted behind the reader.
        Database other;
        other.open(m_test.settings());
        QCOMPARE(other.scalar("select Name from Items where Code='C00001'").toString(), QStringLiteral("edited while reading"));
        QCOMPARE(ds.recordCount(), 2000);
        ds.last();
        QCOMPARE(ds.value("Code").toString(), QStringLiteral("C02000"));
    }
};

FREIGHT_TEST_MAIN(DataSetTest)
#include "test_dataset.moc"
