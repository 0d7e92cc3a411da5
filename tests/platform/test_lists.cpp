// Lists over statements: lazy reading while the connection keeps working, the structured
// condition, sort and sums run by the database, lookups over filtered sources.
#include "data_grid.h"
#include "dataset_model.h"
#include "dataset.h"
#include "sql_condition.h"
#include "sum_list.h"
#include "test_database.h"

#include <QHeaderView>
#include "test_main.h"

#include <QtTest>

using Op = SqlCondition::Op;
using Case = SqlCondition::Case;
Q_DECLARE_METATYPE(SqlCondition)

namespace {

// Walks the list from first to end and collects each row's Code in list order. This leaves the
// cursor past the last row, and on a lazily read list it fetches every remaining row.
QStringList codes(DataSet &ds)
{
    QStringList out;
    for (ds.first(); !ds.eof(); ds.next())
        out << ds.value("Code").toString();
    return out;
}

// Gives the row tables below a short way to write a database null.
QVariant null() { return QVariant(); }

} // namespace

class ListsTest : public QObject
{
    Q_OBJECT
private:
    // Owns the test connection. db points into it from initTestCase on, so every test relies on
    // initTestCase having run first.
    TestDatabase m_test;
    Database *db = nullptr;

    // Fills Items with rows 1..rows in one committed transaction. Code is zero-padded to five
    // digits, so text order equals number order: row 3000 gets Code C03000, Amount 4500, Qty 0 and
    // Name 货物4, because 3000 % 7 = 4.
    void fillMany(int rows)
    {
        db->execute("delete from Items");
        // One transaction keeps thousands of inserts from each committing on their own.
        TransactionScope tx(*db);
        for (int i = 1; i <= rows; ++i)
            db->execute("insert into Items (Code, Name, Amount, Qty) values (:c, :n, :a, :q)",
                        {{"c", QStringLiteral("C%1").arg(i, 5, 10, QChar('0'))},
                         {"n", QStringLiteral("货物%1").arg(i % 7)},
                         {"a", i * 1.5},
                         {"q", i % 10}});
        tx.commit();
    }

    // Names that look like patterns, quotes, cases and Chinese, one per row.
    void fillNames()
    {
        db->execute("delete from Items");
        const QList<QVariantList> rows = {
            {"N01", "100%纯棉", 10.0, 1, "2026-03-01 00:00:00"},
            {"N02", "100_棉", 20.0, 2, "2026-03-31 23:59:59"},
            {"N03", "a!b", 30.0, 3, "2026-04-01 00:00:00"},
            {"N04", "O'Brien", 40.0, 4, "2026-02-28 23:59:59"},
            {"N05", "张三丰", 50.0, 5, null()},
            {"N06", "ABC", 60.0, 6, null()},
            {"N07", "abc", 70.0, 7, null()},
            {"N08", "Ab_c", 80.0, 8, null()},
            {"N09", null(), 90.0, 9, null()},
            {"N10", "ａｂ", 100.0, 10, null()},
            {"N11", "1000纯棉", 110.0, 11, null()},
        };
        // Made is parsed to a date-time before binding, and a null stays null so those rows sort
        // and filter as having no date.
        for (const QVariantList &r : rows)
            db->execute("insert into Items (Code, Name, Amount, Qty, Made) values (:c, :n, :a, :q, :m)",
                        {{"c", r[0]}, {"n", r[1]}, {"a", r[2]}, {"q", r[3]},
                         {"m", r[4].isNull() ? QVariant() : QVariant(RowCodec::parseDateTime(r[4].toString()))}});
    }

    // A second connection opened with the same settings sees only committed rows. Because Code is
    // unique, a count of exactly 1 means the row is committed.
    bool otherConnectionSees(const QString &code)
    {
        Database other;
        other.open(m_test.settings());
        return other.scalar("select count(*) from Items where Code = :c", {{"c", code}}).toInt() == 1;
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_test.open(&error), qPrintable(error));
        db = &m_test.db();
        const SqlDialect &d = db->dialect();
        // Column types come from the dialect, so the same statements build the tables on SQLite
        // and on PostgreSQL.
        db->execute(QStringLiteral("create table Items (ItemID %1, Code varchar(20) not null, Name varchar(200), "
                                   "Amount %2, Qty integer, Made %3)")
                        .arg(d.identityKeyType(), d.floatType(), d.dateTimeType()));
        // The unique index makes Code a key, which otherConnectionSees and the tie-breaks in the
        // sorts rely on.
        db->execute("create unique index ux_items_code on Items(Code)");
        db->execute(QStringLiteral("create table Notes (NoteID %1, ItemID integer, Note varchar(50))").arg(d.identityKeyType()));
        db->addNameSpellings({"ItemID", "Code", "Name", "Amount", "Qty", "Made", "NoteID", "Note"});
    }

    // Writes, transactions and failing statements run while a list is half read; the
    // list then reads on to its end and shows the rows as they were when it opened.
    void connectionWorksWhileAListIsOpen()
    {
        fillMany(3000);
        DataSet ds(db);
        ds.setSql("select * from Items order by Code");
        ds.open();
        // Fewer than 3000 rows in memory right after open shows the list reads lazily.
        QVERIFY(ds.rowCount() < 3000);
        QVERIFY(ds.canFetchMore());

        db->execute("update Items set Name = 'changed' where Code = 'C03000'");
        QVERIFY(otherConnectionSees("C03000"));
        {
            TransactionScope tx(*db);
            db->execute("insert into Items (Code) values ('T1')");
            tx.commit();
        }
        QVERIFY(otherConnectionSees("T1"));
        {
            TransactionScope tx(*db);
            db->execute("insert into Items (Code) values ('T2')");
        }
        QVERIFY(!otherConnectionSees("T2"));
        QVERIFY_THROWS_EXCEPTION(DbError, db->scalar("select count(*) from NoSuchTable"));
        // 3001 is the 3000 filled rows plus T1. The failed statement just before must not have
        // broken the connection.
        QCOMPARE(db->scalar("select count(*) from Items").toInt(), 3001);

        // The list still counts 3000 and ends on C03000 with its old name 货物4. It neither shows
        // 'changed' nor T1.
        QCOMPARE(ds.recordCount(), 3000);
        ds.last();
        QCOMPARE(ds.value("Code").toString(), QStringLiteral("C03000"));
        QCOMPARE(ds.value("Name").toString(), QStringLiteral("货物4"));
    }

    // The server hands rows over as they are fetched: an error in a late row shows only
    // when that row is fetched, and leaves another open list and the connection usable.
    void postgresqlFetchesOnDemand()
    {
        if (db->kind() != SqlDialect::Kind::PostgreSQL)
            QSKIP("SQLite steps through its statements by nature");
        fillMany(1000);
        DataSet items(db), failing(db);
        items.setSql("select * from Items order by Code");
        items.open();
        // generate_series yields 1..2000, and row 1500 divides by zero. The first rows still
        // arrive, and only fetchAll, reaching row 1500, throws.
        failing.setSql("select i, 1 / (i - 1500) as r from generate_series(1, 2000) i");
        failing.open();
        QVERIFY(failing.rowCount() > 0);
        QVERIFY_THROWS_EXCEPTION(DbError, failing.fetchAll());
        // After the failed fetch, the same connection still answers, and the other open list still
        // reads all 1000 rows.
        QCOMPARE(db->scalar("select count(*) from Items").toInt(), 1000);
        QCOMPARE(items.recordCount(), 1000);
        db->execute("insert into Items (Code) values ('after')");
        QVERIFY(otherConnectionSees("after"));
    }

    // A list opened inside a transaction outlives it, and after a rollback shows what the
    // database holds, not the rows the transaction wrote.
    void listOpenedInATransactionOutlivesIt()
    {
        fillMany(600);
        DataSet ds(db);
        ds.setSql("select * from Items order by Code");
        {
            TransactionScope tx(*db);
            db->execute("insert into Items (Code) values ('Z1')");
            ds.open();
            // Inside the transaction the list sees 601 rows, including the uncommitted Z1.
            QCOMPARE(ds.recordCount(), 601);
        }
        QVERIFY(ds.isActive());
        // Once the scope ends without commit, the count drops back to 600 and the last row is
        // C00600 again.
        QCOMPARE(ds.recordCount(), 600);
        ds.last();
        QCOMPARE(ds.value("Code").toString(), QStringLiteral("C00600"));
    }

    // A write beside a half-read list leaves the rest of the list unread (SQLite would
    // otherwise read it all before committing, PostgreSQL keep it in a file). A row appended
    // to the list shows last at once, stays last as the rest is read, and is read once; a
    // list opened meanwhile sees every write committed.
    void writesLeaveAHalfReadListUnread()
    {
        fillMany(3000);
        DataSet ds(db);
        ds.setSql("select * from Items order by Code");
        ds.open();
        DataSetModel model;
        model.setDataSet(&ds);
        // Remembers how many rows were read before the write, to check the appended row's place
        // and that later fetching moves it.
        const qsizetype read = ds.rowCount();
        QVERIFY(ds.canFetchMore());

        db->execute("update Items set Name = 'changed' where Code = 'C00002'");
        ds.append();
        ds.setValue("Code", "Z-NEW");
        QVERIFY(ds.post());
        QVERIFY(ds.canFetchMore());
        QCOMPARE(ds.rowCount(), read + 1);
        // The appended row sits right after the rows read so far, at position read, while more
        // rows remain to fetch.
        QCOMPARE(ds.position(), read);
        QCOMPARE(model.rowCount(), int(read + 1));

        DataSet fresh(db);
        // A list opened after the writes sees both the update and the new row: 3001 rows in all.
        fresh.setSql("select Name, (select count(*) from Items) as n from Items where Code = 'C00002'");
        fresh.open();
        QCOMPARE(fresh.value("Name").toString(), QStringLiteral("changed"));
        QCOMPARE(fresh.value("n").toInt(), 3001);

        // Fetching 500 more rows pushes the appended row down by 500, and the cursor follows it,
        // staying on Z-NEW.
        ds.fetchMore(500);
        QCOMPARE(ds.position(), read + 500);
        QCOMPARE(ds.value("Code").toString(), QStringLiteral("Z-NEW"));
        ds.last();
        QCOMPARE(ds.recordCount(), 3001);
        QCOMPARE(model.rowCount(), 3001);
        QCOMPARE(ds.value("Code").toString(), QStringLiteral("Z-NEW"));
        ds.prior();
        QCOMPARE(ds.value("Code").toString(), QStringLiteral("C03000"));
        // Model row 3000 is the 3001st row, so the model also shows the appended row last and only
        // once.
        QCOMPARE(model.index(3000, 1).data().toString(), QStringLiteral("Z-NEW"));
        ds.setFilter("Code='Z-NEW' or Code='C00001'");
        ds.setFiltered(true);
        // The client filter sees the appended row like any fetched one and keeps list order,
        // C00001 before Z-NEW.
        QCOMPARE(codes(ds), (QStringList{"C00001", "Z-NEW"}));
    }

    void condition_data()
    {
        QTest::addColumn<SqlCondition>("condition");
        QTest::addColumn<QStringList>("expected");
        // The helper builds a condition on Name, case-sensitive unless asked otherwise.
        const auto name = [](Op op, const QVariant &v, Case c = Case::Sensitive) {
            return SqlCondition("Name", op, v, {}, c);
        };
        // Only N01 holds the text 0%. If % worked as a wildcard, N11 (1000纯棉) would match too.
        QTest::newRow("percent is literal") << name(Op::Contains, "0%") << QStringList{"N01"};
        // An underscore must not match any single character, so only N02 and N08, which hold a
        // real _, match.
        QTest::newRow("underscore is literal") << name(Op::Contains, "_") << QStringList{"N02", "N08"};
        QTest::newRow("escape character is literal") << name(Op::Contains, "!") << QStringList{"N03"};
        QTest::newRow("ignoring case, percent") << name(Op::StartsWith, "100%", Case::Insensitive) << QStringList{"N01"};
        // Ignoring case, _C matches the end of Ab_c. The other rows ending in c (ABC, abc) have no
        // underscore before it.
        QTest::newRow("ignoring case, underscore") << name(Op::EndsWith, "_C", Case::Insensitive) << QStringList{"N08"};
        QTest::newRow("ignoring case, escape") << name(Op::Contains, "A!", Case::Insensitive) << QStringList{"N03"};
        QTest::newRow("starts with") << name(Op::StartsWith, "100") << QStringList{"N01", "N02", "N11"};
        QTest::newRow("ends with chinese") << name(Op::EndsWith, "纯棉") << QStringList{"N01", "N11"};
        QTest::newRow("contains chinese") << name(Op::Contains, "三", Case::Insensitive) << QStringList{"N05"};
        QTest::newRow("quote") << name(Op::Equal, "O'Brien") << QStringList{"N04"};
        QTest::newRow("equal keeps case") << name(Op::Equal, "abc") << QStringList{"N07"};
        QTest::newRow("equal ignoring case") << name(Op::Equal, "aBc", Case::Insensitive) << QStringList{"N06", "N07"};
        QTest::newRow("contains keeps case") << name(Op::Contains, "B") << QStringList{"N04", "N06"};
        QTest::newRow("contains ignoring case")
            << name(Op::Contains, "b", Case::Insensitive) << QStringList{"N03", "N04", "N06", "N07", "N08"};
        // The case-insensitive match folds only plain letters: the full-width Ａ does not find ａｂ.
        QTest::newRow("full-width letters keep their case")
            << name(Op::Contains, "Ａ", Case::Insensitive) << QStringList{};
        // Not-equal keeps case, so ABC stays in the result, and it also keeps N09, whose Name is
        // null. Only N07 is left out.
        QTest::newRow("not equal takes null") << SqlCondition("Name", Op::NotEqual, "abc")
                                              << QStringList{"N01", "N02", "N03", "N04", "N05", "N06", "N08", "N09", "N10", "N11"};
        QTest::newRow("is null") << SqlCondition("Name", Op::IsNull) << QStringList{"N09"};
        QTest::newRow("equal to nothing is null") << SqlCondition("Name", Op::Equal, QVariant()) << QStringList{"N09"};
        // The text "10" is compared as a number. As text, 9 would sort above 10 and N09 would
        // match.
        QTest::newRow("number from text") << SqlCondition("Qty", Op::GreaterOrEqual, "10") << QStringList{"N10", "N11"};
        // Contains on Amount matches the values 10, 100 and 110, in rows N01, N10 and N11.
        QTest::newRow("contains on a number") << SqlCondition("Amount", Op::Contains, "10") << QStringList{"N01", "N10", "N11"};
        // An end date covers its whole day, so N02 at 23:59:59 on the 31st is included.
        QTest::newRow("between whole days")
            << SqlCondition("Made", Op::Between, QDate(2026, 3, 1), QDate(2026, 3, 31)) << QStringList{"N01", "N02"};
        // The text end bound is read as midnight of 2026-03-01. It takes in N01, made at exactly
        // 00:00:00, and N04 at the lower edge.
        QTest::newRow("between moments")
            << SqlCondition("Made", Op::Between, QDateTime(QDate(2026, 2, 28), QTime(23, 59, 59)), "2026-03-01")
            << QStringList{"N01", "N04"};
        // The date is compared as the moment at its midnight, so N02, later on the same day,
        // counts as after it.
        QTest::newRow("after a date") << SqlCondition("Made", Op::Greater, QDate(2026, 3, 31)) << QStringList{"N02", "N03"};
        // Qty above 5 and a b in the name picks N06, N07 and N08 (N10's ａｂ is full-width). The or
        // then adds N01.
        QTest::newRow("and, or")
            << ((SqlCondition("Qty", Op::Greater, 5) && SqlCondition("Name", Op::Contains, "b", {}, Case::Insensitive)) ||
                SqlCondition("Code", Op::Equal, "N01"))
            << QStringList{"N01", "N06", "N07", "N08"};
        // Empty conditions combine to no condition at all, so every row comes back.
        QTest::newRow("empty") << SqlCondition::allOf({SqlCondition(), SqlCondition()})
                               << QStringList{"N01", "N02", "N03", "N04", "N05", "N06", "N07", "N08", "N09", "N10", "N11"};
    }
    void condition()
    {
        QFETCH(SqlCondition, condition);
        QFETCH(QStringList, expected);
        fillNames();
        DataSet ds(db);
        ds.setSql("select * from Items order by Code");
        ds.setCondition(condition);
        ds.open();
        QCOMPARE(codes(ds), expected);
        ds.setCondition({});
        // Clearing the condition brings back all 11 rows.
        QCOMPARE(ds.recordCount(), 11);
    }

    void conditionValuesAreBound()
    {
        fillNames();
        // The value is written as if to break out of a quoted string.
        const QString nasty = QStringLiteral("x' or 1=1; drop table Items; --");
        SqlParams params;
        const SqlCondition c = SqlCondition("Name", Op::Contains, nasty, {}, Case::Insensitive) ||
                               SqlCondition("Name", Op::Equal, nasty);
        const QString sql = c.toSql(db->dialect(), [](const QString &f) { return SqlCondition::Column{f, FieldType::String}; }, params);
        // The generated SQL may not carry the value. Neither a quote followed by x nor the word
        // drop may appear.
        QVERIFY2(!sql.contains(u'\'' + QStringLiteral("x")) && !sql.contains("drop"), qPrintable(sql));
        // Each of the two conditions binds its own parameter, even though both use the same value.
        QCOMPARE(params.size(), 2);
        QVERIFY(params.values().contains(nasty));
        QCOMPARE(c.fields(), QStringList{"Name"});
        DataSet ds(db);
        ds.setSql("select * from Items");
        ds.setCondition(c);
        ds.open();
        QCOMPARE(ds.recordCount(), 0);
        // No row matches the literal text, and the table still holds all 11 rows, so nothing in
        // the value ran as SQL.
        QCOMPARE(db->scalar("select count(*) from Items").toInt(), 11);
    }

    void badConditionsAreRefused()
    {
        fillNames();
        DataSet ds(db);
        ds.setSql("select * from Items");
        ds.open();
        // Each condition here is refused with DbError: a non-numeric value for the integer Qty, an
        // unknown field, and a field name carrying a quote and SQL. A MemTable refuses a condition
        // too.
        QVERIFY_THROWS_EXCEPTION(DbError, ds.setCondition(SqlCondition("Qty", Op::Equal, "many")));
        QVERIFY_THROWS_EXCEPTION(DbError, ds.setCondition(SqlCondition("Nope", Op::Equal, 1)));
        QVERIFY_THROWS_EXCEPTION(DbError, ds.setCondition(SqlCondition("Code\"; drop table Items; --", Op::Equal, 1)));
        MemTable mem;
        QVERIFY_THROWS_EXCEPTION(DbError, mem.setCondition(SqlCondition("Code", Op::Equal, 1)));
        QCOMPARE(db->scalar("select count(*) from Items").toInt(), 11);
    }

    // Text by code point, nulls first, ties by key: the same order on both databases.
    void sortRunsInSql()
    {
        fillNames();
        db->execute("update Items set Qty = 1 where Code in ('N03', 'N07', 'N10')");
        DataSet ds(db);
        ds.setSql("select * from Items order by Code");
        ds.open();
        ds.setSort("Name");
        // Nulls come first, then code point order. '%' sorts below '0', which sorts below '_'.
        // Upper case sorts before lower case. 张 (U+5F20) sorts before full-width ａ (U+FF41).
        QCOMPARE(codes(ds), (QStringList{"N09", "N01", "N11", "N02", "N06", "N08", "N04", "N03", "N07", "N05", "N10"}));
        ds.setSort("Qty DESC, Name DESC");
        // After the update, N01, N03, N07 and N10 share Qty 1 and fall back to Name DESC: ａｂ, abc,
        // a!b, 100%纯棉.
        QCOMPARE(codes(ds), (QStringList{"N11", "N09", "N08", "N06", "N05", "N04", "N02", "N10", "N07", "N03", "N01"}));
        ds.setSort("Made");
        // Rows without Made come first, ordered by key N05..N11, then the four dates in time
        // order.
        QCOMPARE(codes(ds), (QStringList{"N05", "N06", "N07", "N08", "N09", "N10", "N11", "N04", "N01", "N02", "N03"}));
    }

    void titleClickSortsInSqlWithoutReadingEverything()
    {
        fillMany(3000);
        DataSet ds(db);
        ds.setSql("select * from Items order by Code");
        // The condition Qty < 9 drops the 300 rows whose Qty is 9, leaving 2700.
        ds.setCondition(SqlCondition("Qty", Op::Less, 9));
        ds.open();
        DataGrid grid;
        grid.setDataSet(&ds);
        grid.resize(600, 400);
        grid.show();
        QHeaderView *header = grid.horizontalHeader();
        const int column = ds.fieldByName("Amount")->index();
        const auto click = [&] {
            // Aims at the middle of the Amount title near its bottom edge, so the click lands on
            // the title rather than between columns.
            const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() - 4);
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
        };
        // The first click sorts ascending and the second descending.
        click();
        click();
        QCOMPARE(ds.sort(), QStringLiteral("Amount DESC"));
        QVERIFY(ds.rowCount() < 2700);
        // C03000 has the highest Amount (4500) and Qty 0, so it heads the descending list. It is
        // read without fetching all 2700 rows.
        QCOMPARE(ds.value("Code").toString(), QStringLiteral("C03000"));
        QCOMPARE(ds.recordCount(), 2700);
    }

    void sumsRunInSql()
    {
        fillMany(3000);
        DataSet ds(db);
        ds.setSql("select * from Items order by Code");
        ds.open();
        SumList sums(&ds, {"Amount", "Qty", "Missing"});
        // Amount sums 1.5 × (1 + … + 3000) = 1.5 × 3000 × 3001 / 2. Qty repeats 0..9, which sums
        // to 45, three hundred times.
        const double all = 1.5 * 3000 * 3001 / 2;
        // The sums come from the database: they are exact while fewer than 3000 rows have been
        // read.
        QCOMPARE(sums.sum("Amount"), all);
        QCOMPARE(sums.sum("Qty"), 300.0 * 45);
        // A field the list does not have sums to zero rather than failing.
        QCOMPARE(sums.sum("Missing"), 0.0);
        QVERIFY(ds.rowCount() < 3000);

        ds.edit();
        ds.setValue("Amount", 1001.5); // was 1.5
        QVERIFY(ds.post());
        // The edited row changes the sum at once by 1000, and reading the rest of the rows does
        // not count it twice.
        QCOMPARE(sums.sum("Amount"), all + 1000);
        ds.fetchAll();
        QCOMPARE(sums.sum("Amount"), all + 1000);
        ds.append();
        ds.setValue("Code", "NEW");
        ds.setValue("Amount", 0.5);
        QVERIFY(ds.post());
        QCOMPARE(sums.sum("Amount"), all + 1000.5);
        // Removing the appended row takes its 0.5 back out of the sum.
        QVERIFY(ds.remove());
        QCOMPARE(sums.sum("Amount"), all + 1000);

        ds.setCondition(SqlCondition("Qty", Op::Equal, 3));
        QCOMPARE(sums.sum("Qty"), 900.0);
        // Qty 3 holds rows i = 3 + 10k for k = 0..299. Their Qty sums to 900, and their Amount to
        // 1.5 × (300 × 3 + 10 × (0 + … + 299)).
        QCOMPARE(sums.sum("Amount"), 1.5 * (300 * 3 + 10 * 300 * 299 / 2));
        ds.setFilter("Code='C00003'"); // a client-side filter sums what is shown
        ds.setFiltered(true);
        QCOMPARE(sums.sum("Amount"), 4.5);
    }

    void locateMissesWithoutReadingEverything()
    {
        fillMany(3000);
        DataSet ds(db);
        ds.setSql("select * from Items order by Code");
        ds.open();
        // A missing code is found missing without fetching the whole list.
        QVERIFY(!ds.locate("Code", "C09999"));
        QVERIFY(ds.rowCount() < 3000);
        // No name 货物9 exists, since names only cycle 货物0..货物6, and that miss is also settled
        // without reading everything.
        QVERIFY(!ds.locate("Name;Qty", QVariantList{QStringLiteral("货物9"), 2}));
        QVERIFY(ds.rowCount() < 3000);
        // The options let a lowercase key find C02500 (Amount 2500 × 1.5 = 3750).
        QVERIFY(ds.locate("Code", "c02500", {true, false}));
        QCOMPARE(ds.value("Amount").toDouble(), 3750.0);
        // A prefix search: C0003 is the start of C00030..C00039, and the first of them in Code
        // order is C00030.
        QVERIFY(ds.locate("Code", "C0003", {false, true}));
        QCOMPARE(ds.value("Code").toString(), QStringLiteral("C00030"));
    }

    // A picker narrows the shared source; names shown through lookups elsewhere stay.
    void lookupsReadUnfilteredRows()
    {
        fillMany(5);
        db->execute("delete from Notes");
        // Every note points at one item, and its text is n followed by the item's code. Sorting
        // notes by Note therefore matches the item order.
        db->execute("insert into Notes (ItemID, Note) select ItemID, 'n' || Code from Items");
        DataSet items(db), notes(db);
        items.setSql("select * from Items order by Code");
        notes.setSql("select * from Notes order by Note");
        // ItemCode shows the Code of the item whose ItemID equals the note's ItemID.
        notes.addLookupField("ItemCode", "ItemID", &items, "ItemID", "Code");
        items.open();
        notes.open();
        const auto shown = [&] {
            QStringList out;
            for (qsizetype p = 0; p < notes.rowCount(); ++p)
                out << notes.displayTextAt(p, notes.fieldByName("ItemCode")->index());
            return out;
        };
        const QStringList all{"C00001", "C00002", "C00003", "C00004", "C00005"};
        QCOMPARE(shown(), all);
        // Narrowing items on the client leaves the lookup showing all five codes.
        items.setFilter("Code='C00002'");
        items.setFiltered(true);
        QCOMPARE(items.recordCount(), 1);
        QCOMPARE(shown(), all);
        items.setFiltered(false);
        // A database condition on items also leaves the lookups untouched.
        items.setCondition(SqlCondition("Code", Op::Equal, "C00004"));
        QCOMPARE(items.recordCount(), 1);
        QCOMPARE(shown(), all);
    }
};

FREIGHT_TEST_MAIN(ListsTest)
#include "test_lists.moc"
