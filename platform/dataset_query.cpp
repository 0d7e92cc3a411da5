/*
 * Builds the SQL that searches, sorts, sums and checks a data set's rows on the server. Every
 * statement wraps m_sql as the derived table q, and columnOf resolves field names to q."column"
 * expressions. m_condition becomes a where clause whose parameters are added to a copy of
 * m_params. statement composes the loading text with condition and sort, and setCondition reloads
 * the rows through reloadRows when the condition changes. anyRowMatches, sumsOnServer and
 * unfilteredMap each run their own small query over the same wrapped statement.
 */
#include "dataset.h"

// ---- condition, sort and sums in SQL ---------------------------------------
// The data set's statement is wrapped as a derived table, so any statement can be
// searched, sorted and summed without touching its text.

namespace {

// Embedded quotes are doubled, so a"b becomes "a""b".
QString quotedName(QString name) { return u'"' + name.replace(u'"', QStringLiteral("\"\"")) + u'"'; }

QString innerStatement(const QString &sql)
{
    QString inner = sql.trimmed();
    // A trailing semicolon would end the statement inside the parentheses; "select 1;;" becomes
    // "select 1".
    while (inner.endsWith(u';'))
        inner.chop(1);
    return QStringLiteral("(\n%1\n) q").arg(inner);
}

} // namespace

SqlCondition::Column DataSet::columnOf(const QString &fieldName) const
{
    const Field *f = fieldByName(fieldName);
    // Only data fields tied to a result column can be named in SQL; any other field raises a usage
    // error.
    if (f->kind() != Field::Kind::Data || f->m_column < 0)
        usageError(QStringLiteral("Field '%1' is no column of the statement.").arg(fieldName));
    return {QStringLiteral("q.") + quotedName(m_columnNames[f->m_column]), f->type()};
}

void DataSet::describeColumns()
{
    // Columns are described only once; a non-empty m_columnNames means bindColumns has already
    // run.
    if (!m_columnNames.isEmpty())
        return;
    // The where 1=0 clause returns no rows, but the cursor still reports the column names and
    // types.
    auto cursor = m_db->query(QStringLiteral("select * from %1 where 1=0").arg(innerStatement(m_sql)), m_params);
    bindColumns(cursor->columns());
}

bool DataSet::sortsInSql() const
{
    // When this returns false, statement leaves out the order by clause.
    if (!storesOnServer() || m_rowsGiven)
        return false;
    for (const SqlSortKey &key : parseSortKeys(m_sort)) {
        const Field *f = findField(key.field);
        if (!f || f->kind() != Field::Kind::Data || f->m_column < 0)
            return false;
    }
    return true;
}

QString DataSet::orderBy()
{
    QStringList terms, named;
    const auto add = [&](const QString &field, bool descending) {
        const SqlCondition::Column c = columnOf(field);
        // Text and untyped columns are wrapped by the dialect's binaryText before ordering.
        const bool text = c.type == FieldType::String || c.type == FieldType::Unknown;
        terms << (text ? m_db->dialect().binaryText(c.expression) : c.expression) +
                     (descending ? QStringLiteral(" desc nulls last") : QStringLiteral(" asc nulls first"));
        named << field.toLower();
    };
    for (const SqlSortKey &key : parseSortKeys(m_sort))
        add(key.field, key.descending);
    // Ties keep one order on both databases.
    const TableInfo table = updateTable().isEmpty() ? TableInfo() : m_db->tableInfo(updateTable());
    // Key columns, taken from m_updateKeys or else from the update table, are appended ascending
    // unless already named (compared case-insensitively). A sort on "Name desc" with key ID orders
    // by Name, then ID.
    for (const QString &key : m_updateKeys.isEmpty() ? table.keyColumns : m_updateKeys) {
        const Field *f = findField(key);
        if (f && f->kind() == Field::Kind::Data && f->m_column >= 0 && !named.contains(key.toLower()))
            add(key, false);
    }
    return terms.join(QStringLiteral(", "));
}

QString DataSet::whereClause(const SqlCondition &condition, SqlParams &params)
{
    if (condition.isEmpty())
        return {};
    // columnOf resolves each field, so an unknown name raises a usage error; the condition's
    // parameters are added to params.
    const QString where = condition.toSql(m_db->dialect(), [this](const QString &f) { return columnOf(f); }, params);
    return QStringLiteral(" where ") + where;
}

QString DataSet::statement(SqlParams &params)
{
    const bool sorted = !m_sort.isEmpty();
    // Without a condition or a sort, m_sql runs unchanged.
    if (m_condition.isEmpty() && !sorted)
        return m_sql;
    describeColumns();
    QString sql = QStringLiteral("select * from ") + innerStatement(m_sql) + whereClause(m_condition, params);
    // The sort goes into SQL only when sortsInSql allows it.
    if (sorted && sortsInSql())
        sql += QStringLiteral(" order by ") + orderBy();
    return sql;
}

// `sql` under the search condition, its columns named as the server describes them: the
// data set's fields may still be those of another statement.
QString DataSet::conditioned(const QString &sql, SqlParams &params)
{
    if (m_condition.isEmpty())
        return sql;
    const QString inner = innerStatement(sql);
    // The given statement is described on its own, not through m_columnNames.
    const auto described = m_db->query(QStringLiteral("select * from %1 where 1=0").arg(inner), params);
    const QVector<ColumnInfo> columns = described->columns();
    const auto column = [&](const QString &field) -> SqlCondition::Column {
        for (const ColumnInfo &c : columns)
            if (m_db->spelled(c.name).compare(field, Qt::CaseInsensitive) == 0)
                return {QStringLiteral("q.") + quotedName(c.name), c.type};
        usageError(QStringLiteral("Field '%1' is no column of the statement.").arg(field));
    };
    return QStringLiteral("select * from ") + inner + QStringLiteral(" where ") +
           m_condition.toSql(m_db->dialect(), column, params);
}

void DataSet::setCondition(const SqlCondition &condition)
{
    if (!storesOnServer())
        usageError(QStringLiteral("Rows in memory are filtered with setFilter."));
    // Pending edits are posted first; a refusal throws and leaves m_condition unchanged.
    if (isActive())
        checkBrowseMode();
    m_condition = condition;
    if (isActive())
        reloadRows();
}

void DataSet::reloadRows()
{
    // The old cursor is released before loading, and the view is rebuilt before listeners hear of
    // the new rows.
    releaseCursor();
    loadRows();
    rebuildView();
    scrolled();
}

bool DataSet::anyRowMatches(const SqlCondition &condition)
{
    // The parameters are copied so that m_params stays unchanged.
    SqlParams params = m_params;
    // The extra condition is joined with m_condition through &&, and limit 1 stops at the first
    // row. With no row, scalar gives an invalid value.
    const QString sql = QStringLiteral("select 1 from ") + innerStatement(m_sql) +
                        whereClause(m_condition && condition, params) + QStringLiteral(" limit 1");
    return m_db->scalar(sql, params).isValid();
}

std::optional<QVector<double>> DataSet::sumsOnServer(const QStringList &fields)
{
    // nullopt leaves the summing to the caller, for example when a memory filter is active and the
    // server rows would not match what is shown.
    if (!isActive() || !storesOnServer() || m_rowsGiven || (m_filtered && m_filter))
        return std::nullopt;
    QStringList sums;
    for (const QString &name : fields) {
        const Field *f = findField(name);
        if (!f) {
            // A name with no field sums as 0 and keeps its slot in the result.
            sums << QStringLiteral("0");
            continue;
        }
        if (f->kind() != Field::Kind::Data || f->m_column < 0)
            return std::nullopt;
        sums << QStringLiteral("sum(%1)").arg(columnOf(name).expression);
    }
    SqlParams params = m_params;
    const QString sql = QStringLiteral("select %1 from ").arg(sums.join(QStringLiteral(", "))) + innerStatement(m_sql) +
                        whereClause(m_condition, params);
    auto cursor = m_db->query(sql, params);
    RowStore row;
    cursor->fetch(1, row);
    QVector<double> out(fields.size(), 0);
    // When the query yields no row, every sum stays 0.
    for (int i = 0; i < fields.size() && !row.empty(); ++i)
        out[i] = RowCodec::valueAt(row[0], i, FieldType::Float).toDouble();
    return out;
}

// Lookups read every row of their source, whatever filter a window has put on it.
QHash<QString, QVariant> DataSet::unfilteredMap(const QString &keyField, const QString &resultField)
{
    QHash<QString, QVariant> map;
    // A server condition leaves only a subset of rows loaded, so the map is built by a separate
    // query without the where clause.
    if (storesOnServer() && !m_condition.isEmpty()) {
        const QString sql = QStringLiteral("select %1, %2 from ")
                                .arg(columnOf(keyField).expression, columnOf(resultField).expression) +
                            innerStatement(m_sql);
        for (const SqlRecord &r : m_db->rows(sql, m_params))
            if (!map.contains(r.value(0).toString()))
                map.insert(r.value(0).toString(), RowCodec::convert(r.value(1), fieldByName(resultField)->type()));
        return map;
    }
    fetchAll();
    const Field *k = fieldByName(keyField);
    const Field *r = fieldByName(resultField);
    for (qsizetype row = 0; row < qsizetype(m_rows.size()); ++row) {
        // Rows marked deleted are skipped.
        if (m_deleted[size_t(row)])
            continue;
        const QString key = rowValue(row, *k).toString();
        if (!map.contains(key))
            map.insert(key, rowValue(row, *r));
    }
    return map;
}
