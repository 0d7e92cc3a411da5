/*
 * Keeps totals of numeric fields over a data set's rows, computed lazily: sum() recomputes on
 * first use after invalidation, either from sums the data set computes on the server or by
 * fetching every row and adding it. While valid, link events update the totals incrementally,
 * using the current row's last seen values so a change or removal subtracts exactly what was
 * added. Events it cannot account for mark the totals stale.
 */
#include "sum_list.h"

#include "dataset.h"
#include "dataset_link.h"

#include <algorithm>

SumList::SumList(QObject *parent) : QObject(parent)
{
    // The link's default row handlers are kept and a current-row handler is added so the tracked
    // row follows the cursor.
    DataSetLink::Handlers h = DataSetLink::rowsTo(this);
    h.currentChanged = [this](qsizetype p) { onCurrentChanged(p); };
    m_link = new DataSetLink(this, h);
}

SumList::SumList(DataSet *dataSet, const QStringList &fields, QObject *parent) : SumList(parent)
{
    m_fields = fields;
    setDataSet(dataSet);
}

void SumList::setDataSet(DataSet *dataSet)
{
    m_dataSet = dataSet;
    m_link->setDataSet(dataSet);
    onReset();
}

DataSet *SumList::dataSet() const { return m_dataSet; }

void SumList::setFields(const QStringList &fields)
{
    m_fields = fields;
    invalidate();
}

double SumList::sum(const QString &field) const
{
    const auto it = std::find_if(m_fields.begin(), m_fields.end(),
                                 [&](const QString &f) { return f.compare(field, Qt::CaseInsensitive) == 0; });
    // A field not in the list sums to 0 without a recompute.
    if (it == m_fields.end())
        return 0;
    if (!m_valid)
        recompute();
    return m_sums[it - m_fields.begin()];
}

void SumList::onReset() { invalidate(); }

void SumList::onRowsFetched(qsizetype first, qsizetype last)
{
    // Fetched rows are added only when the totals came from local rows; server totals are taken to
    // cover them already.
    if (m_valid && !m_fromServer)
        for (qsizetype p = first; p <= last; ++p)
            add(rowValues(p), 1);
    emit changed();
}

void SumList::onRowInserted(qsizetype position)
{
    if (m_valid) {
        track(position);
        add(m_trackedValues, 1);
    }
    emit changed();
}

// Only the current row is ever removed or changed; any other row means the sums are stale.
void SumList::onRowRemoved(qsizetype position)
{
    // Subtracts the values recorded when the row became current, since the removed row can no
    // longer be read.
    if (m_valid && position == m_trackedRow) {
        add(m_trackedValues, -1);
        m_trackedRow = -1;
    } else {
        m_valid = false;
    }
    emit changed();
}

void SumList::onRowChanged(qsizetype position)
{
    // A row changed from 10 to 15 adds -10, then +15.
    if (m_valid && position == m_trackedRow) {
        add(m_trackedValues, -1);
        track(position);
        add(m_trackedValues, 1);
    } else {
        m_valid = false;
    }
    emit changed();
}

void SumList::onCurrentChanged(qsizetype position)
{
    if (m_valid)
        track(position);
}

void SumList::invalidate()
{
    m_valid = false;
    emit changed();
}

void SumList::recompute() const
{
    // Field indexes are looked up again on each recompute; unknown names get -1 and contribute 0.
    m_fieldIndexes.clear();
    for (const QString &name : m_fields) {
        const Field *f = m_dataSet ? m_dataSet->findField(name) : nullptr;
        m_fieldIndexes << (f ? f->index() : -1);
    }
    m_sums.fill(0, m_fields.size());
    const bool active = m_dataSet && m_dataSet->isActive();
    // Server sums are tried first; without them every row is fetched and added.
    const auto fromServer = active ? m_dataSet->sumsOnServer(m_fields) : std::nullopt;
    m_fromServer = fromServer.has_value();
    if (m_fromServer) {
        m_sums = *fromServer;
    } else if (active) {
        m_dataSet->fetchAll();
        for (qsizetype p = 0; p < m_dataSet->rowCount(); ++p)
            add(rowValues(p), 1);
    }
    m_valid = true;
    // Tracking starts at the current row so a later change or removal can subtract its values.
    track(m_dataSet ? m_dataSet->position() : -1);
}

QVector<double> SumList::rowValues(qsizetype position) const
{
    QVector<double> values(m_fields.size(), 0);
    // Positions outside the rows, such as -1 for no current row, give all zeros.
    if (position < 0 || position >= m_dataSet->rowCount())
        return values;
    for (qsizetype i = 0; i < m_fieldIndexes.size(); ++i)
        if (m_fieldIndexes[i] >= 0)
            values[i] = m_dataSet->valueAt(position, m_fieldIndexes[i]).toDouble();
    return values;
}

void SumList::track(qsizetype position) const
{
    m_trackedRow = position;
    m_trackedValues = rowValues(position);
}

// A factor of 1 adds a row and -1 takes it out again.
void SumList::add(const QVector<double> &values, double factor) const
{
    for (qsizetype i = 0; i < values.size(); ++i)
        m_sums[i] += factor * values[i];
}
