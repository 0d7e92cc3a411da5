/*
 * Table-driven checks of Money: parse turns typed text into an optional double plus a reason on
 * refusal, round brings a double to whole cents with exact halves going to the even cent, and
 * format writes an amount with exactly two decimals. Each *_data slot builds named rows that its
 * paired slot fetches and compares. Both parse and round must also never return a negative zero.
 */
#include "money.h"

#include "test_main.h"

#include <QtTest>
#include <cmath>
#include <limits>

class MoneyTest : public QObject
{
    Q_OBJECT
private slots:
    // An accepted row needs the listed value and an empty reason. A refused row needs no value and
    // exactly the listed reason, which ends with the text as typed for every refusal except blank
    // input.
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("error");
        QTest::newRow("whole") << "12" << true << 12.0 << "";
        QTest::newRow("cents") << " -12.34 " << true << -12.34 << "";
        QTest::newRow("plus, one decimal") << "+0.5" << true << 0.5 << "";
        QTest::newRow("no leading digit") << ".05" << true << 0.05 << "";
        QTest::newRow("trailing point") << "7." << true << 7.0 << "";
        QTest::newRow("trailing zeros") << "3.1000" << true << 3.1 << "";
        QTest::newRow("grouped") << "1,234,567.89" << true << 1234567.89 << "";
        // Full-width minus, digits and point parse like their ASCII forms.
        QTest::newRow("full-width") << QStringLiteral("－１２３．４５") << true << -123.45 << "";
        // The result must be +0.0, since parse() rejects a zero with its sign bit set.
        QTest::newRow("negative zero") << "-0.00" << true << 0.0 << "";
        // This is the largest accepted amount; one whole unit more, 1000000000000, is refused as
        // out of range.
        QTest::newRow("limit") << "999999999999.99" << true << 999999999999.99 << "";
        QTest::newRow("empty") << "  " << false << 0.0 << QStringLiteral("金额不能为空");
        QTest::newRow("letters") << "12元" << false << 0.0 << QStringLiteral("金额只能由数字、小数点和负号组成：12元");
        // Exponents, NaN and infinity fail the character check, so parse never yields a non-finite
        // value.
        QTest::newRow("exponent") << "1e999" << false << 0.0 << QStringLiteral("金额只能由数字、小数点和负号组成：1e999");
        QTest::newRow("nan") << "NaN" << false << 0.0 << QStringLiteral("金额只能由数字、小数点和负号组成：NaN");
        QTest::newRow("infinity") << "-inf" << false << 0.0 << QStringLiteral("金额只能由数字、小数点和负号组成：-inf");
        QTest::newRow("sign only") << "-" << false << 0.0 << QStringLiteral("金额只能由数字、小数点和负号组成：-");
        QTest::newRow("two points") << "1.2.3" << false << 0.0 << QStringLiteral("金额只能由数字、小数点和负号组成：1.2.3");
        // A comma is only accepted between groups of three digits, so here it is refused rather
        // than read as a decimal point.
        QTest::newRow("decimal comma") << "1,5" << false << 0.0 << QStringLiteral("金额的千位分隔符位置不正确：1,5");
        QTest::newRow("misplaced group") << "12,34.00" << false << 0.0 << QStringLiteral("金额的千位分隔符位置不正确：12,34.00");
        // A third decimal is refused, not rounded, even though round() would take 2.675 to 2.68.
        QTest::newRow("three decimals") << "2.675" << false << 0.0 << QStringLiteral("金额最多两位小数：2.675");
        QTest::newRow("too large") << "1000000000000" << false << 0.0 << QStringLiteral("金额超出范围：1000000000000");
    }
    void parse()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(double, value);
        QFETCH(QString, error);
        QString reason;
        const std::optional<double> parsed = Money::parse(text, &reason);
        QCOMPARE(parsed.has_value(), ok);
        QCOMPARE(reason, error);
        if (ok) {
            QCOMPARE(*parsed, value);
            // Passes unless the result is a zero with its sign bit set.
            QVERIFY(!std::signbit(*parsed) || *parsed != 0);
        }
    }

    // Halves are judged on the decimal the double stands for, not its binary value. 2.675 is
    // stored just below 2.675 yet must give 2.68, and 1.005 * 3, near 3.015, gives 3.02.
    void round_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<double>("rounded");
        QTest::newRow("2.675 up to even") << 2.675 << 2.68;
        QTest::newRow("0.125 down to even") << 0.125 << 0.12;
        QTest::newRow("0.135 up to even") << 0.135 << 0.14;
        QTest::newRow("negative half") << -2.665 << -2.66;
        QTest::newRow("computed half") << 1.005 * 3 << 3.02;
        // 0.1 + 0.2 is 0.30000000000000004 as a double and must come back as the double 0.3.
        QTest::newRow("sum noise") << 0.1 + 0.2 << 0.3;
        QTest::newRow("below half") << 1.0049 << 1.0;
        QTest::newRow("above half") << 1.0051 << 1.01;
        QTest::newRow("large half") << 123456789.125 << 123456789.12;
        // Results that round to zero from either side must be plain +0, as the sign-bit check in
        // round() requires.
        QTest::newRow("tiny") << 1e-9 << 0.0;
        QTest::newRow("negative tiny") << -0.004 << 0.0;
        QTest::newRow("already cents") << 99.99 << 99.99;
    }
    void round()
    {
        QFETCH(double, amount);
        QFETCH(double, rounded);
        const double r = Money::round(amount);
        QCOMPARE(r, rounded);
        QVERIFY(!(r == 0 && std::signbit(r)));
        // Rounded amounts are the doubles nearest to their cents.
        QCOMPARE(r, std::nearbyint(r * 100) / 100);
    }

    void outOfRangeStaysAsItIs()
    {
        // Past some size round() hands its input back: 1e15 + 0.5 keeps its half, and NaN stays
        // NaN.
        QCOMPARE(Money::round(1e15 + 0.5), 1e15 + 0.5);
        QVERIFY(std::isnan(Money::round(std::numeric_limits<double>::quiet_NaN())));
    }

    void format_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 12.0 << "12.00";
        QTest::newRow("half to even") << 2.675 << "2.68";
        // No thousands separators are written, and -0.001, which rounds to zero, prints as 0.00
        // without a minus.
        QTest::newRow("negative") << -1234.5 << "-1234.50";
        QTest::newRow("negative zero") << -0.001 << "0.00";
        QTest::newRow("zero") << 0.0 << "0.00";
    }
    void format()
    {
        QFETCH(double, amount);
        QFETCH(QString, text);
        QCOMPARE(Money::format(amount), text);
    }
};

// The moc output included after this line is needed because the Q_OBJECT class is declared in this
// .cpp file.
FREIGHT_TEST_MAIN(MoneyTest)
#include "test_money.moc"
