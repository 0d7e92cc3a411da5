#pragma once

#include <QString>
#include <memory>

// The few pieces of SQL that differ between the two databases. Statements are written
// once in a common form and ask the dialect for these fragments.
class SqlDialect
{
public:
    enum class Kind { SQLite, PostgreSQL };

    static std::unique_ptr<SqlDialect> create(Kind kind);
    virtual ~SqlDialect() = default;

    virtual Kind kind() const = 0;
    // The day of a date-time as "yyyy-mm-dd" text.
    virtual QString dayText(const QString &expr) const = 0;
    virtual QString monthOf(const QString &expr) const = 0;
    virtual QString yearOf(const QString &expr) const = 0;
    virtual QString now() const = 0;
    // True when two date-time expressions fall in the same second.
    virtual QString sameSecond(const QString &a, const QString &b) const = 0;
    // A number expression rounded to the cent as Money::round does: halves to the even cent.
    virtual QString roundedToCents(const QString &expr) const = 0;
    // A date-time moved by a whole number of units; unit is an SQL Server date-part
    // keyword ("year", "mm", "day", ...). Throws DbError for an unknown part.
    virtual QString dateAdd(const QString &part, const QString &countExpr, const QString &dateExpr) const = 0;

    // Text with A-Z folded to lower case and nothing else, whatever the server's locale.
    virtual QString caseFolded(const QString &textExpr) const = 0;
    // Text that compares and sorts by code point, as SQLite's text does.
    virtual QString binaryText(const QString &textExpr) const = 0;
    // Position (from 1) of needle in haystack, 0 when absent; compares case and all.
    virtual QString textPosition(const QString &needle, const QString &haystack) const = 0;

    // Column types of the neutral schema.
    virtual QString identityKeyType() const = 0;
    virtual QString dateTimeType() const = 0;
    virtual QString floatType() const = 0;
    virtual QString longTextType() const = 0;
    virtual QString bitType() const = 0;
    virtual QString binaryType() const = 0;
    virtual QString integerType() const { return QStringLiteral("integer"); }
    QString textType(int size) const { return QStringLiteral("varchar(%1)").arg(size); }

    virtual QString beginTransaction() const = 0;

protected:
    // Maps a date-part keyword to the canonical unit: year, month, day, hour, minute, second.
    static QString canonicalUnit(const QString &part, int *multiplier);
};
