#include "dataset.h"

namespace {

bool isBlank(const QVariant &value)
{
    return value.isNull() || (value.typeId() == QMetaType::QString && value.toString().trimmed().isEmpty());
}

// Characters as the databases count them: code points, not UTF-16 units.
qsizetype characterCount(const QString &text)
{
    qsizetype n = 0;
    for (qsizetype i = 0; i < text.size(); ++i, ++n)
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
    return n;
}

QString keyText(const QVariantList &values)
{
    QStringList parts;
    for (const QVariant &v : values)
        parts << v.toString();
    return parts.join(QChar(0x1f));
}

} // namespace

// The first rule of the row's fields and table that the pending row breaks, in field order:
// a required value missing, a text longer than its column, then a duplicate.
std::optional<QString> DataSet::ruleRefusal() const
{
    for (const auto &f : m_fields) {
        if (f->kind() != Field::Kind::Data)
            continue;
        const QVariant v = m_buffer[f->index()];
        const ColumnDef *c = f->definition();
        if (f->required && isBlank(v))
            return c ? c->missingMessage() : QStringLiteral("请输入%1！").arg(f->displayLabel());
        if (c && c->type == ColumnType::Text && c->size > 0 && !v.isNull() && characterCount(v.toString()) > c->size)
            return c->tooLongMessage();
    }
    const TableDef *table = tableDef();
    return table ? duplicateRefusal(*table) : std::nullopt;
}

// A unique index of the table that another row already fills with the pending row's values.
// The index itself stays the last guard against a workstation that stores the same values
// between this check and the write.
std::optional<QString> DataSet::duplicateRefusal(const TableDef &table) const
{
    const QStringList key = table.keyColumns();
    QVariantList ownKey;
    for (const QString &k : key) {
        const Field *f = findField(k);
        if (!f || f->m_column < 0)
            return std::nullopt;
        ownKey << (m_state == State::Insert ? QVariant() : RowCodec::valueAt(m_rows[size_t(currentStoreRow())], f->m_column, f->type()));
    }
    for (const IndexDef &index : table.indexes) {
        if (!index.unique || !index.checkedBeforePost)
            continue;
        QStringList conditions;
        SqlParams params;
        for (const QString &column : index.columns) {
            const Field *f = findField(column);
            const QVariant v = f ? m_buffer[f->index()] : QVariant();
            if (v.isNull())
                break;
            const QString p = QStringLiteral("u%1").arg(conditions.size());
            conditions << (index.ignoreCase ? QStringLiteral("lower(%1)=lower(:%2)") : QStringLiteral("%1=:%2")).arg(column, p);
            params.insert(p, v);
        }
        // A null takes part in no duplicate.
        if (conditions.size() < index.columns.size())
            continue;
        const QString sql = QStringLiteral("select %1 from %2 where %3").arg(key.join(u','), table.name, conditions.join(QStringLiteral(" and ")));
        for (const SqlRecord &row : m_db->rows(sql, params)) {
            QVariantList found;
            for (int k = 0; k < key.size(); ++k)
                found << row.value(k);
            if (m_state == State::Insert || keyText(found) != keyText(ownKey))
                return index.duplicateMessage();
        }
    }
    return std::nullopt;
}
