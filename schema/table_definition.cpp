/*
 * Turns a neutral TableDef into SQL for one database. The result starts with a create table
 * statement. Its column lines take their types from the dialect and add not null and default
 * clauses, and a named primary-key constraint follows when primaryKey is set. After it comes one
 * create index statement per index, in declaration order.
 */
#include "table_definition.h"

#include "sql_dialect.h"

namespace {
QString columnType(const ColumnDef &c, const SqlDialect &d)
{
    switch (c.type) {
    case ColumnType::Identity: return d.identityKeyType();
    case ColumnType::Integer: return d.integerType();
    case ColumnType::Float: return d.floatType();
    case ColumnType::Text: return d.textType(c.size);
    case ColumnType::LongText: return d.longTextType();
    case ColumnType::DateTime: return d.dateTimeType();
    case ColumnType::Bit: return d.bitType();
    }
    return {};
}
} // namespace

QStringList TableDef::createStatements(const SqlDialect &d) const
{
    QStringList parts;
    for (const ColumnDef &c : columns) {
        QString part = c.name + u' ' + columnType(c, d);
        if (c.notNull)
            part += QStringLiteral(" not null");
        if (!c.defaultValue.isEmpty())
            part += QStringLiteral(" default ") + c.defaultValue;
        parts << part;
    }
    // The constraint is named after the table: Work_BalanceType with primaryKey {BalanceTypeName}
    // gives "constraint Work_BalanceType_pkey primary key (BalanceTypeName)".
    if (!primaryKey.isEmpty())
        parts << QStringLiteral("constraint %1_pkey primary key (%2)").arg(name, primaryKey.join(u','));
    QStringList out{QStringLiteral("create table %1 (\n  %2\n)").arg(name, parts.join(QStringLiteral(",\n  ")))};
    for (const IndexDef &i : indexes) {
        QStringList keys = i.columns;
        // Case-insensitive indexes wrap each key, so columns {A, B} become lower(A),lower(B).
        if (i.ignoreCase)
            for (QString &k : keys)
                k = QStringLiteral("lower(%1)").arg(k);
        out << QStringLiteral("create %1index %2 on %3 (%4)")
                   .arg(i.unique ? QStringLiteral("unique ") : QString(), i.name, name, keys.join(u','));
    }
    return out;
}
