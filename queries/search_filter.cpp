/*
 * Turns the rows of a search window (a field label, an operator text, a typed value and a join)
 * into a condition on a data set. The rows become typed clauses. They are applied as an SQL
 * condition added to the data set's own condition, or as a client filter added to its own filter
 * when the data set is in memory or a field is calculated or looked up. The data set's own
 * condition and filter are kept when a search first applies and restored when it is removed, so
 * each search replaces the last instead of narrowing it.
 */
#include "search_filter.h"

#include "db_error.h"
#include "record_filter.h"

#include <QHash>
#include <algorithm>
#include <cmath>
#include <utility>

namespace SearchFields {

QString labelOf(const Field &field)
{
    const QString label = field.displayLabel();
    const qsizetype bar = label.indexOf(u'|');
    // Only the lower part of a two-level label names the field: "a|b" is listed and found as "b".
    return bar < 0 ? label : label.mid(bar + 1);
}

QStringList displayLabels(const DataSet &dataSet)
{
    QStringList labels;
    for (int i = 0; i < dataSet.fieldCount(); ++i)
        if (dataSet.field(i)->visible)
            labels << labelOf(*dataSet.field(i));
    return labels;
}

QStringList conditionLabels(const DataSet &dataSet)
{
    QStringList labels;
    for (int i = 0; i < dataSet.fieldCount(); ++i) {
        const Field &f = *dataSet.field(i);
        const ColumnDef *c = f.definition();
        const bool notSearched = c && (c->type == ColumnType::LongText || c->type == ColumnType::Identity);
        // Offered as conditions: visible fields of at most 128 characters that are not blobs, long
        // texts or identity keys.
        if (f.visible && f.type() != FieldType::Blob && f.size <= 128 && !notSearched)
            labels << labelOf(f);
    }
    return labels;
}

Field *fieldOfLabel(const DataSet &dataSet, const QString &label)
{
    // The first field with that label wins, visible or not.
    for (int i = 0; i < dataSet.fieldCount(); ++i)
        if (labelOf(*dataSet.field(i)) == label)
            return dataSet.field(i);
    return nullptr;
}

} // namespace SearchFields

namespace {

using Op = SqlCondition::Op;

// One comparison of a field. A row of the window is one or a few of them (a whole day is a
// range); the rows of a group are joined by "and", the groups by "or", so that "and" binds
// closer than "or" as it does in SQL and in the client filter.
struct Clause
{
    QString field;
    Op op = Op::Equal;
    QVariant value;
};

struct Row
{
    bool any = false; // its clauses joined by "or" instead of "and"
    QList<Clause> clauses;
};

struct Built
{
    std::optional<QString> refusal;
    QList<QList<Row>> groups;
    bool onClient = false;
};

const QHash<QString, Op> &operators()
{
    // Keys are the window's operator texts; "like" means contains, matched ignoring case.
    static const QHash<QString, Op> ops{{"=", Op::Equal},   {"<>", Op::NotEqual},       {"<", Op::Less},
                                        {"<=", Op::LessOrEqual}, {">", Op::Greater}, {">=", Op::GreaterOrEqual},
                                        {"like", Op::Contains}};
    return ops;
}

// The value as typed, or the stored value when the field's own conversion knows the text
// (the text shown for a code): no rows are read to find it.
QVariant storedValue(const Field &field, const QString &text)
{
    if (!field.onSetText)
        return text;
    try {
        const QVariant stored = field.onSetText(field, text);
        // An invalid result means the conversion does not know the text, so the text is searched
        // as typed.
        return stored.isValid() ? stored : QVariant(text);
    } catch (...) {
        return text; // a text the conversion refuses is searched for as it is
    }
}

struct TypedDate
{
    QDateTime at;
    bool wholeDay = false;
};

std::optional<TypedDate> parseDate(const QString &typed)
{
    const QString text = typed.trimmed();
    // A date alone stands for the whole day, and a date with a time for that moment. The first
    // format that parses wins.
    for (const char *format : {"yyyy-M-d", "yyyy/M/d", "yyyyMMdd", "yyyy年M月d日"})
        if (const QDate day = QDate::fromString(text, QString::fromUtf8(format)); day.isValid())
            return TypedDate{day.startOfDay(), true};
    for (const char *format : {"yyyy-M-d H:m:s", "yyyy-M-d H:m", "yyyy/M/d H:m:s", "yyyy/M/d H:m"})
        if (const QDateTime at = QDateTime::fromString(text, QString::fromLatin1(format)); at.isValid())
            return TypedDate{at, false};
    return std::nullopt;
}

// "field op day", the day standing for every time in it.
Row dayRow(const QString &field, Op op, const QDate &day)
{
    // "= day" becomes from the day's start up to before the next day's start. "<>" becomes before
    // the day, from the next day, or null. ">" starts at the next day and "<=" ends before it.
    // Other operators compare with the day's start.
    const QDateTime start = day.startOfDay(), next = day.addDays(1).startOfDay();
    switch (op) {
    case Op::Equal: return {false, {{field, Op::GreaterOrEqual, start}, {field, Op::Less, next}}};
    case Op::NotEqual: return {true, {{field, Op::Less, start}, {field, Op::GreaterOrEqual, next}, {field, Op::IsNull, {}}}};
    case Op::Greater: return {false, {{field, Op::GreaterOrEqual, next}}};
    case Op::LessOrEqual: return {false, {{field, Op::Less, next}}};
    default: return {false, {{field, op, start}}};
    }
}

// The row's clauses, or the reason it is refused.
std::optional<Row> rowOf(const DataSet &target, const SearchTerm &term, QString *refusal)
{
    const Field *f = SearchFields::fieldOfLabel(target, term.label);
    if (!f || !operators().contains(term.op) || f->type() == FieldType::Blob) {
        *refusal = SearchFilter::wrongConditionMessage();
        return std::nullopt;
    }
    const Op op = operators().value(term.op);
    const QVariant stored = storedValue(*f, term.value);
    const auto single = [&](const QVariant &value) { return Row{false, {{f->name(), op, value}}}; };
    // Contains always compares text. A value the conversion already turned into a non-string type
    // is used as it is; only plain strings are parsed by field type.
    if (op == Op::Contains || stored.typeId() != QMetaType::QString)
        return single(op == Op::Contains ? QVariant(stored.toString()) : stored);
    const QString text = stored.toString();
    const QString label = SearchFields::labelOf(*f);
    bool ok = false;
    switch (f->type()) {
    case FieldType::Integer:
    case FieldType::Bool: {
        // Bool fields take integers too, such as 0 or 1.
        const qlonglong n = text.trimmed().toLongLong(&ok);
        if (ok)
            return single(n);
        *refusal = QStringLiteral("“%1”必须是整数！").arg(label);
        return std::nullopt;
    }
    case FieldType::Float: {
        // Commas are dropped, so "1,234.5" reads as 1234.5. Infinity and NaN are refused.
        const double d = QString(text.trimmed()).remove(u',').toDouble(&ok);
        if (ok && std::isfinite(d))
            return single(d);
        *refusal = QStringLiteral("“%1”必须是数字！").arg(label);
        return std::nullopt;
    }
    case FieldType::DateTime: {
        const std::optional<TypedDate> date = parseDate(text);
        if (!date) {
            *refusal = QStringLiteral("“%1”必须是日期，如 2025-03-31！").arg(label);
            return std::nullopt;
        }
        return date->wholeDay ? dayRow(f->name(), op, date->at.date()) : single(date->at);
    }
    // Other types, such as texts, compare with the string as typed.
    default: return single(text);
    }
}

Built build(const DataSet &target, const QList<SearchTerm> &terms)
{
    Built built;
    // The first group exists before any term, so the first row's join is ignored. A later row
    // joined by 或者 starts a new group.
    built.groups << QList<Row>();
    const bool inMemory = qobject_cast<const MemTable *>(&target) != nullptr;
    built.onClient = inMemory;
    for (qsizetype i = 0; i < terms.size(); ++i) {
        if (i > 0 && terms[i].join == QStringLiteral("或者"))
            built.groups << QList<Row>();
        QString refusal;
        const std::optional<Row> row = rowOf(target, terms[i], &refusal);
        // The first refused row stops the build. The reason is returned and nothing else is built.
        if (!row) {
            built.refusal = refusal;
            return built;
        }
        built.groups.last() << *row;
        // Calculated and lookup fields are no columns the database could compare.
        if (target.findField(row->clauses.first().field)->kind() != Field::Kind::Data)
            built.onClient = true;
    }
    return built;
}

SqlCondition conditionOf(const Built &built)
{
    QList<SqlCondition> groups;
    for (const QList<Row> &group : built.groups) {
        QList<SqlCondition> rows;
        for (const Row &row : group) {
            QList<SqlCondition> clauses;
            for (const Clause &c : row.clauses)
                clauses << SqlCondition(c.field, c.op, c.value, {},
                                        c.op == Op::Contains ? SqlCondition::Case::Insensitive : SqlCondition::Case::Sensitive);
            rows << (row.any ? SqlCondition::anyOf(clauses) : SqlCondition::allOf(clauses));
        }
        groups << SqlCondition::allOf(rows);
    }
    // Rows A, B, C with C joined by 或者 give (A and B) or C.
    return SqlCondition::anyOf(groups);
}

// ---- the client filter's text: literals quoted as it reads them ----

QString quoted(QString text) { return u'\'' + text.replace(u'\'', QStringLiteral("''")) + u'\''; }

// Numbers too are quoted: the filter compares a number field with a text as a number.
QString literal(const QVariant &value)
{
    switch (value.typeId()) {
    // Doubles carry 17 significant digits so the text reads back as the same value. Dates go as
    // ISO text.
    case QMetaType::Double: return quoted(QString::number(value.toDouble(), 'g', 17));
    case QMetaType::QDateTime: return quoted(value.toDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")));
    default: return quoted(value.toString());
    }
}

QString clauseText(const Clause &c)
{
    const QString name = u'[' + c.field + u']';
    switch (c.op) {
    case Op::IsNull: return name + QStringLiteral(" is null");
    case Op::Contains: return name + QStringLiteral(" like '%") + RecordFilter::likeText(c.value.toString()) + QStringLiteral("%'");
    // Not-equal also takes rows where the field is null: [Qty] <> '5' gives ([Qty] <> '5' or [Qty]
    // is null).
    case Op::NotEqual: return QStringLiteral("(%1 <> %2 or %1 is null)").arg(name, literal(c.value));
    case Op::Less: return name + QStringLiteral(" < ") + literal(c.value);
    case Op::LessOrEqual: return name + QStringLiteral(" <= ") + literal(c.value);
    case Op::Greater: return name + QStringLiteral(" > ") + literal(c.value);
    case Op::GreaterOrEqual: return name + QStringLiteral(" >= ") + literal(c.value);
    default: return name + QStringLiteral(" = ") + literal(c.value);
    }
}

QString filterOf(const Built &built)
{
    QStringList groups;
    for (const QList<Row> &group : built.groups) {
        QStringList rows;
        for (const Row &row : group) {
            QStringList clauses;
            for (const Clause &c : row.clauses)
                clauses << clauseText(c);
            rows << u'(' + clauses.join(row.any ? QStringLiteral(" or ") : QStringLiteral(" and ")) + u')';
        }
        groups << u'(' + rows.join(QStringLiteral(" and ")) + u')';
    }
    return groups.join(QStringLiteral(" or "));
}

// Display updates stop while the rows change and resume once, however it ends.
class QuietDisplay
{
public:
    explicit QuietDisplay(DataSet &dataSet) : m_dataSet(dataSet) { m_dataSet.disableControls(); }
    ~QuietDisplay() { m_dataSet.enableControls(); }

private:
    DataSet &m_dataSet;
};

} // namespace

std::optional<QString> SearchFilter::apply(const QList<SearchTerm> &terms)
{
    const Built built = build(m_target, terms);
    QuietDisplay quiet(m_target);
    // The base is kept only while no search is applied, so m_baseCondition and m_baseFilter stay
    // the data set's own.
    if (m_applied == Mode::None)
        keepBase();
    if (built.refusal) {
        // A refused search also removes the one applied before it.
        removeSearch();
        return built.refusal;
    }
    // Switching between SQL and the client filter removes the other mode's search first. Within
    // one mode the new search simply replaces the old over the same base.
    if (m_applied == (built.onClient ? Mode::Sql : Mode::Client))
        removeSearch();
    const bool applied = built.onClient ? applyClient(filterOf(built)) : applySql(conditionOf(built));
    if (applied)
        return std::nullopt;
    return wrongConditionMessage();
}

std::optional<SqlCondition> SearchFilter::sqlCondition(const QList<SearchTerm> &terms, QString *refusal) const
{
    const Built built = build(m_target, terms);
    if (refusal)
        *refusal = built.refusal.value_or(QString());
    if (built.refusal || built.onClient)
        return std::nullopt;
    return conditionOf(built);
}

void SearchFilter::keepBase()
{
    m_baseCondition = m_target.condition();
    m_baseFilter = m_target.filter();
    m_baseFiltered = m_target.isFiltered();
}

bool SearchFilter::applySql(const SqlCondition &condition)
{
    try {
        m_target.setCondition(m_baseCondition && condition);
        m_applied = Mode::Sql;
        return true;
    } catch (const DbError &) {
        // If the combined condition fails, the data set goes back to its own condition and no
        // search counts as applied.
        m_target.setCondition(m_baseCondition);
        m_applied = Mode::None;
        return false;
    }
}

bool SearchFilter::applyClient(const QString &filter)
{
    // A blank base filter, or one not switched on, is left out, and the search filter stands
    // alone.
    const bool withBase = m_baseFiltered && !m_baseFilter.trimmed().isEmpty();
    try {
        m_target.setFilter(withBase ? QStringLiteral("(%1) and (%2)").arg(m_baseFilter, filter) : filter);
        m_target.setFiltered(true);
        m_applied = Mode::Client;
        return true;
    } catch (const DbError &) {
        // Set to Client so removeSearch restores the base filter and filtering over the refused
        // text.
        m_applied = Mode::Client;
        removeSearch();
        return false;
    }
}

void SearchFilter::remove()
{
    QuietDisplay quiet(m_target);
    removeSearch();
}

void SearchFilter::removeSearch()
{
    const Mode applied = std::exchange(m_applied, Mode::None);
    if (applied == Mode::Sql) {
        m_target.setCondition(m_baseCondition);
    } else if (applied == Mode::Client) {
        // The text first: switching filtering reads the text again, which may be a refused one.
        m_target.setFilter(m_baseFilter);
        m_target.setFiltered(m_baseFiltered);
    }
}

void SearchFilter::removeKeepingCurrent()
{
    if (m_applied == Mode::None)
        return;
    QuietDisplay quiet(m_target);
    if (m_applied == Mode::Client) {
        // The client filter keeps the rows where they are: the bookmark survives it.
        const DataSet::Bookmark bookmark = m_target.bookmark();
        removeSearch();
        if (m_target.bookmarkValid(bookmark))
            m_target.gotoBookmark(bookmark);
        return;
    }
    QStringList fields;
    // An SQL search reads the rows anew, so the current row is found again by its key values. An
    // empty key leaves the position to the data set.
    const QVariantList key = keyOfCurrent(&fields);
    removeSearch();
    // Field names are joined by ';' in key order; one value goes alone, several go as a list.
    if (!key.isEmpty())
        m_target.locate(fields.join(u';'), key.size() == 1 ? key.first() : QVariant(key));
}

// The current row's key (the table's key, else every stored value), to find it again
// among the rows read anew.
QVariantList SearchFilter::keyOfCurrent(QStringList *fields) const
{
    if (!m_target.isActive() || m_target.position() < 0)
        return {};
    QStringList names;
    if (const TableDef *table = m_target.tableDef())
        names = table->keyColumns();
    const auto isColumn = [this](const QString &name) {
        const Field *f = m_target.findField(name);
        return f && f->kind() == Field::Kind::Data;
    };
    // The table's key is used only when every key column is a stored field. Otherwise every stored
    // non-blob field forms the key.
    if (names.isEmpty() || !std::all_of(names.begin(), names.end(), isColumn)) {
        names.clear();
        for (int i = 0; i < m_target.fieldCount(); ++i)
            if (m_target.field(i)->kind() == Field::Kind::Data && m_target.field(i)->type() != FieldType::Blob)
                names << m_target.field(i)->name();
    }
    QVariantList key;
    for (const QString &name : names)
        key << m_target.value(name);
    *fields = names;
    return key;
}
