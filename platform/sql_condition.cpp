/*
 * Turns a tree of shared, immutable condition nodes into a where clause. join drops empty terms
 * and collapses single-child groups, and a Writer walks the tree recursively. It resolves each
 * field through the caller's Resolver to an SQL expression and type, and binds every value into
 * params under the prefix plus a running counter. Values are coerced to the column's field type
 * first, so text typed into a numeric or date filter is parsed or refused with a usage error. Text
 * comparisons go through the dialect so both databases compare by code point and fold only A-Z.
 */
#include "sql_condition.h"

#include "db_error.h"

struct SqlCondition::Node
{
    // A term when children is empty; otherwise the children joined by "and" or "or".
    QString field;
    Op op = Op::Equal;
    QVariant value;
    QVariant value2;
    Case textCase = Case::Sensitive;
    bool all = true;
    QList<std::shared_ptr<const Node>> children;
};

namespace {

// The same character is written into the escape clause of every like, so this one constant governs
// both sides.
constexpr QChar LikeEscape = u'!';

// Each '%', '_' and escape character gets the escape character in front, so "50%_off" becomes
// "50!%!_off" and matches literally.
QString escapedForLike(const QString &text)
{
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar c : text) {
        if (c == LikeEscape || c == u'%' || c == u'_')
            out += LikeEscape;
        out += c;
    }
    return out;
}

// Folds A-Z only, as the servers' expressions do.
QString foldedAscii(QString text)
{
    for (QChar &c : text)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + ('a' - 'A'));
    return text;
}

// Unknown field types are handled as text: binary comparison, case folding and no parsing of the
// value.
bool isText(FieldType type) { return type == FieldType::String || type == FieldType::Unknown; }

bool isTextMatch(SqlCondition::Op op)
{
    return op == SqlCondition::Op::Contains || op == SqlCondition::Op::StartsWith || op == SqlCondition::Op::EndsWith;
}

// The value as the field holds it; a text that is no number or date for such a field is refused.
QVariant typedValue(const QVariant &value, FieldType type, const QString &field)
{
    // Null or invalid values pass through as a null QVariant.
    if (!value.isValid() || value.isNull())
        return {};
    // Only a string aimed at a non-text field is parsed here, so a bad entry raises a usage error
    // naming the field.
    if (value.typeId() != QMetaType::QString || isText(type))
        return RowCodec::convert(value, type);
    const QString text = value.toString().trimmed();
    bool ok = true;
    QVariant typed;
    switch (type) {
    case FieldType::Integer:
    // Bool fields take a whole number, so "1" and "0" parse but "true" fails.
    case FieldType::Bool: typed = text.toLongLong(&ok); break;
    case FieldType::Float: typed = text.toDouble(&ok); break;
    case FieldType::DateTime:
        typed = RowCodec::parseDateTime(text);
        ok = typed.toDateTime().isValid();
        break;
    default: typed = text;
    }
    if (!ok)
        throw DbError(QStringLiteral("'%1' is not a value of field %2.").arg(text, field), DbError::Kind::Usage);
    return RowCodec::convert(typed, type);
}

class Writer
{
public:
    Writer(const SqlDialect &dialect, const SqlCondition::Resolver &resolve, SqlParams &params, const QString &prefix)
        : m_dialect(dialect), m_resolve(resolve), m_params(params), m_prefix(prefix)
    {
    }

    // Each child is parenthesised before joining, so a and (b or c) comes out as "(a) and ((b) or
    // (c))" and keeps its grouping.
    QString node(const SqlCondition::Node &n)
    {
        if (n.children.isEmpty())
            return term(n);
        QStringList parts;
        for (const auto &child : n.children)
            parts << u'(' + node(*child) + u')';
        return parts.join(n.all ? QStringLiteral(" and ") : QStringLiteral(" or "));
    }

private:
    // Names run :cond_0, :cond_1, ... per Writer; two conditions written into one params need
    // different prefixes to keep their names apart.
    QString bind(const QVariant &value)
    {
        const QString name = m_prefix + QString::number(m_next++);
        m_params.insert(name, value);
        return u':' + name;
    }

    QString term(const SqlCondition::Node &n)
    {
        using Op = SqlCondition::Op;
        // The resolver throws for an unknown field, which ends the whole toSql call.
        const SqlCondition::Column column = m_resolve(n.field);
        const QString &c = column.expression;
        if (n.op == Op::IsNull)
            return c + QStringLiteral(" is null");
        if (n.op == Op::IsNotNull)
            return c + QStringLiteral(" is not null");
        if (isTextMatch(n.op))
            return textMatch(n, c, column.type);
        // Folding applies only to text columns; for numbers and dates the Insensitive flag has no
        // effect.
        const bool fold = n.textCase == SqlCondition::Case::Insensitive && isText(column.type);
        const auto operand = [&](const QVariant &v) {
            const QVariant typed = typedValue(v, column.type, n.field);
            // The bound value is folded in C++ the same way the column is folded in SQL, so both
            // sides compare in lower case.
            return bind(fold ? QVariant(foldedAscii(typed.toString())) : typed);
        };
        // Text compares by code point on both databases.
        const QString lhs = fold ? m_dialect.caseFolded(c) : (isText(column.type) ? m_dialect.binaryText(c) : c);
        // A null value turns Equal and NotEqual into null tests, since "= null" matches no row.
        const bool noValue = !n.value.isValid() || n.value.isNull();
        switch (n.op) {
        case Op::Equal: return noValue ? c + QStringLiteral(" is null") : lhs + QStringLiteral(" = ") + operand(n.value);
        case Op::NotEqual:
            // "<>" alone is unknown for a null column, so status <> 'x' would drop rows without a
            // status; the "or is null" keeps them.
            return noValue ? c + QStringLiteral(" is not null")
                           : QStringLiteral("%1 <> %2 or %3 is null").arg(lhs, operand(n.value), c);
        case Op::Less: return lhs + QStringLiteral(" < ") + operand(n.value);
        case Op::LessOrEqual: return lhs + QStringLiteral(" <= ") + operand(n.value);
        case Op::Greater: return lhs + QStringLiteral(" > ") + operand(n.value);
        case Op::GreaterOrEqual: return lhs + QStringLiteral(" >= ") + operand(n.value);
        case Op::Between: return between(n, lhs, operand);
        default: break;
        }
        throw DbError(QStringLiteral("Unknown condition operator."), DbError::Kind::Usage);
    }

    template <typename Operand> QString between(const SqlCondition::Node &n, const QString &lhs, Operand &&operand)
    {
        // A QDate upper bound becomes the start of the following day with a strict "<", so any
        // time on the last day still matches.
        const bool days = n.value2.typeId() == QMetaType::QDate;
        const QVariant upper = days ? QVariant(n.value2.toDate().addDays(1).startOfDay()) : n.value2;
        // %1 is used twice, so the column expression appears in both halves while each bound is
        // its own parameter.
        return QStringLiteral("%1 >= %2 and %1 %3 %4").arg(lhs, operand(n.value), days ? QStringLiteral("<") : QStringLiteral("<="), operand(upper));
    }

    QString textMatch(const SqlCondition::Node &n, const QString &column, FieldType type)
    {
        using Op = SqlCondition::Op;
        // Non-text columns are cast to text so the text matches also work on numbers and dates.
        const QString text = isText(type) ? column : QStringLiteral("cast(%1 as text)").arg(column);
        const QString value = n.value.toString();
        if (n.textCase == SqlCondition::Case::Insensitive) {
            // The folded value is escaped, then '%' is added on each open side: Contains "ab"
            // gives "%ab%", StartsWith "ab%", EndsWith "%ab".
            QString pattern = escapedForLike(foldedAscii(value));
            if (n.op != Op::StartsWith)
                pattern.prepend(u'%');
            if (n.op != Op::EndsWith)
                pattern.append(u'%');
            return QStringLiteral("%1 like %2 escape '%3'").arg(m_dialect.caseFolded(text), bind(pattern), LikeEscape);
        }
        // SQLite's "like" ignores the case of A-Z: matching with case compares text instead.
        const QString needle = bind(value);
        switch (n.op) {
        // A position above 0 means the needle occurs somewhere in the text.
        case Op::Contains: return m_dialect.textPosition(needle, text) + QStringLiteral(" > 0");
        case Op::StartsWith: return QStringLiteral("substr(%1, 1, length(%2)) = %2").arg(text, needle);
        // EndsWith compares the text's tail of the needle's length; the length test limits matches
        // to texts at least as long as the needle.
        default: return QStringLiteral("substr(%1, length(%1) - length(%2) + 1) = %2 and length(%1) >= length(%2)").arg(text, needle);
        }
    }

    const SqlDialect &m_dialect;
    const SqlCondition::Resolver &m_resolve;
    SqlParams &m_params;
    QString m_prefix;
    int m_next = 0;
};

// Walks depth first and skips names already listed regardless of case, so "Name" and "name" count
// once.
void collectFields(const SqlCondition::Node &n, QStringList &out)
{
    if (n.children.isEmpty() && !out.contains(n.field, Qt::CaseInsensitive))
        out << n.field;
    for (const auto &child : n.children)
        collectFields(*child, out);
}

} // namespace

// Builds one leaf term; the node is never changed afterwards, so copies of the condition share it.
SqlCondition::SqlCondition(const QString &field, Op op, const QVariant &value, const QVariant &value2, Case textCase)
{
    auto node = std::make_shared<Node>();
    node->field = field;
    node->op = op;
    node->value = value;
    node->value2 = value2;
    node->textCase = textCase;
    m_node = std::move(node);
}

// With no non-empty terms the result is the empty condition; with one, that term itself is
// returned, so allOf({a}) is a, not a one-child group.
SqlCondition SqlCondition::join(bool all, const QList<SqlCondition> &terms)
{
    auto node = std::make_shared<Node>();
    node->all = all;
    for (const SqlCondition &t : terms)
        if (!t.isEmpty())
            node->children << t.m_node;
    if (node->children.isEmpty())
        return {};
    if (node->children.size() == 1)
        return SqlCondition(node->children.first());
    return SqlCondition(std::move(node));
}

SqlCondition SqlCondition::allOf(const QList<SqlCondition> &terms) { return join(true, terms); }
SqlCondition SqlCondition::anyOf(const QList<SqlCondition> &terms) { return join(false, terms); }

QStringList SqlCondition::fields() const
{
    QStringList out;
    if (m_node)
        collectFields(*m_node, out);
    return out;
}

QString SqlCondition::toSql(const SqlDialect &dialect, const Resolver &resolve, SqlParams &params, const QString &prefix) const
{
    // An empty condition binds nothing.
    if (!m_node)
        return QStringLiteral("1=1");
    return Writer(dialect, resolve, params, prefix).node(*m_node);
}

QList<SqlSortKey> parseSortKeys(const QString &sort)
{
    QList<SqlSortKey> keys;
    // Splits on commas, then spaces: only the second word decides the direction and anything but
    // "desc" means ascending; "a, b DESC" gives a ascending, b descending. Further words are
    // ignored.
    for (const QString &part : sort.split(u',', Qt::SkipEmptyParts)) {
        const QStringList words = part.split(u' ', Qt::SkipEmptyParts);
        if (words.isEmpty())
            continue;
        const bool desc = words.size() > 1 && words[1].compare(QLatin1String("desc"), Qt::CaseInsensitive) == 0;
        keys << SqlSortKey{words.first(), desc};
    }
    return keys;
}
