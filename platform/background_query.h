#pragma once

#include "database.h"

#include <QMutex>
#include <QObject>
#include <atomic>
#include <optional>

class QThread;

// One reading statement run in a worker thread on a connection of its own, opened with the
// settings of the program's connection and closed when the rows are read. The program's
// connection stays free meanwhile (timers that use it while the window waits), and the run
// can be stopped through the server. The rows are read whole: meant for small results such
// as sums by day or by party.
class BackgroundQuery : public QObject
{
    Q_OBJECT
public:
    enum class Outcome { Running, Finished, Cancelled, Failed };

    BackgroundQuery(const Database &db, const QString &sql, const SqlParams &params, QObject *parent = nullptr);
    // A run still going is cancelled and waited for.
    ~BackgroundQuery() override;

    void start();
    // Asks the server to stop; the run then ends as Cancelled, even when its rows arrive first.
    void cancel();
    Outcome outcome() const { return m_outcome; }
    // The rows of a finished run, once.
    std::unique_ptr<ResultCursor> takeRows() { return std::move(m_rows); }
    // What the server said of a failed run.
    const DbError &error() const { return *m_error; }

signals:
    void finished();

private:
    void work();
    void settle();

    const ConnectionSettings m_settings;
    const QString m_sql;
    const SqlParams m_params;
    std::unique_ptr<QThread> m_thread;
    std::atomic<bool> m_cancelled = false;
    QMutex m_interruptGuard;
    std::function<void()> m_interrupt;
    // Written by the worker, read once it has ended.
    std::unique_ptr<ResultCursor> m_rows;
    std::optional<DbError> m_error;
    Outcome m_outcome = Outcome::Running;
};
