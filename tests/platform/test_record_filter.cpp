/*
 * Checks RecordFilter, which parses filter text with comparisons, and, or, not, parentheses and
 * like into an object that tests one row at a time. The slots cover refusing nesting deeper than
 * 100 levels while long flat and/or chains still parse. They also cover the like wildcards and
 * backslash escapes, including characters outside the BMP. Finally they check likeText, which
 * turns typed text into a pattern part that matches it literally. Every case goes through
 * rowMatches with a two-field row.
 */
#include "db_error.h"
#include "record_filter.h"

#include "test_main.h"

#include <QtTest>

namespace {
// Rows of two fields: Name (0) and N (1).
bool rowMatches(const QString &filter, const QString &name, int n = 0)
{
    // Names resolve case-insensitively to 0 or 1, and any other name to -1.
    const auto parsed = RecordFilter::parse(filter, [](const QString &field) {
        return QStringList{"name", "n"}.indexOf(field.toLower());
    });
    // The getter gives name for field 0 and n for every other index.
    return parsed->matches([&](int field) { return field == 0 ? QVariant(name) : QVariant(n); });
}

QString repeated(const QString &piece, int times)
{
    QString out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}
} // namespace

class RecordFilterTest : public QObject
{
    Q_OBJECT
private slots:
    void deepNestingIsRefused_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::newRow("parentheses") << repeated("(", 20000) + "N=1" + repeated(")", 20000);
        QTest::newRow("not") << repeated("not ", 20000) + "N=1";
        QTest::newRow("mixed") << repeated("not (", 20000) + "N=1" + repeated(")", 20000);
        // 101 levels is one past the limit; the 20000-level rows check that far deeper input is
        // refused the same way.
        QTest::newRow("just past the limit") << repeated("(", 101) + "N=1" + repeated(")", 101);
    }
    void deepNestingIsRefused()
    {
        QFETCH(QString, filter);
        try {
            rowMatches(filter, "x", 1);
            QFAIL("the filter was accepted");
        } catch (const DbError &e) {
            // Refusal is a usage error whose message names the 100-level limit.
            QCOMPARE(e.kind(), DbError::Kind::Usage);
            QVERIFY2(e.message().contains("100 levels deep"), qPrintable(e.message()));
        }
    }

    void nestingAndLongChainsWithinTheLimitWork()
    {
        QVERIFY(rowMatches(repeated("(", 100) + "N=1" + repeated(")", 100), "x", 1));
        // 99 nots is an odd count, so with N=1 true the filter is false.
        QVERIFY(!rowMatches(repeated("not ", 99) + "N=1", "x", 1));
        // A long "or" chain is one level, however many conditions it has.
        const QString chain = repeated("N=2 or ", 200000) + "N=1";
        QVERIFY(rowMatches(chain, "x", 1));
        QVERIFY(!rowMatches(chain, "x", 3));
        // Likewise a long and chain, all of whose conditions hold.
        QVERIFY(rowMatches(repeated("N=1 and ", 200000) + "Name='x'", "x", 1));
        // and binds tighter than or, so this reads N=2 or (N=3 and Name='x') or (not N=4 and N=1).
        // It is true for N=1 through the last part alone.
        QVERIFY(rowMatches("N=2 or N=3 and Name='x' or (not N=4 and N=1)", "y", 1));
        // With N=4 neither choice in the parentheses holds, so the and fails even though the name
        // matches.
        QVERIFY(!rowMatches("(N=2 or N=3) and Name='x'", "x", 3 + 1));
    }

    void like_data()
    {
        const QString ext = QString::fromUcs4(U"\U00020000"); // a CJK Extension B character
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("matches");
        QTest::newRow("contains") << "%张%" << QStringLiteral("老张三") << true;
        // Letters match regardless of case.
        QTest::newRow("ignores case") << "AB%" << "abc" << true;
        QTest::newRow("outside the BMP, literal") << "%" + ext + "%" << QStringLiteral("王") + ext + QStringLiteral("明") << true;
        QTest::newRow("outside the BMP, exact") << ext + QStringLiteral("明") << ext + QStringLiteral("明") << true;
        QTest::newRow("outside the BMP, other character") << "%" + ext + "%" << QStringLiteral("王明") << false;
        // _ stands for one whole character, so a character outside the BMP counts as one, and two
        // BMP characters do not.
        QTest::newRow("underscore is one character") << "_" + QStringLiteral("明") << ext + QStringLiteral("明") << true;
        QTest::newRow("underscore is not two") << "_" + QStringLiteral("明") << QStringLiteral("王王明") << false;
        // A backslash makes the next character literal, whether it is %, _, *, a backslash or a
        // character outside the BMP.
        QTest::newRow("escaped percent") << "50\\%" << "50%" << true;
        QTest::newRow("escaped percent is no wildcard") << "50\\%" << "500" << false;
        QTest::newRow("escaped underscore") << "%a\\_b%" << "xa_by" << true;
        QTest::newRow("escaped underscore is no wildcard") << "%a\\_b%" << "xacby" << false;
        QTest::newRow("escaped star") << "\\*" << "*" << true;
        QTest::newRow("escaped star is no wildcard") << "\\*" << "x" << false;
        QTest::newRow("escaped backslash") << "C:\\\\%" << "C:\\dir" << true;
        QTest::newRow("escaped character outside the BMP") << "\\" + ext << ext << true;
        // A backslash with nothing after it matches itself.
        QTest::newRow("lone backslash at the end") << "a\\" << "a\\" << true;
    }
    void like()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, value);
        QFETCH(bool, matches);
        QString quoted = pattern;
        // Quotes are doubled so the pattern stays one quoted literal in the filter.
        quoted.replace("'", "''");
        QCOMPARE(rowMatches("Name like '" + quoted + "'", value), matches);
        // not like must give the opposite answer for every row.
        QCOMPARE(rowMatches("Name not like '" + quoted + "'", value), !matches);
    }

    void typedTextIsSearchedLiterally_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("containing");
        QTest::addColumn<QString>("notContaining");
        // 'x55y' has a character where % stands, so a % left as a wildcard would match it.
        QTest::newRow("percent") << "5%" << "x5%y" << "x55y";
        QTest::newRow("underscore") << "a_b" << "a_b" << "acb";
        QTest::newRow("star") << "*" << "a*b" << "ab";
        QTest::newRow("backslash and quote") << "O'Brien\\" << "Mr O'Brien\\ jr" << "Mr OBrien jr";
        QTest::newRow("outside the BMP") << QString::fromUcs4(U"\U0002A6D6") << QString::fromUcs4(U"王\U0002A6D6") << "王";
    }
    void typedTextIsSearchedLiterally()
    {
        QFETCH(QString, typed);
        QFETCH(QString, containing);
        QFETCH(QString, notContaining);
        // likeText must leave every wildcard and backslash literal and double the quote in
        // O'Brien, since its result goes straight inside the quoted literal.
        const QString filter = "Name like '%" + RecordFilter::likeText(typed) + "%'";
        QVERIFY2(rowMatches(filter, containing), qPrintable(filter));
        QVERIFY2(!rowMatches(filter, notContaining), qPrintable(filter));
    }
};

FREIGHT_TEST_MAIN(RecordFilterTest)
#include "test_record_filter.moc"
