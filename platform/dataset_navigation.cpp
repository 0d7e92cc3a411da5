/*
 * Moves the data set's current row and finds rows in it. Each move first calls checkBrowseMode,
 * then uses ensureFetched or fetchAll to read rows from the cursor as far as the target needs. It
 * then sets m_pos, m_bof and m_eof and calls scrolled to report the new row. m_pos indexes m_view,
 * the visible order of store rows, while a bookmark is the store row number itself. locate
 * compares rows already read and, before reading further, asks the server once whether a match can
 * exist at all.
 */
#include "dataset.h"

#include <algorithm>

// ---- navigation ------------------------------------------------------------

void DataSet::checkActive() const
{
    if (!isActive())
        usageError(QStringLiteral("Cannot perform this operation on a closed dataset."));
}

// Before the current row changes: the pending edit of this row and of its details' rows is
// posted; a refused post keeps every edit and stops the move.
void DataSet::checkBrowseMode()
{
    checkActive();
    // A false post means the row was not saved; AbortSignal unwinds the caller before any position
    // changes.
    if (isEditing() && !post())
        throw AbortSignal{};
    // Details are held by QPointer, so a destroyed detail reads as null and is skipped.
    for (const QPointer<DataSet> &detail : std::as_const(m_details))
        if (detail && detail->isEditing() && !detail->post())
            throw AbortSignal{};
}

void DataSet::scrolled()
{
    notify([this] { emit currentChanged(m_pos); });
    // afterScroll is an optional hook, called only when set.
    if (afterScroll)
        afterScroll(*this);
}

void DataSet::first()
{
    checkBrowseMode();
    // One row is enough to know whether the set is empty, so first reads no further.
    ensureFetched(1);
    // -1 marks no current row when the view is empty.
    m_pos = m_view.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_view.empty();
    scrolled();
}

void DataSet::last()
{
    checkBrowseMode();
    // The last row is known only once the cursor is exhausted, so every row is read.
    fetchAll();
    m_pos = qsizetype(m_view.size()) - 1;
    m_eof = true;
    m_bof = m_view.empty();
    scrolled();
}

void DataSet::next()
{
    checkBrowseMode();
    // Row m_pos + 1 exists only if m_pos + 2 rows are read; at position 4, six rows are fetched.
    ensureFetched(m_pos + 2);
    if (m_pos + 1 < rowCount()) {
        ++m_pos;
        m_bof = m_eof = false;
        scrolled();
    } else {
        m_eof = true;
    }
}

void DataSet::prior()
{
    checkBrowseMode();
    if (m_pos > 0) {
        --m_pos;
        m_bof = m_eof = false;
        scrolled();
    } else {
        m_bof = true;
    }
}

void DataSet::moveBy(qsizetype distance)
{
    checkBrowseMode();
    // With 10 rows, m_pos 8 and distance 5, the target clamps to 9 and m_eof is set because 13 >=
    // 10. On an empty view the clamp gives 0, and the check below skips the move.
    ensureFetched(m_pos + distance + 1);
    const qsizetype target = std::clamp<qsizetype>(m_pos + distance, 0, qMax<qsizetype>(rowCount() - 1, 0));
    m_bof = m_pos + distance < 0;
    m_eof = m_pos + distance >= rowCount();
    if (target != m_pos && !m_view.empty()) {
        m_pos = target;
        scrolled();
    }
}

void DataSet::setPosition(qsizetype position)
{
    checkBrowseMode();
    // Rows are read up to the wanted one before the range check, so a position beyond what was
    // read can still be reached.
    ensureFetched(position + 1);
    // An out-of-range position is ignored without error, and m_bof and m_eof keep their values.
    if (position < 0 || position >= rowCount() || position == m_pos)
        return;
    m_pos = position;
    m_bof = m_eof = false;
    scrolled();
}

bool DataSet::isEmpty()
{
    checkActive();
    ensureFetched(1);
    return m_view.empty();
}

qsizetype DataSet::recordCount()
{
    // Unlike isEmpty, a closed set answers 0 instead of raising a usage error.
    if (!isActive())
        return 0;
    fetchAll();
    return rowCount();
}

DataSet::Bookmark DataSet::bookmark() const { return currentStoreRow(); }

bool DataSet::bookmarkValid(Bookmark b) const
{
    // A bookmark must name an existing store row that is not deleted and is still present in
    // m_view.
    return b >= 0 && b < qsizetype(m_rows.size()) && !m_deleted[size_t(b)] &&
           std::find(m_view.begin(), m_view.end(), b) != m_view.end();
}

void DataSet::gotoBookmark(Bookmark b)
{
    checkBrowseMode();
    const auto it = std::find(m_view.begin(), m_view.end(), b);
    if (b < 0 || it == m_view.end())
        usageError(QStringLiteral("Record not found."));
    m_pos = it - m_view.begin();
    m_bof = m_eof = false;
    scrolled();
}

// Before reading on to the end for a locate, the database is asked whether the row exists.
bool DataSet::mayBeUnread(const QString &fields, const QVariantList &wanted, LocateOptions options)
{
    QList<SqlCondition> terms;
    // Split the same way as in locate, so names[k] pairs with wanted[k]; locate has already
    // checked that the counts match.
    const QStringList names = fields.split(u';', Qt::SkipEmptyParts);
    for (qsizetype k = 0; k < names.size(); ++k)
        terms << SqlCondition(names[k].trimmed(), options.partialKey ? SqlCondition::Op::StartsWith : SqlCondition::Op::Equal,
                              wanted[k], {}, options.caseInsensitive ? SqlCondition::Case::Insensitive : SqlCondition::Case::Sensitive);
    try {
        // anyRowMatches adds the data set's own condition to these terms.
        return anyRowMatches(SqlCondition::allOf(terms));
    } catch (const DbError &) {
        return true; // a value the field cannot hold: the rows themselves decide
    }
}

bool DataSet::locate(const QString &fields, const QVariant &values, LocateOptions options)
{
    checkBrowseMode();
    QList<const Field *> keyFields;
    for (const QString &name : fields.split(u';', Qt::SkipEmptyParts))
        keyFields << fieldByName(name.trimmed());
    // One field takes values as it is; several fields take a list with one element per field, e.g.
    // "a;b" with {1, "x"}.
    const QVariantList wanted = keyFields.size() == 1 ? QVariantList{values} : values.toList();
    if (wanted.size() != keyFields.size())
        usageError(QStringLiteral("Locate needs one value per field."));
    const Qt::CaseSensitivity cs = options.caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
    // Nulls match only nulls. Numbers compare as doubles when the wanted value converts, so 5 and
    // "5.0" match. Everything else compares as text, with date-times first turned into RowCodec's
    // text form.
    const auto equal = [&](const QVariant &have, const QVariant &want) {
        if (have.isNull() || want.isNull())
            return have.isNull() && want.isNull();
        // Partial keys skip the numeric compare so that a prefix of the digits can match.
        if (RowCodec::isNumeric(have) && !options.partialKey) {
            bool ok = false;
            const double w = want.toDouble(&ok);
            if (ok)
                return have.toDouble() == w;
        }
        const QString h = have.typeId() == QMetaType::QDateTime ? RowCodec::dateTimeText(have.toDateTime()) : have.toString();
        const QString w = want.typeId() == QMetaType::QDateTime ? RowCodec::dateTimeText(want.toDateTime()) : want.toString();
        return options.partialKey ? h.startsWith(w, cs) : h.compare(w, cs) == 0;
    };
    bool askedServer = false;
    for (qsizetype p = 0;; ++p) {
        // std::exchange limits the server question to one, asked when the scan first reaches
        // unread rows while a cursor remains. A false answer ends the search without reading the
        // rest.
        if (p >= rowCount() && m_cursor && !std::exchange(askedServer, true) &&
            !mayBeUnread(fields, wanted, options))
            return false;
        ensureFetched(p + 1);
        // The cursor had no more rows.
        if (p >= rowCount())
            return false;
        bool all = true;
        for (qsizetype k = 0; k < keyFields.size() && all; ++k)
            all = equal(rowValue(m_view[size_t(p)], *keyFields[k]), wanted[k]);
        if (all) {
            m_pos = p;
            m_bof = m_eof = false;
            scrolled();
            return true;
        }
    }
}
