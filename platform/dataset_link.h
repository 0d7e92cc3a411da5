#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

class DataSet;

// What a view of a data set (a model, a footer, an editor, a grid, a lookup) hears of it:
// the data set's signals wired once to the handlers given, left empty where the view has
// nothing to do. The link follows one data set at a time, resets the view when that one
// is destroyed, and ends with its owner.
//
//   m_link = new DataSetLink(this, DataSetLink::anyChange([this] { show(); }), dataSet);
class DataSetLink : public QObject
{
    Q_OBJECT
public:
    struct Handlers
    {
        std::function<void()> reset;
        std::function<void(qsizetype first, qsizetype last)> rowsFetched;
        std::function<void(qsizetype position)> rowInserted;
        std::function<void(qsizetype position)> rowRemoved;
        std::function<void(qsizetype position)> rowChanged;
        std::function<void(qsizetype position)> currentChanged;
        std::function<void()> stateChanged;
    };
    // One handler for every change of the rows, the current row and the state.
    static Handlers anyChange(const std::function<void()> &changed);
    // One handler for every change of the rows.
    static Handlers rowChanges(const std::function<void()> &changed);
    // Each change of the rows passed to the view's own handler of it (onReset,
    // onRowsFetched, onRowInserted, onRowRemoved, onRowChanged); a view names the link
    // its friend.
    template <typename View> static Handlers rowsTo(View *view)
    {
        Handlers h;
        h.reset = [view] { view->onReset(); };
        h.rowsFetched = [view](qsizetype first, qsizetype last) { view->onRowsFetched(first, last); };
        h.rowInserted = [view](qsizetype p) { view->onRowInserted(p); };
        h.rowRemoved = [view](qsizetype p) { view->onRowRemoved(p); };
        h.rowChanged = [view](qsizetype p) { view->onRowChanged(p); };
        return h;
    }

    DataSetLink(QObject *owner, Handlers handlers, DataSet *dataSet = nullptr);

    DataSet *dataSet() const { return m_dataSet; }
    void setDataSet(DataSet *dataSet);

private:
    Handlers m_handlers;
    QPointer<DataSet> m_dataSet;
};
