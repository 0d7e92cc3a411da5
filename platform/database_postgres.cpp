#include "database_backends.h"

#include <libpq-fe.h>

namespace {

enum Oid : unsigned {
    BoolOid = 16, ByteaOid = 17, Int8Oid = 20, Int2Oid = 21, Int4Oid = 23, OidOid = 26,
    Float4Oid = 700, Float8Oid = 701, NumericOid = 1700, DateOid = 1082, TimestampOid = 1114,
    TimestamptzOid = 1184, VarcharOid = 1043, BpcharOid = 1042
};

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
    PgStatement out;
    QString text;
    text.reserve(sql.size());
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = sql[i];
        if (c == u'\'' || c == u'"') {
            qsizetype j = i + 1;
            while (j < n && sql[j] != c)
                ++j;
            text += sql.mid(i, j - i + 1);
            i = j;
        } else if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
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
        case QMetaType::Long: type = Int8Oid; text = QByteArray::number(v.toLongLong()); break;
        case QMetaType::Double:
        case QMetaType::Float: type = Float8Oid; text = QByteArray::number(v.toDouble(), 'g', 17); break;
        case QMetaType::QDateTime: type = TimestampOid; text = v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toUtf8(); break;
        case QMetaType::QDate: type = DateOid; text = v.toDate().toString(Qt::ISODate).toUtf8(); break;
        case QMetaType::QByteArray: type = ByteaOid; format = 1; text = v.toByteArray(); break;
        default: text = v.toString().toUtf8();
        }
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
    default: return FieldType::String;
    }
}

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
    if (!res)
        throw DbError(QString::fromUtf8(PQerrorMessage(conn)).trimmed(), DbError::Kind::Connection);
    const QString state = QString::fromUtf8(PQresultErrorField(res, PG_DIAG_SQLSTATE));
    const char *primary = PQresultErrorField(res, PG_DIAG_MESSAGE_PRIMARY);
    const QString message = primary ? QString::fromUtf8(primary) : QString::fromUtf8(PQresultErrorMessage(res)).trimmed();
    const char *constraint = PQresultErrorField(res, PG_DIAG_CONSTRAINT_NAME);
    DbError::Kind kind = DbError::Kind::Other;
    if (state == u"23505")
        kind = DbError::Kind::UniqueViolation;
    else if (state == u"23503")
        kind = DbError::Kind::ForeignKeyViolation;
    else if (state == u"23502")
        kind = DbError::Kind::NotNullViolation;
    else if (state.startsWith(u"08"))
        kind = DbError::Kind::Connection;
    else if (state == u"55P03") // lock_timeout ran out
        kind = DbError::Kind::Busy;
    throw DbError(message, kind, constraint ? QString::fromUtf8(constraint) : QString(), state);
}

class PgCursor final : public ResultCursor
{
public:
    explicit PgCursor(PGresult *res) : m_res(res)
    {
        const int n = PQnfields(res);
        for (int c = 0; c < n; ++c) {
            ColumnInfo col;
            col.name = QString::fromUtf8(PQfname(res, c));
            const unsigned oid = PQftype(res, c);
            col.type = typeOfOid(oid);
            m_oids.append(oid);
            if (oid == VarcharOid || oid == BpcharOid)
                col.size = qMax(0, PQfmod(res, c) - 4);
            m_columns.append(col);
        }
        m_rows = PQntuples(res);
    }

    const QVector<ColumnInfo> &columns() const override { return m_columns; }

    bool fetch(qsizetype maxRows, std::vector<QByteArray> &out) override
    {
        for (qsizetype i = 0; i < maxRows && m_next < m_rows; ++i, ++m_next)
            out.push_back(readRow(m_next));
        return m_next < m_rows;
    }

private:
    QByteArray readRow(int r) const
    {
        QByteArray row;
        for (int c = 0; c < m_columns.size(); ++c) {
            if (PQgetisnull(m_res.get(), r, c)) {
                RowCodec::appendNull(row);
                continue;
            }
            const char *v = PQgetvalue(m_res.get(), r, c);
            const int len = PQgetlength(m_res.get(), r, c);
            switch (m_columns[c].type) {
            case FieldType::Bool: RowCodec::appendInt(row, v[0] == 't' ? 1 : 0); break;
            case FieldType::Integer: RowCodec::appendInt(row, QByteArray::fromRawData(v, len).toLongLong()); break;
            case FieldType::Float: RowCodec::appendReal(row, QByteArray::fromRawData(v, len).toDouble()); break;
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

    Result m_res;
    QVector<ColumnInfo> m_columns;
    QVector<unsigned> m_oids;
    int m_rows = 0;
    int m_next = 0;
};

class PostgresBackend final : public Database::Backend
{
public:
    explicit PostgresBackend(PGconn *conn) : m_conn(conn)
    {
        if (!conn)
            throw DbError(QStringLiteral("The PostgreSQL driver gave no connection handle."), DbError::Kind::Connection);
    }

    qint64 execute(const QString &sql, const SqlParams &params) override
    {
        PGresult *res = run(sql, params);
        Result guard(res);
        return QByteArray(PQcmdTuples(res)).toLongLong();
    }

    qint64 insertReturningId(const QString &sql, const SqlParams &params, const QString &identity) override
    {
        Result res(run(sql + QStringLiteral(" RETURNING ") + identity, params));
        if (PQntuples(res.get()) < 1)
            return 0;
        return QByteArray(PQgetvalue(res.get(), 0, 0)).toLongLong();
    }

    std::unique_ptr<ResultCursor> query(const QString &sql, const SqlParams &params) override
    {
        return std::make_unique<PgCursor>(run(sql, params));
    }

private:
    PGresult *run(const QString &sql, const SqlParams &params)
    {
        const PgStatement stmt = translate(sql);
        const BoundValues b = bindAll(stmt, normalisedParams(params));
        PGresult *res = PQexecParams(m_conn, stmt.sql.constData(), int(b.values.size()), b.types.constData(),
                                     b.values.constData(), b.lengths.constData(), b.formats.constData(), 0);
        const ExecStatusType status = res ? PQresultStatus(res) : PGRES_FATAL_ERROR;
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK && status != PGRES_EMPTY_QUERY) {
            Result guard(res);
            throwError(m_conn, res);
        }
        return res;
    }

    PGconn *m_conn;
};

} // namespace

std::unique_ptr<Database::Backend> makePostgresBackend(pg_conn *handle)
{
    return std::make_unique<PostgresBackend>(handle);
}
