#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVector>

class DataSet;
class DataSetLink;

// Sums of numeric fields over all rows of a data set (as filtered), kept up to date while
// rows are edited, inserted, deleted and the data set re-opens. Over a statement the
// database sums the rows in one query, read or not; rows in memory, a client-side filter
// or a calculated field are summed on the client after reading every row. After that an
// edit costs one row, not a pass over all.
class SumList : public QObject
{
    Q_OBJECT
public:
    explicit SumList(QObject *parent = nullptr);
    SumList(DataSet *dataSet, const QStringList &fields, QObject *parent = nullptr);

    void setDataSet(DataSet *dataSet);
    DataSet *dataSet() const;
    void setFields(const QStringList &fields);
    const QStringList &fields() const { return m_fields; }
    // 0 for a field that is not summed or not in the data set; null values count 0.
    double sum(const QString &field) const;

signals:
    void changed();

private:
    friend class DataSetLink;
    void onReset();
    void onRowsFetched(qsizetype first, qsizetype last);
    void onRowInserted(qsizetype position);
    void onRowRemoved(qsizetype position);
    void onRowChanged(qsizetype position);
    void onCurrentChanged(qsizetype position);
    void invalidate();
    void recompute() const;
    QVector<double> rowValues(qsizetype position) const;
    void track(qsizetype position) const;
    void add(const QVector<double> &values, double factor) const;

    QPointer<DataSet> m_dataSet;
    DataSetLink *m_link = nullptr;
    QStringList m_fields;
    mutable bool m_valid = false;
    mutable bool m_fromServer = false; // rows fetched later are in the sums already
    mutable QVector<int> m_fieldIndexes; // resolved when the sums are rebuilt
    mutable QVector<double> m_sums;
    // The values of one row as last summed: an edit of that row adds only the difference.
    mutable qsizetype m_trackedRow = -1;
    mutable QVector<double> m_trackedValues;
};
