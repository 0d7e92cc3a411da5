/*
 * Turns typed amounts into doubles of whole cents, and rounds computed amounts to the cent on
 * their shown decimal value. parse() normalises the text, matches it against a plain pattern and a
 * comma-grouped pattern, then builds an integer count of cents from the captures. round() reads
 * the double's fifteen significant digits as an integer and rounds that to cents, halves to even.
 * format() rounds first and prints two decimals.
 */
#include "money.h"

#include <QRegularExpression>
#include <cmath>

namespace Money {

namespace {

// Stores the reason only when the caller asked for one, so each refusal in parse() is a single
// return.
std::optional<double> refuse(QString *error, const QString &reason)
{
    if (error)
        *error = reason;
    return std::nullopt;
}

// Gives 10^n, and 1 for n ≤ 0; round() passes at most 15, so the product stays within qint64.
qint64 powerOfTen(int n)
{
    qint64 p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

} // namespace

std::optional<double> parse(const QString &text, QString *error)
{
    // NFKC folds the full-width digits, signs, point and comma of an input method into ASCII
    // before matching.
    const QString t = text.normalized(QString::NormalizationForm_KC).trimmed();
    if (t.isEmpty())
        return refuse(error, QStringLiteral("金额不能为空"));
    // plain also matches "5.", ".5" and a lone sign; grouped demands one to three leading digits
    // followed by groups of exactly three.
    static const QRegularExpression plain(QStringLiteral("^([+-]?)(\\d*)(?:\\.(\\d*))?$"));
    static const QRegularExpression grouped(QStringLiteral("^([+-]?)(\\d{1,3}(?:,\\d{3})+)(?:\\.(\\d*))?$"));
    QRegularExpressionMatch m = plain.match(t);
    if (!m.hasMatch())
        m = grouped.match(t);
    if (!m.hasMatch()) {
        // With its commas removed, text that then matches plain had its grouping misplaced:
        // "1,23.4" becomes "123.4".
        if (plain.match(QString(t).remove(u',')).hasMatch())
            return refuse(error, QStringLiteral("金额的千位分隔符位置不正确：%1").arg(text));
        return refuse(error, QStringLiteral("金额只能由数字、小数点和负号组成：%1").arg(text));
    }
    QString whole = m.captured(2).remove(u',');
    QString decimals = m.captured(3);
    // A lone sign or a bare point matches plain with both captures empty.
    if (whole.isEmpty() && decimals.isEmpty())
        return refuse(error, QStringLiteral("金额只能由数字、小数点和负号组成：%1").arg(text));
    // Trailing zeros past the second decimal carry no value: "1.2300" becomes "1.23", while
    // "1.234" keeps three digits and is refused.
    while (decimals.size() > 2 && decimals.endsWith(u'0'))
        decimals.chop(1);
    if (decimals.size() > 2)
        return refuse(error, QStringLiteral("金额最多两位小数：%1").arg(text));
    // Leading zeros go before the length check, so "00012" counts as two digits; twelve digits
    // keep whole * 100 inside qint64.
    while (whole.startsWith(u'0'))
        whole.remove(0, 1);
    if (whole.size() > 12)
        return refuse(error, QStringLiteral("金额超出范围：%1").arg(text));
    // An empty whole part reads as 0. Example: "12,345.6" gives 12345 * 100 + 60 = 1234560 cents.
    const qint64 cents = whole.toLongLong() * 100 + decimals.leftJustified(2, u'0').toLongLong();
    // A zero typed with a minus sign still gives 0.0, never -0.0.
    if (cents == 0)
        return 0.0;
    return (m.captured(1) == u"-" ? -1 : 1) * (double(cents) / 100);
}

double round(double amount)
{
    // The negated test also returns NaN unchanged, since every comparison with NaN is false.
    if (!(std::abs(amount) <= Limit))
        return amount;
    // Fifteen significant digits: the decimal value the double stands for, as shown.
    const QString shown = QString::number(std::abs(amount), 'e', 14);
    // The shown text looks like "2.67500000000000e+00". Its first 16 characters without the point
    // are the 15 digits, and the exponent starts at index 17.
    const qint64 digits = QString(shown.left(16)).remove(1, 1).toLongLong();
    const int exponent = shown.mid(17).toInt();
    // Example: for 2.675, digits is 267500000000000 and shift is 12, so cents is 267. The rest is
    // exactly half a unit and 267 is odd, so the result is 268.
    const int shift = 12 - exponent; // digits * 10^-shift is the amount in cents
    // A shift above 15 means the amount is below 0.001, which is less than half a cent.
    if (shift > 15)
        return 0.0;
    const qint64 unit = powerOfTen(shift);
    qint64 cents = digits / unit;
    const qint64 rest = digits % unit;
    // For 0.125, shift is 13 and cents is 12; the rest is exactly half and 12 is even, so the
    // value stays 0.12.
    if (2 * rest > unit || (2 * rest == unit && cents % 2 == 1))
        ++cents;
    if (cents == 0)
        return 0.0;
    return std::copysign(double(cents) / 100, amount);
}

QString format(double amount)
{
    const double r = round(amount);
    // The r == 0 test maps any zero, -0.0 included, to "0.00".
    return QString::number(r == 0 ? 0.0 : r, 'f', 2);
}

} // namespace Money
