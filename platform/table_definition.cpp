/*
 * Builds create-table and create-index statements from a TableDef through a SqlDialect, and looks
 * up its columns, indexes, coded values and messages. Column and index names match ignoring case.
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
    case ColumnType::Binary: return d.binaryType();
    }
    return {};
}

QString indexedColumns(const IndexDef &i)
{
    // With ignoreCase each column is wrapped in lower(). Columns {Code, Name} give
    // "lower(Code),lower(Name)", so "ABC" and "abc" collide in a unique index.
    if (!i.ignoreCase)
        return i.columns.join(u',');
    QStringList folded;
    for (const QString &c : i.columns)
        folded << QStringLiteral("lower(%1)").arg(c);
    return folded.join(u',');
}

bool sameValue(const QVariant &a, const QVariant &b)
{
    // A string on either side makes both compare as text, so a code value of 1 matches both the
    // integer 1 and the string "1".
    if (a.typeId() == QMetaType::QString || b.typeId() == QMetaType::QString)
        return a.toString() == b.toString();
    return a == b;
}
} // namespace

QString ColumnDef::missingMessage() const
{
    return requiredMessage.isEmpty() ? QStringLiteral("请输入%1！").arg(displayLabel()) : requiredMessage;
}

QString ColumnDef::tooLongMessage() const
{
    return QStringLiteral("%1最多只能输入%2个字符！").arg(displayLabel()).arg(size);
}

QString ColumnDef::textOfCode(const QVariant &value) const
{
    // A null value matches no code. Otherwise the first code whose value compares equal gives the
    // text.
    for (const CodedValue &c : codes)
        if (!value.isNull() && sameValue(c.value, value))
            return c.text;
    return {};
}

QVariant ColumnDef::codeOfText(const QString &text) const
{
    for (const CodedValue &c : codes)
        if (c.text == text)
            return c.value;
    return {};
}

QString IndexDef::duplicateMessage() const
{
    return message.isEmpty() ? QStringLiteral("该记录已存在，不能重复输入！") : message;
}

QStringList TableDef::createStatements(const SqlDialect &d) const
{
    QStringList parts;
    for (const ColumnDef &c : columns) {
        QString part = c.name + u' ' + columnType(c, d);
        // An Identity column takes only the dialect's identity key type, without a "not null"
        // clause.
        if (c.notNull && c.type != ColumnType::Identity)
            part += QStringLiteral(" not null");
        if (!c.defaultValue.isEmpty())
            part += QStringLiteral(" default ") + c.defaultValue;
        parts << part;
    }
    // The constraint is named after the table, e.g. Info_Dept gives Info_Dept_pkey. It is left out
    // when primaryKey is empty, as for a table keyed by its identity column.
    if (!primaryKey.isEmpty())
        parts << QStringLiteral("constraint %1_pkey primary key (%2)").arg(name, primaryKey.join(u','));
    QStringList out{QStringLiteral("create table %1 (\n  %2\n)").arg(name, parts.join(QStringLiteral(",\n  ")))};
    for (const IndexDef &i : indexes)
        out << QStringLiteral("create %1index %2 on %3 (%4)")
                   .arg(i.unique ? QStringLiteral("unique ") : QString(), i.name, name, indexedColumns(i));
    return out;
}

const ColumnDef *TableDef::column(const QString &columnName) const
{
    for (const ColumnDef &c : columns)
        if (c.name.compare(columnName, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

const IndexDef *TableDef::index(const QString &indexName) const
{
    for (const IndexDef &i : indexes)
        if (i.name.compare(indexName, Qt::CaseInsensitive) == 0)
            return &i;
    return nullptr;
}

QStringList TableDef::keyColumns() const
{
    // The first Identity column wins. primaryKey is returned only when no column is Identity, and
    // may be empty.
    for (const ColumnDef &c : columns)
        if (c.type == ColumnType::Identity)
            return {c.name};
    return primaryKey;
}
