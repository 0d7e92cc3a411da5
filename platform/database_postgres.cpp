/*
 * Implements the PostgreSQL backend on libpq. Statements with :name placeholders are rewritten to
 * $n, their values bound as text with type OIDs, and results decoded into RowCodec rows. Small
 * results are read whole into a PgResultCursor; lists become server-side cursors that PgLazyCursor
 * fetches in parts. A PgSession shared by the backend and its lazy cursors tracks the reader
 * transaction those cursors depend on, how many of them are at risk, and cursors waiting to be
 * closed. Server errors become DbError kinds by their SQLSTATE.
 */
#include "database_backends.h"

#include <charconv>
#include <libpq-fe.h>

namespace {

// PostgreSQL's built-in type OIDs, used as parameter types in bindAll and to type result columns
// in typeOfOid.
enum Oid : unsigned {
    BoolOid = 16, ByteaOid = 17, Int8Oid = 20, Int2Oid = 21, Int4Oid = 23, OidOid = 26,
    Float4Oid = 700, Float8Oid = 701, NumericOid = 1700, DateOid = 1082, TimestampOid = 1114,
    TimestamptzOid = 1184, VarcharOid = 1043, BpcharOid = 1042
};

// A statement in libpq's form: UTF-8 text with $n placeholders, where $1 stands for names[0].
struct PgStatement
{
    QByteArray sql;
    QStringList names; // parameter names in $n order
};

bool identStart(QChar c) { return c.isLetter() || c == u'_'; }
bool identChar(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

// Turns ":name" placeholders into "$n". Literals, quoted names, comments and "::"
// casts are copied untouched; a name used twice gets one number.
PgStatement translate(const QString &sql)
{
    // Example: "where a = :A and b = :a::text and c = ':x'" becomes "where a = $1 and b = $1::text
    // and c = ':x'", with names ["a"]. Both spellings share $1, the cast is kept, and the quoted
    // text is left alone.
    PgStatement out;
    QString text;
    text.reserve(sql.size());
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = sql[i];
        // Copied up to the closing quote. A doubled quote closes and reopens, which copies the
        // same text. An unclosed quote copies the rest of the statement.
        if (c == u'\'' || c == u'"') {
            qsizetype j = i + 1;
            while (j < n && sql[j] != c)
                ++j;
            text += sql.mid(i, j - i + 1);
            i = j;
        } else if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            // Runs to the newline, which is included, or to the end of the text.
            qsizetype j = sql.indexOf(u'\n', i);
            if (j < 0)
                j = n - 1;
            text += sql.mid(i, j - i + 1);
            i = j;
        } else if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
            qsizetype j = sql.indexOf(QStringLiteral("*/"), i + 2);
            j = j < 0 ? n - 1 : j + 1;
            text += sql.mid(i, j - i + 1);
            i = j;
        } else if (c == u':' && i + 1 < n && sql[i + 1] == u':') {
            text += QStringLiteral("::");
            ++i;
        } else if (c == u':' && i + 1 < n && identStart(sql[i + 1])) {
            qsizetype j = i + 1;
            while (j < n && identChar(sql[j]))
                ++j;
            const QString name = sql.mid(i + 1, j - i - 1).toLower();
            qsizetype index = out.names.indexOf(name);
            if (index < 0) {
                out.names << name;
                index = out.names.size() - 1;
            }
            text += u'$' + QString::number(index + 1);
            // i stops on the name's last character, so a following "::" is seen as a cast on the
            // next pass.
            i = j - 1;
        } else {
            text += c;
        }
    }
    out.sql = text.toUtf8();
    return out;
}

struct BoundValues
{
    QVector<QByteArray> storage;
    QVector<const char *> values;
    QVector<unsigned> types;
    QVector<int> lengths;
    QVector<int> formats;
};

// Fills the parallel arrays that PQexecParams takes, indexed by $n minus one. values points into
// storage, so storage must live as long as values is used.
BoundValues bindAll(const PgStatement &stmt, const QHash<QString, QVariant> &params)
{
    BoundValues b;
    const qsizetype n = stmt.names.size();
    b.storage.resize(n);
    b.values.resize(n);
    b.types.resize(n);
    b.lengths.resize(n);
    b.formats.resize(n);
    for (qsizetype i = 0; i < n; ++i) {
        const auto it = params.constFind(stmt.names[i]);
        // A placeholder without a value fails before anything is sent. Parameters that no
        // placeholder names are ignored.
        if (it == params.constEnd())
            throw DbError(QStringLiteral("Parameter :%1 has no value.").arg(stmt.names[i]), DbError::Kind::Usage);
        const QVariant &v = *it;
        unsigned type = 0;
        int format = 0;
        QByteArray text;
        switch (v.typeId()) {
        case QMetaType::Bool: type = BoolOid; text = v.toBool() ? "t" : "f"; break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        // Every integer type goes as int8. Doubles go with 17 significant digits, enough to read
        // back the same double.
        case QMetaType::Long: type = Int8Oid; text = QByteArray::number(v.toLongLong()); break;
        case QMetaType::Double:
        case QMetaType::Float: type = Float8Oid; text = QByteArray::number(v.toDouble(), 'g', 17); break;
        case QMetaType::QDateTime: type = TimestampOid; text = v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toUtf8(); break;
        case QMetaType::QDate: type = DateOid; text = v.toDate().toString(Qt::ISODate).toUtf8(); break;
        // Bytes go in binary format (1) and need no escaping; every other value goes as text.
        case QMetaType::QByteArray: type = ByteaOid; format = 1; text = v.toByteArray(); break;
        // Type 0 lets the server infer the type from the statement.
        default: text = v.toString().toUtf8();
        }
        // A null or invalid QVariant goes as SQL NULL whatever its type. The null pointer decides
        // this, not the text stored for it.
        const bool isNull = !v.isValid() || v.isNull();
        b.storage[i] = text;
        b.values[i] = isNull ? nullptr : b.storage[i].constData();
        b.types[i] = type;
        b.lengths[i] = int(b.storage[i].size());
        b.formats[i] = format;
    }
    return b;
}

FieldType typeOfOid(unsigned oid)
{
    switch (oid) {
    case BoolOid: return FieldType::Bool;
    case Int2Oid:
    case Int4Oid:
    case Int8Oid:
    case OidOid: return FieldType::Integer;
    case Float4Oid:
    case Float8Oid:
    case NumericOid: return FieldType::Float;
    case DateOid:
    case TimestampOid:
    case TimestamptzOid: return FieldType::DateTime;
    case ByteaOid: return FieldType::Blob;
    // Types not listed, such as text and varchar, are read as strings.
    default: return FieldType::String;
    }
}

// Owns one PGresult and clears it on destruction. Copying is deleted so a result is never cleared
// twice.
class Result
{
public:
    explicit Result(PGresult *r) : m_r(r) {}
    ~Result() { PQclear(m_r); }
    Result(const Result &) = delete;
    Result &operator=(const Result &) = delete;
    PGresult *get() const { return m_r; }

private:
    PGresult *m_r;
};

[[noreturn]] void throwError(PGconn *conn, PGresult *res)
{
    // No result at all means libpq could not run the statement, so the connection's own message is
    // used.
    if (!res)
        throw DbError(QString::fromUtf8(PQerrorMessage(conn)).trimmed(), DbError::Kind::Connection);
    const QString state = QString::fromUtf8(PQresultErrorField(res, PG_DIAG_SQLSTATE));
    const char *primary = PQresultErrorField(res, PG_DIAG_MESSAGE_PRIMARY);
    const QString message = primary ? QString::fromUtf8(primary) : QString::fromUtf8(PQresultErrorMessage(res)).trimmed();
    const char *constraint = PQresultErrorField(res, PG_DIAG_CONSTRAINT_NAME);
    DbError::Kind kind = DbError::Kind::Other;
    // Standard SQLSTATE codes: 23505, 23503 and 23502 are integrity violations, and class 08 or a
    // bad connection means a connection error. The constraint name travels with the error to
    // userMessage.
    if (state == u"23505")
        kind = DbError::Kind::UniqueViolation;
    else if (state == u"23503")
        kind = DbError::Kind::ForeignKeyViolation;
    else if (state == u"23502")
        kind = DbError::Kind::NotNullViolation;
    else if (state.startsWith(u"08") || PQstatus(conn) == CONNECTION_BAD)
        kind = DbError::Kind::Connection;
    else if (state == u"55P03") // lock_timeout ran out
        kind = DbError::Kind::Busy;
    else if (state == u"57014") // stopped through PQcancel
        kind = DbError::Kind::Cancelled;
    throw DbError(message, kind, constraint ? QString::fromUtf8(constraint) : QString(), state);
}

// The server's text of a number; "NaN" and "Infinity" of a float column as well.
template <typename T> T number(const char *text, int length)
{
    T value{};
    if (std::from_chars(text, text + length, value).ec != std::errc())
        return T(QByteArray::fromRawData(text, length).toDouble());
    return value;
}

// Encodes libpq's text values into compact rows.
class RowReader
{
public:
    void describe(const PGresult *res)
    {
        m_columns.clear();
        const int n = PQnfields(res);
        for (int c = 0; c < n; ++c) {
            ColumnInfo col;
            col.name = QString::fromUtf8(PQfname(res, c));
            const unsigned oid = PQftype(res, c);
            col.type = typeOfOid(oid);
            // varchar and bpchar store their declared length plus 4 in the type modifier.
            // varchar(20) reports 24, giving size 20; without a length the modifier is -1 and size
            // stays 0.
            if (oid == VarcharOid || oid == BpcharOid)
                col.size = qMax(0, PQfmod(res, c) - 4);
            m_columns.append(col);
        }
    }
    const QVector<ColumnInfo> &columns() const { return m_columns; }

    // Into one buffer that keeps its capacity from row to row.
    const QByteArray &readRow(const PGresult *res, int r)
    {
        QByteArray &row = m_row;
        // The returned reference is to this buffer, which the next call overwrites.
        row.truncate(0);
        for (int c = 0; c < m_columns.size(); ++c) {
            if (PQgetisnull(res, r, c)) {
                RowCodec::appendNull(row);
                continue;
            }
            const char *v = PQgetvalue(res, r, c);
            const int len = PQgetlength(res, r, c);
            switch (m_columns[c].type) {
            // Results come as text, so a boolean arrives as 't' or 'f' and bytea in its escaped
            // text form. PQunescapeBytea decodes that into a buffer that is freed right after.
            case FieldType::Bool: RowCodec::appendInt(row, v[0] == 't' ? 1 : 0); break;
            case FieldType::Integer: RowCodec::appendInt(row, number<qint64>(v, len)); break;
            case FieldType::Float: RowCodec::appendReal(row, number<double>(v, len)); break;
            case FieldType::Blob: {
                size_t size = 0;
                unsigned char *bytes = PQunescapeBytea(reinterpret_cast<const unsigned char *>(v), &size);
                RowCodec::appendBytes(row, reinterpret_cast<const char *>(bytes), int(size));
                PQfreemem(bytes);
                break;
            }
            default: RowCodec::appendText(row, v, len);
            }
        }
        return row;
    }

private:
    QVector<ColumnInfo> m_columns;
    QByteArray m_row;
};

// A whole result, already on the client.
class PgResultCursor final : public ResultCursor
{
public:
    explicit PgResultCursor(PGresult *res) : m_res(res)
    {
        m_reader.describe(res);
        m_rows = PQntuples(res);
    }

    const QVector<ColumnInfo> &columns() const override { return m_reader.columns(); }

    bool fetch(qsizetype maxRows, RowStore &out) override
    {
        // Example: with 5000 rows, fetch(4096) adds rows 0 to 4095 and returns true. The next call
        // adds the last 904 and returns false.
        for (qsizetype i = 0; i < maxRows && m_next < m_rows; ++i, ++m_next)
            out.push_back(m_reader.readRow(m_res.get(), m_next));
        return m_next < m_rows;
    }

private:
    Result m_res;
    RowReader m_reader;
    int m_rows = 0;
    int m_next = 0;
};

// Lazy readers run as server-side cursors. Outside the program's own transactions the
// backend opens a transaction of its own for them (the "reader transaction"), declares
// each cursor WITH HOLD and fetches batches as the rows are wanted. A write, a command
// or the program's BEGIN first commits the reader transaction: the server then keeps the
// rest of each open cursor's result and fetching goes on after the write. While the
// reader transaction is open, any other statement runs inside a savepoint, so that its
// failure leaves the open cursors usable.
class PgSession
{
public:
    explicit PgSession(PGconn *conn) : conn(conn) {}

    // After the connection was made again: the server knows no transaction or cursor of
    // the old one, and the open cursors' next reads fail as the connection's.
    void forgetConnection()
    {
        readerTransaction = false;
        cursorsAtRisk = 0;
        // A new generation means no earlier cursor counts as at risk any more, so closing one
        // leaves cursorsAtRisk and the transaction alone.
        ++generation;
        closeLater.clear();
    }

    PGconn *const conn;
    bool readerTransaction = false;
    int cursorsAtRisk = 0; // declared inside the open reader transaction and not closed
    quint64 generation = 0; // counts reader transactions
    // Numbers cursor names (freight_c1, freight_c2, ...), unique within the session.
    int counter = 0;
    QList<QByteArray> closeLater; // cursors to close once the connection is usable

    void command(const char *sql)
    {
        // Anything but COMMAND_OK throws, so this suits only statements that return no rows.
        Result res(PQexec(conn, sql));
        if (PQresultStatus(res.get()) != PGRES_COMMAND_OK)
            throwError(conn, res.get());
    }

    void beginReaderTransaction()
    {
        command("BEGIN");
        readerTransaction = true;
        ++generation;
    }

    // Commits the reader transaction; the server keeps what the held cursors have not read.
    void endReaderTransaction()
    {
        if (!readerTransaction)
            return;
        // The flags are cleared before the command runs, so even a failing COMMIT leaves the
        // session outside the reader transaction. A transaction in error cannot commit and is
        // rolled back.
        readerTransaction = false;
        cursorsAtRisk = 0;
        if (PQtransactionStatus(conn) == PQTRANS_INERROR) {
            command("ROLLBACK");
            return;
        }
        command("COMMIT");
    }

    // Runs work; while cursors ride on the reader transaction, a failure is rolled back
    // to a savepoint instead of aborting that transaction.
    template <typename Work> auto guarded(int otherCursorsAtRisk, Work &&work)
    {
        // The savepoint is needed only when open cursors would be lost with the reader
        // transaction. With none at risk, a failure simply ends that transaction.
        const bool guard = readerTransaction && otherCursorsAtRisk > 0;
        if (guard)
            command("SAVEPOINT freight_read");
        try {
            auto result = work();
            if (guard)
                command("RELEASE SAVEPOINT freight_read");
            return result;
        } catch (const DbError &) {
            if (guard)
                command("ROLLBACK TO SAVEPOINT freight_read");
            else if (readerTransaction)
                endReaderTransaction();
            throw;
        }
    }

    void closeCursor(const QByteArray &name, quint64 declaredIn)
    {
        // Only a cursor declared in the current reader transaction is counted. When the last of
        // them closes, that transaction is committed.
        const bool atRisk = readerTransaction && declaredIn == generation;
        // The server refuses CLOSE in a failed transaction, so the name waits in closeLater. The
        // result of a CLOSE is not checked.
        if (PQtransactionStatus(conn) == PQTRANS_INERROR) {
            closeLater << name;
        } else {
            Result res(PQexec(conn, "CLOSE " + name));
        }
        if (atRisk && --cursorsAtRisk == 0)
            endReaderTransaction();
    }

    void closeDeferredCursors()
    {
        if (closeLater.isEmpty() || PQtransactionStatus(conn) == PQTRANS_INERROR)
            return;
        // The list is emptied before the loop, so each name is closed at most once.
        for (const QByteArray &name : std::exchange(closeLater, {}))
            Result res(PQexec(conn, "CLOSE " + name));
    }
};

class PgLazyCursor final : public ResultCursor
{
public:
    PgLazyCursor(std::shared_ptr<PgSession> session, QByteArray name)
        : m_session(session), m_name(std::move(name)), m_declaredIn(session->generation)
    {
        // Describing the portal fetches no rows, so columns() is ready before the first fetch.
        Result description(PQdescribePortal(session->conn, m_name.constData()));
        if (PQresultStatus(description.get()) != PGRES_COMMAND_OK)
            throwError(session->conn, description.get());
        m_reader.describe(description.get());
    }

    ~PgLazyCursor() override { close(); }

    const QVector<ColumnInfo> &columns() const override { return m_reader.columns(); }

    // A large request is fetched in pipelined parts: the server reads the next part while
    // this one is encoded.
    bool fetch(qsizetype maxRows, RowStore &out) override
    {
        if (m_done)
            return false;
        const auto session = m_session.lock();
        if (!session)
            throw DbError(QStringLiteral("The database is not connected."), DbError::Kind::Connection);
        // Guards with a savepoint only when cursors other than this one depend on the reader
        // transaction.
        const bool guard = session->readerTransaction && session->cursorsAtRisk - (atRisk(*session) ? 1 : 0) > 0;
        qsizetype wanted = maxRows;
        // Example with maxRows 4096: 2048 rows are asked for. When they arrive in full, the other
        // 2048 are asked for before the first part is decoded. A part shorter than asked, say 1000
        // rows, means the cursor is exhausted: nothing more is sent, the cursor closes and fetch
        // returns false.
        qsizetype asked = send(*session, wanted, guard);
        for (;;) {
            Result res(receive(*session, guard));
            const int rows = PQntuples(res.get());
            const bool exhausted = rows < asked;
            asked = exhausted ? 0 : send(*session, wanted, guard);
            for (int r = 0; r < rows; ++r)
                out.push_back(m_reader.readRow(res.get(), r));
            if (exhausted)
                close();
            if (asked == 0)
                break;
        }
        return !m_done;
    }

private:
    static constexpr qsizetype PipelinePart = 2048;

    bool atRisk(const PgSession &s) const { return s.readerTransaction && m_declaredIn == s.generation; }

    // Asks for the next part of what is still wanted; returns its size (0: nothing asked).
    qsizetype send(PgSession &s, qsizetype &wanted, bool guard)
    {
        // wanted shrinks by each part sent, so the parts of one fetch never add up to more than
        // maxRows.
        const qsizetype part = qMin(wanted, PipelinePart);
        if (part <= 0)
            return 0;
        wanted -= part;
        QByteArray sql = "FETCH FORWARD " + QByteArray::number(part) + " FROM " + m_name;
        // The savepoint, the FETCH and the release go in one query string, so a failed FETCH can
        // be rolled back to the savepoint.
        if (guard)
            sql = "SAVEPOINT freight_read; " + sql + "; RELEASE SAVEPOINT freight_read";
        if (!PQsendQuery(s.conn, sql.constData()))
            throwError(s.conn, nullptr);
        return part;
    }

    PGresult *receive(PgSession &s, bool guard)
    {
        PGresult *rows = nullptr;
        PGresult *error = nullptr;
        // Reads every result until libpq returns null, which it needs before the next query. The
        // first rows and the first error are kept; the rest are cleared.
        while (PGresult *r = PQgetResult(s.conn)) {
            const ExecStatusType status = PQresultStatus(r);
            if (status == PGRES_TUPLES_OK && !rows)
                rows = r;
            else if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK && !error)
                error = r;
            else
                PQclear(r);
        }
        if (!error && rows)
            return rows;
        PQclear(rows);
        // With no error and no rows, failed is null, and throwError then reports a connection
        // error.
        Result failed(error);
        m_done = true;
        // The rollback mirrors PgSession::guarded: back to the savepoint, or end of the reader
        // transaction.
        if (guard)
            s.command("ROLLBACK TO SAVEPOINT freight_read");
        else if (s.readerTransaction)
            s.endReaderTransaction();
        throwError(s.conn, failed.get());
    }

    void close()
    {
        // Runs at most once, whether called after exhaustion or from the destructor. Once the
        // session is gone there is nothing to close.
        if (std::exchange(m_closed, true))
            return;
        m_done = true;
        if (const auto session = m_session.lock()) {
            try {
                session->closeCursor(m_name, m_declaredIn);
            } catch (const DbError &) {
                // The connection is gone; the server dropped the cursor with it.
            }
        }
    }

    std::weak_ptr<PgSession> m_session;
    QByteArray m_name;
    quint64 m_declaredIn;
    RowReader m_reader;
    bool m_done = false;
    bool m_closed = false;
};

class PostgresBackend final : public Database::Backend
{
public:
    explicit PostgresBackend(PGconn *conn)
    {
        if (!conn)
            throw DbError(QStringLiteral("The PostgreSQL driver gave no connection handle."), DbError::Kind::Connection);
        m_session = std::make_shared<PgSession>(conn);
    }

    qint64 execute(const QString &sql, const SqlParams &params) override
    {
        // The reader transaction is committed first, so the write runs outside it and the held
        // cursors keep their remaining rows.
        beforeWrite();
        PGresult *res = run(sql, params);
        Result guard(res);
        // PQcmdTuples gives the affected row count as text. It is empty for commands without a
        // count, which reads as 0.
        return QByteArray(PQcmdTuples(res)).toLongLong();
    }

    qint64 insertReturningId(const QString &sql, const SqlParams &params, const QString &identity) override
    {
        beforeWrite();
        // The identity value comes back through RETURNING; an insert of no row gives 0.
        Result res(run(sql + QStringLiteral(" RETURNING ") + identity, params));
        if (PQntuples(res.get()) < 1)
            return 0;
        return QByteArray(PQgetvalue(res.get(), 0, 0)).toLongLong();
    }

    std::unique_ptr<ResultCursor> query(const QString &sql, const SqlParams &params) override
    {
        m_session->closeDeferredCursors();
        // Guarded against every cursor that depends on the reader transaction.
        PGresult *res = m_session->guarded(m_session->cursorsAtRisk, [&] { return run(sql, params); });
        return std::make_unique<PgResultCursor>(res);
    }

    // Inside the program's own transaction the result is read whole: a cursor there
    // would end with the transaction, and such transactions are short.
    std::unique_ptr<ResultCursor> openCursor(const QString &sql, const SqlParams &params) override
    {
        PgSession &s = *m_session;
        s.closeDeferredCursors();
        // Reached only inside the program's own transaction: the connection is busy but not in the
        // reader transaction.
        if (PQtransactionStatus(s.conn) != PQTRANS_IDLE && !s.readerTransaction)
            return query(sql, params);
        if (!s.readerTransaction)
            s.beginReaderTransaction();
        const QByteArray name = "freight_c" + QByteArray::number(++s.counter);
        // WITH HOLD lets the cursor outlive the commit of the reader transaction that a write
        // causes. NO SCROLL allows only forward fetches.
        const QString declare = QStringLiteral("DECLARE %1 NO SCROLL CURSOR WITH HOLD FOR ").arg(QLatin1String(name)) + sql;
        Result declared(s.guarded(s.cursorsAtRisk, [&] { return runPlain(declare, params); }));
        auto cursor = std::make_unique<PgLazyCursor>(m_session, name);
        // The count rises only after the cursor is described, so a failed description is never
        // counted.
        ++s.cursorsAtRisk;
        return cursor;
    }

    void beforeWrite() override
    {
        m_session->endReaderTransaction();
        m_session->closeDeferredCursors();
    }

    bool reconnectIfLost() override
    {
        PGconn *conn = m_session->conn;
        if (PQstatus(conn) == CONNECTION_OK)
            return false;
        // PQreset reconnects with the same parameters; on success the session forgets every
        // transaction and cursor of the old connection.
        PQreset(conn);
        if (PQstatus(conn) != CONNECTION_OK)
            throw DbError(QString::fromUtf8(PQerrorMessage(conn)).trimmed(), DbError::Kind::Connection);
        m_session->forgetConnection();
        return true;
    }

    // The cancel request names the server process, which a reconnection changes.
    std::function<void()> interrupter() override
    {
        // Taken once, when asked for: the cancel object names the current server process. Database
        // asks again after each reconnection.
        std::shared_ptr<PGcancel> cancel(PQgetCancel(m_session->conn), PQfreeCancel);
        return [cancel] {
            char error[256];
            if (cancel)
                PQcancel(cancel.get(), error, sizeof error);
        };
    }

private:
    PGresult *run(const QString &sql, const SqlParams &params)
    {
        return runPlain(sql, params);
    }

    PGresult *runPlain(const QString &sql, const SqlParams &params)
    {
        PGconn *conn = m_session->conn;
        const PgStatement stmt = translate(sql);
        const BoundValues b = bindAll(stmt, normalisedParams(params));
        // The final 0 asks for all results as text, which RowReader expects.
        PGresult *res = PQexecParams(conn, stmt.sql.constData(), int(b.values.size()), b.types.constData(),
                                     b.values.constData(), b.lengths.constData(), b.formats.constData(), 0);
        // A null result is treated as a fatal error, which throwError reports with the
        // connection's message. An empty query is accepted.
        const ExecStatusType status = res ? PQresultStatus(res) : PGRES_FATAL_ERROR;
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK && status != PGRES_EMPTY_QUERY) {
            Result guard(res);
            throwError(conn, res);
        }
        return res;
    }

    void command(const char *sql) { m_session->command(sql); }

    std::shared_ptr<PgSession> m_session;
};

} // namespace

std::unique_ptr<Database::Backend> makePostgresBackend(pg_conn *handle)
{
    return std::make_unique<PostgresBackend>(handle);
}
