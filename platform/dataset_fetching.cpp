/*
 * Keeps a data set's view (m_view, a list of store row indexes into m_rows) in step with rows read
 * lazily from a cursor and with the filter and sort settings. fetchMore appends rows from the
 * cursor to the store and splices the undeleted ones into the view. rebuildView recomputes the
 * whole view, first reading the rest of the cursor when a client-side filter or sort needs every
 * row. setFilter, setFiltered and setSort record the setting and, on an active data set, rebuild
 * the view, or reload rows when the sort moves into or out of SQL.
 */
#include "dataset.h"

#include "record_filter.h"

#include <algorithm>

namespace {

// Three-way comparison for client-side sorting: nulls first, numbers numerically, date-times
// chronologically, anything else by its string.
int compareForSort(const QVariant &a, const QVariant &b)
{
    // With a null and 5 this gives int(false) - int(true) = -1, so the null sorts first; two nulls
    // are equal.
    if (a.isNull() || b.isNull())
        return int(!a.isNull()) - int(!b.isNull());
    if (RowCodec::isNumeric(a) && RowCodec::isNumeric(b)) {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (a.typeId() == QMetaType::QDateTime && b.typeId() == QMetaType::QDateTime) {
        const QDateTime x = a.toDateTime(), y = b.toDateTime();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    // Mixed types, such as a number against text, fall back to a case-sensitive string comparison.
    return a.toString().compare(b.toString());
}

} // namespace

// ---- fetching --------------------------------------------------------------

void DataSet::fetchMore(qsizetype count)
{
    if (!m_cursor)
        return;
    // Store index of the first row this call reads, so the new rows are firstStore up to the end
    // of m_rows afterwards.
    const qsizetype firstStore = m_rows.size();
    const bool more = m_cursor->fetch(count, m_rows);
    // The deletion flags grow with the store, and new rows start undeleted.
    m_deleted.resize(size_t(m_rows.size()), false);
    // An exhausted cursor is released at once, which also ends this set's pending-reader
    // registration.
    if (!more)
        releaseCursor();
    // While a filter or sort is on, every row was fetched before; new rows only come
    // in plain store order, before the rows appended meanwhile.
    qsizetype at = qsizetype(m_view.size());
    // Example: view [0, 1, 7] where row 7 was appended while reading gives at = 2, so fetched rows
    // go between 1 and 7.
    while (at > 0 && m_appendedWhileReading.contains(m_view[size_t(at - 1)]))
        --at;
    std::vector<qsizetype> fetched;
    for (qsizetype r = firstStore; r < qsizetype(m_rows.size()); ++r)
        if (!m_deleted[size_t(r)])
            fetched.push_back(r);
    if (fetched.empty())
        return;
    m_view.insert(m_view.begin() + at, fetched.begin(), fetched.end());
    const qsizetype n = qsizetype(fetched.size());
    // The current row stays the same record when rows go in at or before it; a cursor at end of
    // data on the last row before the insertion point is no longer at the end.
    if (m_pos >= at)
        m_pos += n;
    else if (m_eof && m_pos == at - 1 && m_pos >= 0)
        m_eof = false;
    // Reported positions are view positions, at through at + n - 1.
    notify([&] { emit rowsFetched(at, at + n - 1); });
}

// Loops until fetchMore releases the cursor on an exhausted read, reading 65536 rows per round.
void DataSet::fetchAll()
{
    while (m_cursor)
        fetchMore(1 << 16);
}

void DataSet::ensureFetched(qsizetype count)
{
    // Asks for the shortfall but at least 256 rows: with 100 rows and count 1000 it asks for 900.
    while (m_cursor && rowCount() < count)
        fetchMore(qMax<qsizetype>(count - rowCount(), 256));
}

void DataSet::releaseCursor()
{
    // Without a cursor this does nothing, so calling it twice is harmless.
    if (!m_cursor)
        return;
    m_cursor.reset();
    if (m_db)
        m_db->unregisterPendingReader(this);
}

void DataSet::rebuildView()
{
    // A sort done in SQL needs no work here; a filter applies only while filtering is on and the
    // text has been parsed.
    const bool filtering = m_filtered && m_filter;
    const bool sorting = !m_sort.isEmpty() && !sortsInSql();
    // Both need every row in the store, so the cursor is read to the end first.
    if (filtering || sorting)
        fetchAll();
    m_view.clear();
    m_view.reserve(m_rows.size());
    std::vector<qsizetype> appended;
    for (qsizetype r = 0; r < qsizetype(m_rows.size()); ++r) {
        if (m_deleted[size_t(r)])
            continue;
        if (filtering && !m_filter->matches([&](int fi) { return rowValue(r, *m_fields[size_t(fi)]); }))
            continue;
        (m_appendedWhileReading.contains(r) ? appended : m_view).push_back(r);
    }
    // Rows appended while reading go after all store-order rows, the same place fetchMore keeps
    // them.
    m_view.insert(m_view.end(), appended.begin(), appended.end());
    if (sorting) {
        // Each key pairs a field index with its descending flag; an unknown field goes to
        // usageError through fieldByName.
        QList<QPair<int, bool>> keys;
        for (const SqlSortKey &key : parseSortKeys(m_sort))
            keys << qMakePair(fieldByName(key.field)->index(), key.descending);
        // Sort values are read once per key and view row, indexed by store row, so the comparator
        // never calls rowValue.
        std::vector<std::vector<QVariant>> values(keys.size());
        for (qsizetype k = 0; k < keys.size(); ++k) {
            values[size_t(k)].resize(m_rows.size());
            for (qsizetype r : m_view)
                values[size_t(k)][size_t(r)] = rowValue(r, *m_fields[size_t(keys[k].first)]);
        }
        // stable_sort keeps tied rows in their filtered order; with keys (a asc, b desc), rows
        // equal on a are ordered by b descending.
        std::stable_sort(m_view.begin(), m_view.end(), [&](qsizetype a, qsizetype b) {
            for (qsizetype k = 0; k < keys.size(); ++k) {
                const int c = compareForSort(values[size_t(k)][size_t(a)], values[size_t(k)][size_t(b)]);
                if (c != 0)
                    return keys[k].second ? c > 0 : c < 0;
            }
            return false;
        });
    }
    // The cursor goes to the first view row, or to -1 with end of data set when the view is empty.
    m_pos = m_view.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_view.empty();
    notify([this] { emit reset(); });
}

// ---- filter, sort, display -------------------------------------------------

void DataSet::setFilter(const QString &filter)
{
    m_filterText = filter;
    // An inactive set keeps only the text; setFiltered parses it later when it finds no parsed
    // filter.
    m_filter.reset();
    if (!isActive())
        return;
    // Filter field names resolve to field indexes, -1 when unknown; rebuildView hands those
    // indexes back to read each row's values.
    m_filter = RecordFilter::parse(filter, [this](const QString &name) {
        const Field *f = findField(name);
        return f ? f->index() : -1;
    });
    // A new filter changes the view only while filtering is on.
    if (m_filtered) {
        checkBrowseMode();
        rebuildView();
        scrolled();
    }
}

void DataSet::setFiltered(bool on)
{
    if (m_filtered == on)
        return;
    m_filtered = on;
    if (!isActive())
        return;
    checkBrowseMode();
    if (!m_filter && !m_filterText.isEmpty())
        setFilter(m_filterText);
    rebuildView();
    scrolled();
}

void DataSet::setSort(const QString &sort)
{
    if (isActive())
        checkBrowseMode();
    // Captured before m_sort is replaced, so a switch away from SQL sorting is still noticed.
    const bool wasInSql = isActive() && !m_sort.isEmpty() && sortsInSql();
    m_sort = sort.trimmed();
    if (!isActive())
        return;
    // Each key field is looked up only so an unknown name fails through fieldByName before
    // anything is reloaded.
    for (const SqlSortKey &key : parseSortKeys(m_sort))
        fieldByName(key.field);
    // Sorting that starts or stops being done in SQL needs the rows read again; a client-side sort
    // only rebuilds the view.
    if (wasInSql || (!m_sort.isEmpty() && sortsInSql())) {
        reloadRows();
        return;
    }
    rebuildView();
    scrolled();
}
