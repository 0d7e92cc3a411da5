/*
 * Checks that SearchFilter turns a list of SearchTerm rows into the same matches whether the data
 * set is read by a statement or held in memory. Each data-driven case runs twice, once as "sql"
 * and once as "memory", and both runs expect the same bill codes. A test builds its rows with
 * list(), wraps them in a SearchFilter, and calls apply(), which returns no message on success and
 * the refusal text otherwise. It then calls remove() and checks that every fixture row is back.
 * initTestCase creates the fixture once for the whole run, and cleanup deletes only the "H…" rows
 * that single tests insert.
 */
#include "dataset.h"
#include "search_filter.h"
#include "search_fixture.h"
#include "test_database.h"

#include "test_main.h"

#include <QtTest>

// The search window's conditions on a data set: in SQL with bound values for rows of a
// statement, by the client filter for rows in memory, with the same results.
Q_DECLARE_METATYPE(SearchTerm)

namespace {
using Terms = QList<SearchTerm>;
// Join words exactly as the search window shows them. term() uses And by default, and the first
// term's join is ignored.
const QString And = QStringLiteral("并且");
const QString Or = QStringLiteral("或者");

// The label is a field's display label such as "名称", not a column name. The brace order is join,
// label, operator, value.
SearchTerm term(const QString &label, const QString &op, const QString &value, const QString &join = And)
{
    return {join, label, op, value};
}
} // namespace

class SearchFilterTest : public QObject
{
    Q_OBJECT
private:
    // Owns the connection for the whole run; db points into it and is only valid after
    // initTestCase.
    TestDatabase m_test;
    Database *db = nullptr;

    // The fixture's rows over the statement ("sql") or copied into memory ("memory").
    std::unique_ptr<DataSet> list(const QString &kind)
    {
        // Both kinds start from the same statement-backed list, so the memory copy holds the same
        // fixture rows.
        auto sql = std::make_unique<DataSet>(db);
        SearchFixture::openList(*sql);
        if (kind == u"sql")
            return sql;
        // Returning this as unique_ptr<DataSet> requires MemTable to derive publicly from DataSet,
        // so both kinds go through one interface.
        auto memory = std::make_unique<MemTable>();
        SearchFixture::copyToMemory(*sql, *memory);
        return memory;
    }

    // Adds rows named like "sql/equal text" and "memory/equal text", which hold identical terms
    // and expectations.
    static void addKinds(const char *name, const Terms &terms, const QStringList &expected)
    {
        for (const char *kind : {"sql", "memory"})
            QTest::addRow("%s/%s", kind, name) << QString::fromLatin1(kind) << terms << expected;
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_test.open(&error), qPrintable(error));
        db = &m_test.db();
        // The fixture rows A01 to A10 persist across tests, and tests that add rows give them
        // codes starting with H.
        SearchFixture::create(*db);
    }

    // Keeps the fixture rows and removes what hostileTexts and longListIsSearchedByTheDatabase
    // inserted.
    void cleanup() { db->execute("delete from T_Search where BillCode like 'H%'"); }

    void conditions_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<Terms>("terms");
        QTest::addColumn<QStringList>("expected");
        const QStringList none;
        addKinds("equal text", {term("名称", "=", "张三")}, {"A01"});
        addKinds("like finds the text anywhere", {term("名称", "like", "张")}, {"A01", "A02"});
        addKinds("like ignores the case of latin letters", {term("名称", "like", "BRIEN")}, {"A07"});
        // Only A01 weighs 100. Rows whose weight is null must count as "not equal" on both kinds.
        addKinds("not equal takes in nulls", {term("重量", "<>", "100")},
                 {"A02", "A03", "A04", "A05", "A06", "A07", "A08", "A09", "A10"});
        addKinds("greater on a float", {term("重量", ">", "99.5")}, {"A01", "A02"});
        // Two terms joined by the default And form the closed range 5 to 8.
        addKinds("range on an integer", {term("件数", ">=", "5"), term("件数", "<=", "8")}, {"A01", "A07", "A08"});
        addKinds("or", {term("名称", "=", "王五"), term("名称", "=", "张三", Or)}, {"A01", "A03"});
        // This reads as 名称=王五 OR (名称 like 张 AND 重量>200). A03 matches the first part and A02 the
        // second, while A01 (张三) fails the weight test.
        addKinds("and binds closer than or",
                 {term("名称", "=", "王五"), term("名称", "like", "张", Or), term("重量", ">", "200")}, {"A02", "A03"});
        addKinds("the first row's join is not used", {term("名称", "=", "张三", Or)}, {"A01"});
        // A date with no time covers the whole day, so A02, stored at 18:00 on that day (see the
        // later case), matches too.
        addKinds("a date is its whole day", {term("日期", "=", "2025-03-05")}, {"A01", "A02"});
        addKinds("before a day", {term("日期", "<", "2025-03-06")}, {"A01", "A02"});
        addKinds("up to a day, typed with slashes", {term("日期", "<=", "2025/3/5")}, {"A01", "A02"});
        addKinds("after a day", {term("日期", ">", "2025-04-04")}, {"A08", "A09"});
        // The date test keeps rows with a null date, and together with 件数<3 this leaves A03, A05,
        // A06 and A10.
        addKinds("not on a day takes in nulls", {term("日期", "<>", "2025-03-05"), term("件数", "<", "3")},
                 {"A03", "A05", "A06", "A10"});
        addKinds("a date with its time", {term("日期", "=", "2025-03-05 18:00")}, {"A02"});
        // 计费方式 is a coded field. The shown text 体积 is turned into its stored code before
        // comparing, and the next case shows the raw code is accepted as well.
        addKinds("the shown text of a code is its stored value", {term("计费方式", "=", "体积")}, {"A02", "A10"});
        addKinds("a stored code", {term("计费方式", "=", "2")}, {"A03", "A07"});
        // The wildcard and escape characters in these three cases must match themselves, not act
        // as patterns.
        addKinds("like % is a percent sign", {term("名称", "like", "50%")}, {"A04"});
        addKinds("like _ is an underscore", {term("名称", "like", "a_b")}, {"A05"});
        addKinds("like \\ is a backslash", {term("名称", "like", "x\\y")}, {"A06"});
        addKinds("an apostrophe", {term("名称", "=", "O'Brien")}, {"A07"});
        addKinds("an apostrophe in like", {term("名称", "like", "'B")}, {"A07"});
        addKinds("a value matching nothing", {term("名称", "=", "赵六")}, none);
        // A single blank is compared as it stands rather than being taken as "no value", so it
        // matches nothing.
        addKinds("a blank compares with a blank", {term("名称", "=", " ")}, none);
        // Two fields carry the label 托运人, and the condition goes to the first of them.
        addKinds("a shared label means the first field", {term("托运人", "=", "1")}, {"A01", "A04"});
    }

    void conditions()
    {
        QFETCH(QString, kind);
        QFETCH(Terms, terms);
        QFETCH(QStringList, expected);
        auto rows = list(kind);
        SearchFilter search(*rows);
        // An empty optional means the search was applied.
        const std::optional<QString> refusal = search.apply(terms);
        QVERIFY2(!refusal, qPrintable(refusal.value_or(QString())));
        QCOMPARE(SearchFixture::codes(*rows), expected);
        // Rows of a statement are searched by the database, rows in memory on the client.
        QCOMPARE(rows->condition().isEmpty(), kind == u"memory");
        QCOMPARE(rows->isFiltered(), kind == u"memory");
        // remove() must clear both the statement condition and the client filter, so every fixture
        // row reads again.
        search.remove();
        QCOMPARE(SearchFixture::codes(*rows).size(), SearchFixture::rows().size());
        QVERIFY(rows->condition().isEmpty());
        QVERIFY(!rows->isFiltered());
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<SearchTerm>("refused");
        QTest::addColumn<QString>("message");
        // Empty labels, unknown labels and unknown operators share this generic message, while
        // type errors name the label.
        const QString wrong = SearchFilter::wrongConditionMessage();
        const QString date = QStringLiteral("“日期”必须是日期，如 2025-03-31！");
        const QList<std::tuple<const char *, SearchTerm, QString>> cases = {
            {"letters in a float", term("重量", ">", "abc"), QStringLiteral("“重量”必须是数字！")},
            {"a blank in a float", term("重量", "=", " "), QStringLiteral("“重量”必须是数字！")},
            {"a fraction in an integer", term("件数", "=", "1.5"), QStringLiteral("“件数”必须是整数！")},
            {"a text no code stands for", term("计费方式", "=", "包月"), QStringLiteral("“计费方式”必须是整数！")},
            {"no such month", term("日期", "=", "2025-13-01"), date},
            {"words for a date", term("日期", ">", "昨天"), date},
            {"a date with trailing text", term("日期", "=", "2025-03-05x"), date},
            {"no field name", term("", "=", "张三"), wrong},
            {"a label of no field", term("不存在", "=", "张三"), wrong},
            {"an unknown operator", term("名称", "~", "张三"), wrong},
        };
        for (const auto &[name, refused, message] : cases)
            for (const char *kind : {"sql", "memory"})
                QTest::addRow("%s/%s", kind, name) << QString::fromLatin1(kind) << refused << message;
    }

    // Refused before anything runs, and a search that was on comes off.
    void refusals()
    {
        QFETCH(QString, kind);
        QFETCH(SearchTerm, refused);
        QFETCH(QString, message);
        auto rows = list(kind);
        SearchFilter search(*rows);
        // An earlier successful search is put on first, so the test can show that a refused one
        // takes it off.
        QVERIFY(!search.apply({term("名称", "like", "张")}));
        // The valid term comes first, so the whole list must be checked before any of it is used.
        QCOMPARE(search.apply({term("件数", ">", "0"), refused}), message);
        QVERIFY(!search.isApplied());
        QVERIFY(rows->condition().isEmpty());
        QVERIFY(!rows->isFiltered());
        QCOMPARE(SearchFixture::codes(*rows).size(), SearchFixture::rows().size());
        QString reason;
        // sqlCondition reports the same refusal through its out parameter and returns no
        // condition.
        QVERIFY(!search.sqlCondition({refused}, &reason));
        QCOMPARE(reason, message);
    }

    void hostileTexts_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");
        // These texts try quoting, comments, wildcards, escapes, length and characters outside the
        // basic plane, which take surrogate pairs.
        const QList<QPair<const char *, QString>> texts = {
            {"quotes", QStringLiteral("O''Brien \"双引号\" '")},
            {"comment", QStringLiteral("-- 注释")},
            {"statement", QStringLiteral("'; drop table T_Search; --")},
            {"percent", QStringLiteral("%")},
            {"underscore", QStringLiteral("_")},
            {"backslash", QStringLiteral("\\")},
            {"escapes together", QStringLiteral("\\%_'!")},
            {"1000 characters", QString(1000, QChar(0x957f))},
            {"emoji", QStringLiteral("😀货物")},
            {"hangul", QStringLiteral("한국어")},
            {"beyond the basic plane", QStringLiteral("𠮷野家")},
            {"empty", QStringLiteral("")},
            {"blank", QStringLiteral("   ")},
        };
        for (const auto &[name, text] : texts)
            for (const char *kind : {"sql", "memory"})
                QTest::addRow("%s/%s", kind, name) << QString::fromLatin1(kind) << text;
    }

    // Stored, then found literally: "=" finds the row holding exactly the text, "like" the
    // rows containing it; the values are bound, the statement stays as it was.
    void hostileTexts()
    {
        QFETCH(QString, kind);
        QFETCH(QString, text);
        // Places the text inside other characters, so "like" finds this row but "=" does not.
        const QString around = QStringLiteral("前") + text + QStringLiteral("后");
        // H01 holds exactly the text, H02 contains it, and H03 contains neither.
        for (const auto &[code, remark] : {std::pair{"H01", text}, std::pair{"H02", around}, std::pair{"H03", QStringLiteral("无关")}})
            db->execute("insert into T_Search (BillCode, Remark) values (:c, :r)", {{"c", code}, {"r", remark}});
        auto rows = list(kind);
        // Saved so the test can show later that searching never rewrites the statement text.
        const QString statement = rows->sql();
        SearchFilter search(*rows);

        QVERIFY(!search.apply({term("备注", "=", text)}));
        QCOMPARE(SearchFixture::codes(*rows), QStringList{"H01"});
        QVERIFY(!search.apply({term("备注", "like", text)}));
        // An empty text is contained in every remark, so "like" also finds H03.
        const QStringList containing = text.isEmpty() ? QStringList{"H01", "H02", "H03"} : QStringList{"H01", "H02"};
        QCOMPARE(SearchFixture::codes(*rows), containing);
        search.remove();
        QCOMPARE(rows->sql(), statement);
        // The row count shows that no text ran as SQL: the fixture rows plus the three inserted
        // ones are all still there.
        QCOMPARE(db->scalar("select count(*) from T_Search").toInt(), SearchFixture::rows().size() + 3);

        if (kind == u"sql") {
            const std::optional<SqlCondition> condition = search.sqlCondition({term("备注", "=", text)});
            QVERIFY(condition);
            SqlParams params;
            // Renders the condition with every field resolved as a String column, and the bound
            // values are collected in params.
            const QString where = condition->toSql(db->dialect(), [](const QString &f) {
                return SqlCondition::Column{f, FieldType::String};
            }, params);
            // The text must be bound exactly once and unchanged.
            QCOMPARE(params.values(), QVariantList{text});
            // Texts of two or more non-blank characters must not appear inside the WHERE text.
            // Shorter ones are skipped, since their single characters could occur in the clause's
            // own syntax.
            QVERIFY2(text.trimmed().size() < 2 || !where.contains(text), qPrintable(where));
        }
    }

    // A condition on a long list reads only the matching rows, and taking it off reads no
    // more than the first rows again.
    void longListIsSearchedByTheDatabase()
    {
        {
            // One transaction covers the 2000 inserts, and it is committed before the list reads
            // them.
            TransactionScope tx(*db);
            for (int i = 1; i <= 2000; ++i)
                db->execute("insert into T_Search (BillCode, Amount) values (:c, :a)",
                            {{"c", QStringLiteral("H%1").arg(i, 4, 10, QChar(u'0'))}, {"a", i}});
            tx.commit();
        }
        const qsizetype all = 2000 + SearchFixture::rows().size();
        auto rows = list("sql");
        // Opening the list reads only a first batch, not every row.
        QVERIFY(rows->rowCount() < all);
        SearchFilter search(*rows);
        // 单号 like H19 matches H0019, H0190–H0199 and H1900–H1999, and Amount ≥ 1995 leaves H1995
        // to H1999, which is five rows.
        QVERIFY(!search.apply({term("单号", "like", "H19"), term("件数", ">=", "1995")}));
        // Reads every match, so rowCount counts them all.
        rows->fetchAll();
        QCOMPARE(rows->rowCount(), 5);
        search.remove();
        QVERIFY(rows->rowCount() < all);
        // recordCount gives the full total even though only the first rows were read again.
        QCOMPARE(rows->recordCount(), all);
    }
};

FREIGHT_TEST_MAIN(SearchFilterTest)
#include "test_search_filter.moc"
