/*
 * Builds handler sets and wires them to one data set's signals. rowChanges maps every row signal
 * to one callback, dropping the positions, and anyChange adds current-row and state changes on
 * top. setDataSet drops the previous set's connections before connecting only the handlers that
 * are set. Connections use the link as context, so they end when the link is destroyed.
 */
#include "dataset_link.h"

#include "dataset.h"

DataSetLink::Handlers DataSetLink::rowChanges(const std::function<void()> &changed)
{
    Handlers h;
    h.reset = changed;
    h.rowsFetched = [changed](qsizetype, qsizetype) { changed(); };
    h.rowInserted = h.rowRemoved = h.rowChanged = [changed](qsizetype) { changed(); };
    return h;
}

DataSetLink::Handlers DataSetLink::anyChange(const std::function<void()> &changed)
{
    Handlers h = rowChanges(changed);
    h.currentChanged = [changed](qsizetype) { changed(); };
    h.stateChanged = changed;
    return h;
}

DataSetLink::DataSetLink(QObject *owner, Handlers handlers, DataSet *dataSet)
    : QObject(owner), m_handlers(std::move(handlers))
{
    setDataSet(dataSet);
}

void DataSetLink::setDataSet(DataSet *dataSet)
{
    // m_dataSet is a QPointer, so a destroyed previous set reads as null here and needs no
    // disconnect.
    if (m_dataSet)
        disconnect(m_dataSet, nullptr, this, nullptr);
    m_dataSet = dataSet;
    if (!dataSet)
        return;
    const Handlers &h = m_handlers;
    // A data set that goes has no rows left to show.
    if (h.reset) {
        // Handlers are called through m_handlers when the signal arrives, so each connection
        // reaches the handler stored in the link.
        connect(dataSet, &DataSet::reset, this, [this] { m_handlers.reset(); });
        connect(dataSet, &QObject::destroyed, this, [this] { m_handlers.reset(); });
    }
    if (h.rowsFetched)
        connect(dataSet, &DataSet::rowsFetched, this, [this](qsizetype a, qsizetype b) { m_handlers.rowsFetched(a, b); });
    if (h.rowInserted)
        connect(dataSet, &DataSet::rowInserted, this, [this](qsizetype p) { m_handlers.rowInserted(p); });
    if (h.rowRemoved)
        connect(dataSet, &DataSet::rowRemoved, this, [this](qsizetype p) { m_handlers.rowRemoved(p); });
    if (h.rowChanged)
        connect(dataSet, &DataSet::rowChanged, this, [this](qsizetype p) { m_handlers.rowChanged(p); });
    if (h.currentChanged)
        connect(dataSet, &DataSet::currentChanged, this, [this](qsizetype p) { m_handlers.currentChanged(p); });
    if (h.stateChanged)
        connect(dataSet, &DataSet::stateChanged, this, [this] { m_handlers.stateChanged(); });
}
