#include "background_query.h"

#include <QThread>

namespace {

// Rows already on the client, handed out as a cursor.
class StoredRows final : public ResultCursor
{
public:
    StoredRows(QVector<ColumnInfo> columns, RowStore rows) : m_columns(std::move(columns)), m_rows(std::move(rows)) {}

    const QVector<ColumnInfo> &columns() const override { return m_columns; }

    bool fetch(qsizetype maxRows, RowStore &out) override
    {
        for (qsizetype i = 0; i < maxRows && m_next < m_rows.size(); ++i)
            out.push_back(m_rows[m_next++]);
        return m_next < m_rows.size();
    }

private:
    QVector<ColumnInfo> m_columns;
    RowStore m_rows;
    qsizetype m_next = 0;
};

} // namespace

BackgroundQuery::BackgroundQuery(const Database &db, const QString &sql, const SqlParams &params, QObject *parent)
    : QObject(parent), m_settings(db.settings()), m_sql(sql), m_params(params)
{
}

BackgroundQuery::~BackgroundQuery()
{
    if (!m_thread)
        return;
    cancel();
    m_thread->wait();
}

void BackgroundQuery::start()
{
    m_thread.reset(QThread::create([this] { work(); }));
    connect(m_thread.get(), &QThread::finished, this, &BackgroundQuery::settle);
    m_thread->start();
}

void BackgroundQuery::cancel()
{
    m_cancelled = true;
    QMutexLocker lock(&m_interruptGuard);
    if (m_interrupt)
        m_interrupt();
}

// A cancel that comes between the checks and the start of the statement reaches no
// statement: the statement then runs to its end and the run still ends as Cancelled.
void BackgroundQuery::work()
{
    try {
        Database db;
        {
            QMutexLocker lock(&m_interruptGuard);
            m_interrupt = db.interrupter();
        }
        if (m_cancelled)
            return;
        db.open(m_settings);
        if (m_cancelled)
            return;
        auto cursor = db.query(m_sql, m_params);
        RowStore rows;
        while (cursor->fetch(4096, rows)) {
        }
        // Types of untyped columns are settled by the rows read.
        m_rows = std::make_unique<StoredRows>(cursor->columns(), std::move(rows));
    } catch (const DbError &e) {
        m_error = e;
    } catch (const std::exception &e) {
        m_error = DbError(QString::fromUtf8(e.what()));
    }
}

void BackgroundQuery::settle()
{
    if (m_cancelled) {
        m_rows.reset();
        m_outcome = Outcome::Cancelled;
    } else {
        m_outcome = m_error ? Outcome::Failed : Outcome::Finished;
    }
    emit finished();
}
