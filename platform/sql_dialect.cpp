/*
 * Supplies the SQL fragments that differ between SQLite and PostgreSQL: one private subclass each,
 * picked by create, plus the date-part table both use for dateAdd. Each method wraps the caller's
 * expressions in text as given, so callers pass complete SQL expressions. Both dialects aim at the
 * same results: adding months clamps to the month's last day, cents round half to even, and text
 * compares by code point with only A-Z folded.
 */
#include "sql_dialect.h"

#include "db_error.h"

#include <QHash>

QString SqlDialect::canonicalUnit(const QString &part, int *multiplier)
{
    // Keys are lower-case date-part names and abbreviations; each maps to a unit both servers
    // understand and a multiplier, so "quarter" becomes 3 months and "wk" 7 days.
    static const QHash<QString, QPair<QString, int>> units = {
        {"year", {"year", 1}},     {"yy", {"year", 1}},      {"yyyy", {"year", 1}},
        {"quarter", {"month", 3}}, {"qq", {"month", 3}},     {"q", {"month", 3}},
        {"month", {"month", 1}},   {"mm", {"month", 1}},     {"m", {"month", 1}},
        {"week", {"day", 7}},      {"wk", {"day", 7}},       {"ww", {"day", 7}},
        {"day", {"day", 1}},       {"dd", {"day", 1}},       {"d", {"day", 1}},
        {"dayofyear", {"day", 1}}, {"dy", {"day", 1}},       {"y", {"day", 1}},
        {"hour", {"hour", 1}},     {"hh", {"hour", 1}},      {"minute", {"minute", 1}},
        {"mi", {"minute", 1}},     {"n", {"minute", 1}},     {"second", {"second", 1}},
        {"ss", {"second", 1}},     {"s", {"second", 1}},
    };
    // The lookup trims and lower-cases first, so " MM " finds month; any other name throws a usage
    // error.
    const auto it = units.constFind(part.trimmed().toLower());
    if (it == units.constEnd())
        throw DbError(QStringLiteral("Unknown date part: %1").arg(part), DbError::Kind::Usage);
    *multiplier = it->second;
    return it->first;
}

namespace {

class SqliteDialect final : public SqlDialect
{
public:
    Kind kind() const override { return Kind::SQLite; }
    // Takes the first ten characters, which gives the day only when the stored text starts with
    // yyyy-mm-dd.
    QString dayText(const QString &e) const override { return QStringLiteral("substr(%1,1,10)").arg(e); }
    QString monthOf(const QString &e) const override
    {
        return QStringLiteral("cast(strftime('%m',%1) as integer)").arg(e);
    }
    QString yearOf(const QString &e) const override
    {
        return QStringLiteral("cast(strftime('%Y',%1) as integer)").arg(e);
    }
    QString now() const override { return QStringLiteral("strftime('%Y-%m-%d %H:%M:%S','now','localtime')"); }
    QString sameSecond(const QString &a, const QString &b) const override
    {
        // Both sides are reformatted to whole seconds, so fractions of a second do not make them
        // differ.
        return QStringLiteral("strftime('%Y-%m-%d %H:%M:%S',%1) = strftime('%Y-%m-%d %H:%M:%S',%2)").arg(a, b);
    }
    // round() takes halves away from zero; the cents are snapped first, so that a sum's
    // binary noise does not decide a half.
    QString roundedToCents(const QString &e) const override
    {
        // Snapping to four places first: 1.005 scaled is 100.49999999999999, becomes 100.5 and is
        // then handled as a half.
        const QString cents = QStringLiteral("round((%1) * 100, 4)").arg(e);
        // For an exact half, 2 * round(x / 2) is the even neighbour: 100.5 gives 2 * round(50.25)
        // = 100, and 251.5 gives 2 * round(125.75) = 252.
        return QStringLiteral("((case when abs(%1 - cast(%1 as integer)) = 0.5 then 2 * round(%1 / 2) else round(%1) end) / 100.0)")
            .arg(cents);
    }
    // SQLite carries a day that the target month lacks over into the next month; the last
    // day of the month is meant, as on the other servers (29 February + 1 year: 28 February).
    QString dateAdd(const QString &part, const QString &count, const QString &date) const override
    {
        int mult = 1;
        const QString unit = canonicalUnit(part, &mult);
        // Day, hour, minute and second steps need no clamping; a week of count 3 becomes the
        // modifier "((3)*7) || ' days'".
        if (unit != QLatin1String("month") && unit != QLatin1String("year"))
            return QStringLiteral("strftime('%Y-%m-%d %H:%M:%S',%1,((%2)*%3) || ' %4s')")
                .arg(date, count, QString::number(mult), unit);
        // Years and quarters become months: 2 years is (2)*12 months, a quarter (count)*3.
        const QString months = QStringLiteral("((%1)*%2)").arg(count).arg(unit == QLatin1String("year") ? 12 * mult : mult);
        // The second argument is the last day of the target month at the same time of day; when a
        // day 31 is moved into a 30-day month, SQLite's result spills into the next month and min
        // picks the last day instead. Both sides share one text format, so min compares them as
        // dates.
        return QStringLiteral("min(strftime('%Y-%m-%d %H:%M:%S',%1,%2 || ' months'),"
                              "strftime('%Y-%m-%d',%1,'start of month',(%2+1) || ' months','-1 day')"
                              " || strftime(' %H:%M:%S',%1))")
            .arg(date, months);
    }
    // Built without ICU, SQLite's lower() folds A-Z only.
    QString caseFolded(const QString &e) const override { return QStringLiteral("lower(%1)").arg(e); }
    // SQLite's default text comparison already goes by code point, so the expression is returned
    // unchanged.
    QString binaryText(const QString &e) const override { return e; }
    QString textPosition(const QString &n, const QString &h) const override
    {
        // instr takes the haystack first, so the arguments are swapped against the method's order.
        return QStringLiteral("instr(%1, %2)").arg(h, n);
    }
    QString identityKeyType() const override { return QStringLiteral("integer primary key autoincrement"); }
    QString dateTimeType() const override { return QStringLiteral("datetime"); }
    QString floatType() const override { return QStringLiteral("double"); }
    QString longTextType() const override { return QStringLiteral("text"); }
    QString bitType() const override { return QStringLiteral("bit"); }
    QString binaryType() const override { return QStringLiteral("blob"); }
    // IMMEDIATE takes the write lock when the transaction starts rather than at its first write.
    QString beginTransaction() const override { return QStringLiteral("BEGIN IMMEDIATE"); }
};

class PostgresDialect final : public SqlDialect
{
public:
    Kind kind() const override { return Kind::PostgreSQL; }
    QString dayText(const QString &e) const override { return QStringLiteral("to_char(%1,'YYYY-MM-DD')").arg(e); }
    QString monthOf(const QString &e) const override
    {
        return QStringLiteral("cast(extract(month from %1) as integer)").arg(e);
    }
    QString yearOf(const QString &e) const override
    {
        return QStringLiteral("cast(extract(year from %1) as integer)").arg(e);
    }
    // Precision 0 gives whole seconds, as stored in timestamp(0) columns.
    QString now() const override { return QStringLiteral("localtimestamp(0)"); }
    QString sameSecond(const QString &a, const QString &b) const override
    {
        return QStringLiteral("date_trunc('second', %1) = date_trunc('second', %2)").arg(a, b);
    }
    // The numeric of a double has its fifteen shown digits; round() takes halves away from zero.
    QString roundedToCents(const QString &e) const override
    {
        // Casting to numeric makes the scaling and the half test exact decimal arithmetic.
        const QString cents = QStringLiteral("(cast(%1 as numeric) * 100)").arg(e);
        // Same half-to-even rule as SQLite, with trunc giving the whole part; the result is cast
        // back to double precision.
        return QStringLiteral("cast((case when abs(%1 - trunc(%1)) = 0.5 then 2 * round(%1 / 2) else round(%1) end) / 100 "
                              "as double precision)")
            .arg(cents);
    }
    QString dateAdd(const QString &part, const QString &count, const QString &date) const override
    {
        int mult = 1;
        const QString unit = canonicalUnit(part, &mult);
        // Adding an interval to a timestamp already clamps to the month's last day, so no min is
        // needed; a week of count n is (n)*7 * interval '1 day'.
        return QStringLiteral("(cast(%1 as timestamp) + (%2)*%3 * interval '1 %4')")
            .arg(date, count, QString::number(mult), unit);
    }
    // Under the "C" collation lower() folds A-Z only.
    QString caseFolded(const QString &e) const override { return QStringLiteral("lower((%1) collate \"C\")").arg(e); }
    // The "C" collation compares by code point, as SQLite text does.
    QString binaryText(const QString &e) const override { return QStringLiteral("(%1) collate \"C\"").arg(e); }
    QString textPosition(const QString &n, const QString &h) const override
    {
        // strpos takes the haystack first.
        return QStringLiteral("strpos(%1, %2)").arg(h, n);
    }
    QString identityKeyType() const override { return QStringLiteral("integer generated by default as identity primary key"); }
    QString dateTimeType() const override { return QStringLiteral("timestamp(0)"); }
    QString floatType() const override { return QStringLiteral("double precision"); }
    QString longTextType() const override { return QStringLiteral("text"); }
    QString bitType() const override { return QStringLiteral("smallint"); }
    QString binaryType() const override { return QStringLiteral("bytea"); }
    QString beginTransaction() const override { return QStringLiteral("BEGIN"); }
};

} // namespace

std::unique_ptr<SqlDialect> SqlDialect::create(Kind kind)
{
    // Any kind other than SQLite yields the PostgreSQL dialect.
    if (kind == Kind::SQLite)
        return std::make_unique<SqliteDialect>();
    return std::make_unique<PostgresDialect>();
}
