/*
 * Adapts an SQLite connection to the Database::Backend interface. Each call builds Statement
 * objects that prepare SQL, bind named parameters, step, and turn SQLite error codes into DbError
 * kinds. Queries return a SqliteCursor, which encodes rows with RowCodec in batches and takes
 * column types from the declarations, or else from the first fetched row. SqliteBackend registers
 * waitForLock as the busy handler, with its own LockWait. The handler shows the wait cursor, and
 * each Statement clears it after every prepare and step. The interrupter closure may run on
 * another thread: its atomic flag stops lock waits, and the resulting busy error is reported as
 * Cancelled.
 */
#include "database_backends.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QThread>
#include <atomic>
#include <sqlite3.h>

namespace {

// Waiting for another workstation's lock shows the wait cursor, so the window does not
// look frozen; the statement that waited takes it away again.
thread_local bool t_waitCursorShown = false;

// Override cursors stack, so the thread-local flag makes sure one wait pushes exactly once and
// endWait's single restore balances it; nothing happens without a QGuiApplication or off its
// thread.
void showWaitCursor()
{
    if (t_waitCursorShown || !qobject_cast<QGuiApplication *>(QCoreApplication::instance()) ||
        QThread::currentThread() != QCoreApplication::instance()->thread())
        return;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    t_waitCursorShown = true;
}

// Called after every prepare and step, whether or not a wait happened; with no cursor shown it
// does nothing.
void endWait()
{
    if (!t_waitCursorShown)
        return;
    t_waitCursorShown = false;
    QGuiApplication::restoreOverrideCursor();
}

// State shared between one SqliteBackend and its busy handler: limitMs caps the wait, waited
// measures it.
struct LockWait
{
    int limitMs = 0;
    // Restarted when SQLite calls the handler with attempt 0, so the limit counts from the start
    // of each lock wait.
    QElapsedTimer waited;
    // Set from another thread: sqlite3_interrupt does not end a wait for a lock.
    std::atomic<bool> interrupted = false;
};

// SQLite's busy handler: retry until the connection's limit or an interruption, then
// report SQLITE_BUSY.
int waitForLock(void *data, int attempt)
{
    auto *wait = static_cast<LockWait *>(data);
    // Returning 0 makes SQLite give up with SQLITE_BUSY; throwError then sees the flag and reports
    // Cancelled instead of Busy.
    if (wait->interrupted)
        return 0;
    if (attempt == 0) {
        wait->waited.start();
        showWaitCursor();
    }
    // Example: limitMs 500 and 495 ms elapsed leaves 5, so it sleeps 5 ms and retries; the next
    // call finds left <= 0 and gives up. Sleeps of at most 10 ms let an interruption be noticed
    // quickly.
    const qint64 left = wait->limitMs - wait->waited.elapsed();
    if (left <= 0)
        return 0;
    sqlite3_sleep(int(qMin<qint64>(left, 10)));
    return 1;
}

// Example: "varchar(40)" gives size 40 and String, "bigint" gives Integer, "timestamp" gives
// DateTime; a size that is not one integer, such as "10,2", leaves 0.
FieldType typeFromDeclaration(const char *decl, int *size)
{
    *size = 0;
    // Expression columns have no declaration; Unknown lets SqliteCursor settle the type from data.
    if (!decl)
        return FieldType::Unknown;
    const QByteArray d = QByteArray(decl).toLower();
    const qsizetype open = d.indexOf('(');
    if (open >= 0)
        *size = d.mid(open + 1, d.indexOf(')') - open - 1).toInt();
    // "bit" columns hold 0 or 1 as integers, as on the other server.
    if (d.startsWith("bool"))
        return FieldType::Bool;
    // Tested before the date, text and number checks, so any declaration containing "int" becomes
    // Integer.
    if (d.contains("int"))
        return FieldType::Integer;
    if (d.contains("date") || d.contains("time"))
        return FieldType::DateTime;
    if (d.contains("char") || d.contains("text") || d.contains("clob"))
        return FieldType::String;
    if (d.contains("real") || d.contains("floa") || d.contains("doub") || d.contains("money") ||
        d.contains("numeric") || d.contains("decimal"))
        return FieldType::Float;
    if (d.contains("blob"))
        return FieldType::Blob;
    return FieldType::Unknown;
}

// Owns one prepared statement: the constructor prepares the first statement in sql, reports
// through tail where the next one starts, and binds its parameters; the destructor finalizes it,
// hence no copies.
class Statement
{
public:
    Statement(sqlite3 *db, LockWait *lockWait, const char *sql, int length, const QHash<QString, QVariant> &params,
              const char **tail = nullptr)
        : m_db(db), m_lockWait(lockWait)
    {
        // A new statement starts uninterrupted, so a cancel aimed at an earlier one cannot turn
        // this one's busy error into Cancelled.
        m_lockWait->interrupted = false;
        const char *rest = nullptr;
        // Preparing can also wait for a lock, so the wait cursor is removed before a possible
        // throw.
        const int rc = sqlite3_prepare_v2(db, sql, length, &m_stmt, &rest);
        endWait();
        if (rc != SQLITE_OK)
            throwError();
        if (tail)
            *tail = rest;
        // Text holding only whitespace or comments prepares to a null statement with SQLITE_OK;
        // callers check get() for that.
        if (m_stmt)
            bind(params);
    }
    // Finalizing a null handle is a no-op, which covers the empty-text case.
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    sqlite3_stmt *get() const { return m_stmt; }
    // True while a row is available, false when done; any other result, including SQLITE_BUSY
    // after the wait limit, throws.
    bool step()
    {
        const int rc = sqlite3_step(m_stmt);
        endWait();
        if (rc == SQLITE_ROW)
            return true;
        if (rc != SQLITE_DONE)
            throwError();
        return false;
    }
    [[noreturn]] void throwError() const;

private:
    void bind(const QHash<QString, QVariant> &params);
    void bindValue(int index, const QVariant &value);

    sqlite3 *m_db;
    LockWait *m_lockWait;
    sqlite3_stmt *m_stmt = nullptr;
};

// SQLite names no constraint; it reports the columns. The unique index over exactly
// those columns is looked up in the catalogue so callers get the same name as on
// the other server (a primary key is called <table>_pkey there).
QString violatedIndex(sqlite3 *db, const QString &message)
{
    // Without this marker the message names no columns and the result is empty.
    const QString marker = QStringLiteral("constraint failed: ");
    const qsizetype at = message.indexOf(marker);
    if (at < 0)
        return {};
    // An index over expressions is named in the message itself: "index 'name'".
    const QString indexMarker = QStringLiteral("index '");
    if (message.mid(at + marker.size()).startsWith(indexMarker)) {
        const qsizetype from = at + marker.size() + indexMarker.size();
        // Example: "...constraint failed: index 'ix_code'" returns "ix_code".
        return message.mid(from, message.indexOf(u'\'', from) - from);
    }
    // Example: "UNIQUE constraint failed: emp.b, emp.a" gives table "emp" and, after sorting,
    // columns "a,b".
    QStringList cols = message.mid(at + marker.size()).split(QStringLiteral(", "));
    QString table;
    for (QString &c : cols) {
        const qsizetype dot = c.indexOf(u'.');
        table = c.left(dot);
        c = c.mid(dot + 1).toLower();
    }
    std::sort(cols.begin(), cols.end());
    sqlite3_stmt *list = nullptr;
    // For each unique index of the table: its name, its origin ("pk" for a primary key) and its
    // column names lowercased, sorted and comma-joined, so they compare directly with cols.
    const QByteArray sql = "select il.name, il.origin, "
                           "(select group_concat(lower(ii.name), ',') from "
                           "(select name from pragma_index_info(il.name) order by name) ii) "
                           "from pragma_index_list(?1) il where il.\"unique\" = 1";
    const QByteArray t = table.toUtf8();
    QString found;
    // If this prepare fails, found stays empty and the fallback below decides.
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &list, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(list, 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        while (sqlite3_step(list) == SQLITE_ROW) {
            const QString name = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(list, 0)));
            const QString origin = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(list, 1)));
            const QString columns = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(list, 2)));
            if (columns == cols.join(u',')) {
                found = origin == u"pk" ? table + QStringLiteral("_pkey") : name;
                break;
            }
        }
    }
    sqlite3_finalize(list);
    // Messages not starting with "UNIQUE" for which no index matched are taken as the primary key.
    if (found.isEmpty() && message.startsWith(QStringLiteral("UNIQUE")) == false)
        found = table + QStringLiteral("_pkey");
    return found;
}

// The extended code goes into the error as text; only unique and primary-key violations look up a
// constraint name.
void Statement::throwError() const
{
    const QString message = QString::fromUtf8(sqlite3_errmsg(m_db));
    const int code = sqlite3_extended_errcode(m_db);
    DbError::Kind kind = DbError::Kind::Other;
    QString constraint;
    switch (code) {
    case SQLITE_CONSTRAINT_UNIQUE:
    case SQLITE_CONSTRAINT_PRIMARYKEY:
        kind = DbError::Kind::UniqueViolation;
        constraint = violatedIndex(m_db, message);
        break;
    case SQLITE_CONSTRAINT_FOREIGNKEY: kind = DbError::Kind::ForeignKeyViolation; break;
    case SQLITE_CONSTRAINT_NOTNULL: kind = DbError::Kind::NotNullViolation; break;
    case SQLITE_INTERRUPT: kind = DbError::Kind::Cancelled; break;
    default:
        // The low byte of an extended code is its primary code, so every BUSY_* and LOCKED_*
        // variant lands here.
        if ((code & 0xff) == SQLITE_BUSY || (code & 0xff) == SQLITE_LOCKED)
            kind = m_lockWait->interrupted ? DbError::Kind::Cancelled : DbError::Kind::Busy;
    }
    throw DbError(message, kind, constraint, QString::number(code));
}

// Every parameter must have a value or a Usage error is thrown. Names lose their first character
// (':', '@' or '$') and are lowercased, so ":DeptId" looks up "deptid", and params must be keyed
// in lower case.
void Statement::bind(const QHash<QString, QVariant> &params)
{
    const int count = sqlite3_bind_parameter_count(m_stmt);
    for (int i = 1; i <= count; ++i) {
        const char *raw = sqlite3_bind_parameter_name(m_stmt, i);
        // A plain "?" has no name and is looked up under the empty string; "?3" looks up "3".
        const QString name = raw ? QString::fromUtf8(raw + 1).toLower() : QString();
        const auto it = params.constFind(name);
        if (it == params.constEnd())
            throw DbError(QStringLiteral("Parameter :%1 has no value.").arg(name), DbError::Kind::Usage);
        bindValue(i, *it);
    }
}

void Statement::bindValue(int i, const QVariant &v)
{
    // Invalid and null variants both bind SQL NULL.
    if (!v.isValid() || v.isNull()) {
        sqlite3_bind_null(m_stmt, i);
        return;
    }
    switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    // Bool binds as an integer, true as 1.
    case QMetaType::Long: sqlite3_bind_int64(m_stmt, i, v.toLongLong()); return;
    case QMetaType::Double:
    case QMetaType::Float: sqlite3_bind_double(m_stmt, i, v.toDouble()); return;
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        // SQLITE_TRANSIENT makes SQLite copy the bytes, since b is destroyed on return.
        sqlite3_bind_blob(m_stmt, i, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        return;
    }
    case QMetaType::QDateTime:
    case QMetaType::QDate: {
        // A QDate is converted to a date-time first, so it is stored in the same text form as
        // date-times.
        const QByteArray t = RowCodec::dateTimeText(v.toDateTime()).toUtf8();
        sqlite3_bind_text(m_stmt, i, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        return;
    }
    default: {
        const QByteArray t = v.toString().toUtf8();
        sqlite3_bind_text(m_stmt, i, t.constData(), int(t.size()), SQLITE_TRANSIENT);
    }
    }
}

// Owns its Statement for its whole life; columns are read at construction. An empty statement
// gives no columns and starts done.
class SqliteCursor final : public ResultCursor
{
public:
    SqliteCursor(sqlite3 *db, LockWait *lockWait, const QByteArray &sql, const QHash<QString, QVariant> &params)
        : m_stmt(db, lockWait, sql.constData(), int(sql.size()), params)
    {
        sqlite3_stmt *s = m_stmt.get();
        const int n = s ? sqlite3_column_count(s) : 0;
        for (int c = 0; c < n; ++c) {
            ColumnInfo col;
            col.name = QString::fromUtf8(sqlite3_column_name(s, c));
            col.type = typeFromDeclaration(sqlite3_column_decltype(s, c), &col.size);
            m_columns.append(col);
        }
        m_done = !s;
    }

    const QVector<ColumnInfo> &columns() const override { return m_columns; }

    // Appends up to maxRows rows to out and returns true while more may follow. Example: 300 rows
    // read 128 at a time give 128, 128 and then 44 with false.
    bool fetch(qsizetype maxRows, RowStore &out) override
    {
        const qsizetype first = out.size();
        for (qsizetype i = 0; i < maxRows && !m_done; ++i) {
            if (!m_stmt.step()) {
                m_done = true;
                break;
            }
            readRow();
            out.push_back(m_row);
        }
        // Only the first row of the batch is inspected; columns still NULL there stay Unknown and
        // are tried again on the next batch.
        if (m_untypedColumns && out.size() > first)
            settleTypes(out[first]);
        return !m_done;
    }

private:
    // Into one buffer that keeps its capacity from row to row.
    void readRow()
    {
        // Each value is encoded by its storage class in this row, not by the declared type.
        sqlite3_stmt *s = m_stmt.get();
        QByteArray &row = m_row;
        row.truncate(0);
        for (int c = 0; c < m_columns.size(); ++c) {
            switch (sqlite3_column_type(s, c)) {
            case SQLITE_INTEGER: RowCodec::appendInt(row, sqlite3_column_int64(s, c)); break;
            case SQLITE_FLOAT: RowCodec::appendReal(row, sqlite3_column_double(s, c)); break;
            case SQLITE_TEXT: {
                const char *t = reinterpret_cast<const char *>(sqlite3_column_text(s, c));
                RowCodec::appendText(row, t, sqlite3_column_bytes(s, c));
                break;
            }
            case SQLITE_BLOB: {
                const char *b = static_cast<const char *>(sqlite3_column_blob(s, c));
                RowCodec::appendBytes(row, b, sqlite3_column_bytes(s, c));
                break;
            }
            default: RowCodec::appendNull(row);
            }
        }
    }

    // Expression columns have no declared type: take the type of the first value seen.
    void settleTypes(const QByteArray &row)
    {
        m_untypedColumns = false;
        for (int c = 0; c < m_columns.size(); ++c) {
            if (m_columns[c].type != FieldType::Unknown)
                continue;
            switch (RowCodec::tagAt(row, c)) {
            case RowCodec::Int: m_columns[c].type = FieldType::Integer; break;
            case RowCodec::Real: m_columns[c].type = FieldType::Float; break;
            case RowCodec::Text: m_columns[c].type = FieldType::String; break;
            case RowCodec::Bytes: m_columns[c].type = FieldType::Blob; break;
            // A NULL leaves the column Unknown and keeps the flag set.
            default: m_untypedColumns = true;
            }
        }
    }

    Statement m_stmt;
    QVector<ColumnInfo> m_columns;
    bool m_done = false;
    // Starts true so the first non-empty batch always runs settleTypes.
    bool m_untypedColumns = true;
    QByteArray m_row;
};

// The busy handler holds a pointer to m_lockWait, so the destructor unregisters it; the connection
// itself is not closed here.
class SqliteBackend final : public Database::Backend
{
public:
    SqliteBackend(sqlite3 *db, int lockWaitMs) : m_db(db)
    {
        if (!db)
            throw DbError(QStringLiteral("The SQLite driver gave no connection handle."), DbError::Kind::Connection);
        m_lockWait.limitMs = lockWaitMs;
        sqlite3_busy_handler(db, waitForLock, &m_lockWait);
    }
    ~SqliteBackend() override { sqlite3_busy_handler(m_db, nullptr, nullptr); }

    // Runs a script: each Statement reports the tail, and the loop ends at the end of the text or
    // at a tail with no statement. sqlite3_changes is added after each statement, e.g. 3 updated
    // plus 2 deleted rows return 5.
    qint64 execute(const QString &sql, const SqlParams &params) override
    {
        const QByteArray text = sql.toUtf8();
        const auto named = normalisedParams(params);
        const char *pos = text.constData();
        const char *end = pos + text.size();
        qint64 changed = 0;
        while (pos < end) {
            const char *tail = nullptr;
            Statement stmt(m_db, &m_lockWait, pos, int(end - pos), named, &tail);
            if (!stmt.get())
                break;
            while (stmt.step()) {
            }
            changed += sqlite3_changes(m_db);
            pos = tail;
        }
        return changed;
    }

    // The third argument is ignored; the id is the last inserted rowid on this connection.
    qint64 insertReturningId(const QString &sql, const SqlParams &params, const QString &) override
    {
        const QByteArray text = sql.toUtf8();
        Statement stmt(m_db, &m_lockWait, text.constData(), int(text.size()), normalisedParams(params));
        while (stmt.step()) {
        }
        return sqlite3_last_insert_rowid(m_db);
    }

    std::unique_ptr<ResultCursor> query(const QString &sql, const SqlParams &params) override
    {
        return std::make_unique<SqliteCursor>(m_db, &m_lockWait, sql.toUtf8(), normalisedParams(params));
    }

    bool writesDrainReaders() const override { return true; }

    // True if any statement on the connection has been stepped but not finished or reset, such as
    // a cursor with rows left.
    bool readingPending() const override
    {
        for (sqlite3_stmt *s = sqlite3_next_stmt(m_db, nullptr); s; s = sqlite3_next_stmt(m_db, s))
            if (sqlite3_stmt_busy(s))
                return true;
        return false;
    }

    // May be called from another thread while the backend lives: the flag ends a lock wait, and
    // sqlite3_interrupt stops a running statement with SQLITE_INTERRUPT.
    std::function<void()> interrupter() override
    {
        return [this] {
            m_lockWait.interrupted = true;
            sqlite3_interrupt(m_db);
        };
    }

private:
    sqlite3 *m_db;
    LockWait m_lockWait;
};

} // namespace

std::unique_ptr<Database::Backend> makeSqliteBackend(sqlite3 *handle, int lockWaitMs)
{
    return std::make_unique<SqliteBackend>(handle, lockWaitMs);
}
