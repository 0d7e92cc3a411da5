/*
 * Opens the program's connection to SQLite or PostgreSQL through Qt's SQL drivers and hands each
 * statement to a server-specific Backend built on the driver's native handle. Statements pass
 * through guarded, which remakes a lost connection, refuses work in a failed transaction, drains
 * readers before SQLite writes and fails the transaction on error. Lists may be read on extra
 * read-only connections kept in m_listReaders. Readers still holding rows are tracked in
 * m_pendingReaders so that writes and close can drain them first.
 */
#include "database.h"

#include "database_backends.h"
#include "private_files.h"
#include "prompt_hold.h"

#include <QAtomicInt>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMutex>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QUrl>

Q_LOGGING_CATEGORY(lcDatabase, "freight.database")

namespace {
Database *g_shared = nullptr;
// Gives each Qt connection made by open its own name (freight-0, freight-1, ...), even when
// connections are opened on several threads.
QAtomicInt g_connectionCounter;

// A SQLite file opened read-only. One in WAL mode is read through its -shm file, which
// SQLite cannot make on a read-only mount; with no log beside the file either (the program
// closed it), the file holds everything and is read as one that cannot change.
void openSqliteReadOnly(QSqlDatabase &db, const QString &file)
{
    const QFileInfo info(file);
    // Example: a file on a read-only mount, in a directory that is not writable and with neither a
    // -shm nor a -wal file beside it, falls through to the immutable URI. The same file in a
    // writable directory is opened plainly, read-only.
    const bool shmReadable = QFileInfo(info.absolutePath()).isWritable() || QFileInfo::exists(file + QStringLiteral("-shm"));
    if (shmReadable || QFileInfo::exists(file + QStringLiteral("-wal"))) {
        db.setDatabaseName(file);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        return;
    }
    // The immutable form needs a URI: the absolute path is percent-encoded, and QSQLITE_OPEN_URI
    // makes the driver read the query string.
    db.setDatabaseName(QUrl::fromLocalFile(info.absoluteFilePath()).toString(QUrl::FullyEncoded) + QStringLiteral("?immutable=1"));
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI"));
}

// Unwraps the native pointer that QSqlDriver::handle returns in a QVariant. The type name is
// matched by its ending ("sqlite3*", or "conn*" for PGconn*), so a driver of another kind gives
// null instead of a wrong cast.
template <typename Handle> Handle *nativeHandle(const QSqlDatabase &db, QByteArrayView typeName)
{
    const QVariant v = db.driver()->handle();
    if (!v.isValid() || !QByteArrayView(v.typeName()).endsWith(typeName))
        return nullptr;
    return *static_cast<Handle *const *>(v.constData());
}
} // namespace

// Example: {":BillNo": x} becomes {"billno": x}. PostgreSQL's translate lowers the placeholder
// names it finds in the same way, so names match whatever their case on either side.
QHash<QString, QVariant> normalisedParams(const SqlParams &params)
{
    QHash<QString, QVariant> out;
    for (auto it = params.begin(); it != params.end(); ++it) {
        if (it.value().typeId() == QMetaType::QString && it.value().toString().contains(QChar(0)))
            throw DbError(QStringLiteral("文字中含有空字符（NUL），数据库不能保存。"), DbError::Kind::InvalidValue);
        QString key = it.key().toLower();
        if (key.startsWith(u':'))
            key.remove(0, 1);
        out.insert(key, it.value());
    }
    return out;
}

// Outlives the connection, so that another thread may hold on to it: it knows whether the
// connection is still there to be interrupted.
struct Database::Interrupter
{
    QMutex mutex;
    // Empty while no connection is open; the function from interrupter() then does nothing.
    std::function<void()> interrupt;
};

Database::Database(QObject *parent)
    : QObject(parent), m_dialect(SqlDialect::create(SqlDialect::Kind::SQLite)),
      m_interrupter(std::make_shared<Interrupter>())
{
}

Database::~Database()
{
    close();
    if (g_shared == this)
        g_shared = nullptr;
}

Database *Database::shared() { return g_shared; }
void Database::setShared(Database *db) { g_shared = db; }

void Database::open(const ConnectionSettings &s)
{
    close();
    m_settings = s;
    m_dialect = SqlDialect::create(s.kind);
    m_connectionName = QStringLiteral("freight-%1").arg(g_connectionCounter.fetchAndAddRelaxed(1));
    const bool sqlite = s.kind == SqlDialect::Kind::SQLite;
    QSqlDatabase db = QSqlDatabase::addDatabase(sqlite ? "QSQLITE" : "QPSQL", m_connectionName);
    if (sqlite && s.readOnly) {
        openSqliteReadOnly(db, s.file);
    } else if (sqlite) {
        // Made here rather than by SQLite, which would make it as open as the umask allows;
        // its -wal and -shm files take its mode.
        if (!QFileInfo::exists(s.file) && QFileInfo(QFileInfo(s.file).path()).isDir())
            PrivateFiles::createFile(s.file);
        db.setDatabaseName(s.file);
    } else {
        db.setHostName(s.host);
        db.setPort(s.port);
        db.setDatabaseName(s.database);
        db.setUserName(s.user);
        db.setPassword(s.password);
        db.setConnectOptions(s.options);
    }
    if (!db.open()) {
        const QString message = db.lastError().text();
        // The handle is emptied before removeDatabase, because Qt keeps a connection that a
        // QSqlDatabase still refers to. The name is cleared so that a later close does nothing.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connectionName);
        m_connectionName.clear();
        throw DbError(message, DbError::Kind::Connection);
    }
    if (sqlite) {
        m_backend = makeSqliteBackend(nativeHandle<sqlite3>(db, "sqlite3*"), s.lockWaitMs);
        setInterrupter(m_backend->interrupter());
        // WAL is asked for only on a writable file. The check below reads the journal mode
        // actually in force, whatever was asked.
        if (!s.readOnly)
            execute(QStringLiteral("PRAGMA journal_mode=WAL"));
        execute(QStringLiteral("PRAGMA foreign_keys=ON"));
        // Another connection reads beside the writer only in WAL mode (and sees the same
        // database only in a file).
        m_mayReadApart = scalar(QStringLiteral("PRAGMA journal_mode")).toString().compare(u"wal", Qt::CaseInsensitive) == 0;
    } else {
        m_backend = makePostgresBackend(nativeHandle<pg_conn>(db, "conn*"));
        m_mayReadApart = true;
        setInterrupter(m_backend->interrupter());
        m_lockWaitMs = s.lockWaitMs;
        setUpServerSession();
    }
}

void Database::setInterrupter(std::function<void()> interrupt)
{
    QMutexLocker lock(&m_interrupter->mutex);
    m_interrupter->interrupt = std::move(interrupt);
}

std::function<void()> Database::interrupter() const
{
    // The function holds the shared state, not this object, so it stays callable after the
    // Database is gone. Under the mutex it calls the current interrupter, or nothing after close.
    return [state = m_interrupter] {
        QMutexLocker lock(&state->mutex);
        if (state->interrupt)
            state->interrupt();
    };
}

void Database::setUpServerSession()
{
    // Runs on every new or remade PostgreSQL session, since the server forgets session settings
    // together with the connection.
    execute(QStringLiteral("SET client_min_messages TO warning"));
    execute(QStringLiteral("select set_config('lock_timeout', :ms, false)"),
            {{QStringLiteral("ms"), QString::number(m_lockWaitMs)}});
    if (m_settings.readOnly)
        execute(QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY"));
    applyApplicationName();
}

void Database::setApplicationName(const QString &name)
{
    m_settings.applicationName = name;
    if (m_backend && kind() == SqlDialect::Kind::PostgreSQL)
        applyApplicationName();
}

// The server keeps 63 bytes of the name; it is cut there between characters, not inside one.
void Database::applyApplicationName()
{
    if (m_settings.applicationName.isEmpty())
        return;
    QByteArray name = m_settings.applicationName.toUtf8();
    // Example: one ASCII letter followed by 22 three-byte characters makes 67 bytes. Byte 63 is
    // the last byte of the 21st character, a continuation byte (10xxxxxx), so end steps back to
    // 61, that character's lead byte. The kept name is 61 bytes: the letter and 20 characters.
    if (name.size() > 63) {
        int end = 63;
        while (end > 0 && (uchar(name[end]) & 0xC0) == 0x80)
            --end;
        name.truncate(end);
    }
    scalar(QStringLiteral("select set_config('application_name', :name, false)"),
           {{QStringLiteral("name"), QString::fromUtf8(name)}});
}

// A connection the server or the network dropped is made again before the next statement
// outside a transaction; one dropped inside a transaction fails it, and the statement
// after its rollback reconnects.
void Database::reconnectIfLost()
{
    // Inside a transaction the backend is not asked at all, so a lost connection surfaces as the
    // statement's own error.
    if (m_transaction.open || !m_backend->reconnectIfLost())
        return;
    qCWarning(lcDatabase) << "the connection to the database was lost and has been made again";
    // The old interrupter names a server process that no longer exists, and cached table layouts
    // may be stale, so both are renewed before the session settings are sent again.
    setInterrupter(m_backend->interrupter());
    m_tableInfo.clear();
    setUpServerSession();
    emit reconnected();
}

void Database::close()
{
    if (m_connectionName.isEmpty())
        return;
    drainPendingReaders();
    m_listReaders.clear();
    if (m_transaction.open) {
        rollback();
        // Data sets that took part have read their rows again.
        drainPendingReaders();
    }
    // Emptied before the backend is destroyed, so a cancel from another thread never reaches a
    // freed handle.
    setInterrupter({});
    m_backend.reset();
    m_tableInfo.clear();
    {
        // The copy lives in its own block so it is destroyed before removeDatabase, which Qt
        // requires of every handle to the removed connection.
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
    m_connectionName.clear();
}

static void requireOpen(const std::unique_ptr<Database::Backend> &backend)
{
    if (!backend)
        throw DbError(QStringLiteral("The database is not connected."), DbError::Kind::Connection);
}

bool Database::isOpen() const { return m_backend != nullptr; }


// Every statement passes here. A failed statement fails the open transaction: PostgreSQL
// has aborted it already, and SQLite is made to agree so that both behave alike.
template <typename Run> auto Database::guarded(bool write, Run run)
{
    // The order matters: a lost connection is remade before the failed-transaction check, and a
    // write drains readers only after both checks pass.
    requireOpen(m_backend);
    reconnectIfLost();
    refuseInFailedTransaction();
    if (write)
        prepareWrite();
    try {
        // While m_failAtWrite is positive, each write counts it down. The write that brings it to
        // zero throws a DbError, or, when m_interruption is set, runs that once and clears it.
        if (write && m_failAtWrite > 0 && --m_failAtWrite == 0) {
            if (!m_interruption)
                throw DbError(QStringLiteral("Injected failure of a write."));
            std::exchange(m_interruption, {})();
        }
        return run();
    } catch (const DbError &e) {
        failTransaction(e.message());
        throw;
    }
}

void Database::prepareWrite()
{
    requireOpen(m_backend);
    // Drains only readers on this connection (apartToo false). A list read apart holds its
    // statement on another connection and does not keep this connection's implicit transaction
    // open.
    if (m_backend->writesDrainReaders())
        drainPendingReaders(false);
    m_backend->beforeWrite();
}

qint64 Database::execute(const QString &sql, const SqlParams &params)
{
    return guarded(true, [&] { return m_backend->execute(sql, params); });
}

qint64 Database::insertReturningId(const QString &sql, const SqlParams &params, const QString &identityColumn)
{
    return guarded(true, [&] { return m_backend->insertReturningId(sql, params, identityColumn); });
}

namespace {
// A list's rows on a connection of the lists' own, which learns when the list is done with them.
class ApartCursor final : public ResultCursor
{
public:
    ApartCursor(std::unique_ptr<ResultCursor> rows, std::function<void()> done) : m_rows(std::move(rows)), m_done(std::move(done)) {}
    // The rows are released before done runs, so the reader's statement has finished by the time
    // done asks readingPending whether the reader can go.
    ~ApartCursor() override
    {
        m_rows.reset();
        m_done();
    }
    const QVector<ColumnInfo> &columns() const override { return m_rows->columns(); }
    bool fetch(qsizetype maxRows, RowStore &out) override { return m_rows->fetch(maxRows, out); }

private:
    std::unique_ptr<ResultCursor> m_rows;
    std::function<void()> m_done;
};
} // namespace

std::unique_ptr<ResultCursor> Database::openCursor(const QString &sql, const SqlParams &params)
{
    if (Database *reader = listReader()) {
        // An idle SQLite connection still holds a shared lock on the file, which would keep
        // this connection from ever locking it alone: it goes once its lists are read.
        // PostgreSQL's stays for the next list.
        const auto read = [this, reader] {
            if (kind() != SqlDialect::Kind::SQLite || reader->m_backend->readingPending())
                return;
            std::erase_if(m_listReaders, [reader](const std::unique_ptr<Database> &r) { return r.get() == reader; });
        };
        std::unique_ptr<ResultCursor> cursor = std::make_unique<ApartCursor>(reader->openCursor(sql, params), read);
        // Marks the cursor so that registerPendingReader records it as apart, and a write's
        // drainPendingReaders(false) leaves it alone.
        cursor->m_readApart = true;
        return cursor;
    }
    return guarded(false, [&] { return m_backend->openCursor(sql, params); });
}

// Null inside a transaction (the list must see its writes), on a SQLite database not in
// WAL mode (a reader would hold the writer back) and when no further connection can be
// made (the server's limit): the list is then read on this connection.
Database *Database::listReader()
{
    requireOpen(m_backend);
    // A list reader never opens readers of its own.
    if (m_isListReader || m_transaction.open || !m_mayReadApart)
        return nullptr;
    // Reuses the first open reader that is not still reading a statement. Otherwise it opens a new
    // read-only connection with the same settings.
    for (const auto &reader : m_listReaders)
        if (reader->isOpen() && !reader->m_backend->readingPending())
            return reader.get();
    auto reader = std::make_unique<Database>();
    reader->m_isListReader = true;
    ConnectionSettings s = m_settings;
    s.readOnly = true;
    try {
        reader->open(s);
    } catch (const DbError &e) {
        qCWarning(lcDatabase) << "lists are read on the program's connection: no connection of their own:" << e.message();
        return nullptr;
    }
    m_listReaders.push_back(std::move(reader));
    return m_listReaders.back().get();
}

std::unique_ptr<ResultCursor> Database::query(const QString &sql, const SqlParams &params)
{
    return guarded(false, [&] { return m_backend->query(sql, params); });
}

QVariant Database::scalar(const QString &sql, const SqlParams &params)
{
    // A query with no rows or no columns gives an invalid QVariant. Otherwise only the first
    // column of the first row is decoded, by that column's type.
    auto cursor = query(sql, params);
    RowStore rows;
    cursor->fetch(1, rows);
    if (rows.empty() || cursor->columns().isEmpty())
        return {};
    return RowCodec::valueAt(rows[0], 0, cursor->columns().first().type);
}

QVariant SqlRecord::value(const QString &name) const
{
    for (qsizetype i = 0; i < m_names->size(); ++i)
        if (m_names->at(i).compare(name, Qt::CaseInsensitive) == 0)
            return m_values[i];
    return {};
}

QList<SqlRecord> Database::executeReturning(const QString &sql, const SqlParams &params)
{
    return guarded(true, [&] { return rows(sql, params); });
}

QList<SqlRecord> Database::rows(const QString &sql, const SqlParams &params)
{
    return rows(*query(sql, params));
}

QList<SqlRecord> Database::rows(ResultCursor &cursor) const
{
    // Fetches in batches of 4096 until the cursor has no more rows. All records then share one
    // list of column names, spelled as registered.
    RowStore raw;
    while (cursor.fetch(4096, raw)) {
    }
    const auto &cols = cursor.columns();
    auto names = std::make_shared<QStringList>();
    for (const ColumnInfo &c : cols)
        *names << spelled(c.name);
    QList<SqlRecord> out;
    out.reserve(raw.size());
    for (qsizetype r = 0; r < raw.size(); ++r) {
        const QByteArray row = raw[r];
        QVector<QVariant> values(cols.size());
        for (int c = 0; c < cols.size(); ++c)
            values[c] = RowCodec::valueAt(row, c, cols[c].type);
        out.append(SqlRecord(names, std::move(values)));
    }
    return out;
}

QDateTime Database::serverNow()
{
    return RowCodec::convert(scalar(QStringLiteral("select %1 as Sysdatetime").arg(m_dialect->now())),
                             FieldType::DateTime)
        .toDateTime();
}

QDateTime Database::serverDateAdd(const QString &datePart, int number, const QDate &date)
{
    const QString sql = QStringLiteral("select %1 as Sysdatetime")
                            .arg(m_dialect->dateAdd(datePart, QStringLiteral(":n"), QStringLiteral(":d")));
    const QVariant v = scalar(sql, {{"n", number}, {"d", date.toString(Qt::ISODate)}});
    return RowCodec::convert(v, FieldType::DateTime).toDateTime();
}

TableInfo Database::tableInfo(const QString &table)
{
    // Keyed by lower-cased name, and only valid results are cached, so a table that does not exist
    // yet is looked up again on each call.
    const QString key = table.toLower();
    auto it = m_tableInfo.constFind(key);
    if (it != m_tableInfo.constEnd())
        return *it;
    TableInfo info = loadTableInfo(table);
    if (info.isValid())
        m_tableInfo.insert(key, info);
    return info;
}

bool Database::tableExists(const QString &table) { return tableInfo(table).isValid(); }

TableInfo Database::loadTableInfo(const QString &table)
{
    TableInfo info;
    info.name = table;
    if (kind() == SqlDialect::Kind::SQLite) {
        const auto cols = rows(QStringLiteral("select name, pk, type from pragma_table_info(:t) order by cid"),
                               {{"t", table}});
        QList<QPair<int, QString>> keys;
        for (const auto &c : cols) {
            info.columns << c.value("name").toString();
            if (c.value("pk").toInt() > 0)
                keys << qMakePair(c.value("pk").toInt(), c.value("name").toString());
        }
        std::sort(keys.begin(), keys.end());
        for (const auto &k : keys)
            info.keyColumns << k.second;
        // Only a single-column key typed exactly "integer" (case ignored) becomes the identity
        // column, as SQLite's rowid alias requires. A key typed int or bigint does not.
        if (info.keyColumns.size() == 1) {
            const auto typeOf = [&](const QString &n) {
                for (const auto &c : cols)
                    if (c.value("name").toString() == n)
                        return c.value("type").toString().toLower();
                return QString();
            };
            if (typeOf(info.keyColumns.first()) == u"integer")
                info.identityColumn = info.keyColumns.first();
        }
    } else {
        // Columns of the named table in the current schema, in order. attnum > 0 leaves out system
        // columns, attisdropped leaves out dropped ones, and the subquery tells whether the column
        // is in the primary-key index.
        const auto cols = rows(QStringLiteral(
            "select a.attname as name, a.attidentity as ident, "
            "coalesce((select true from pg_index i where i.indrelid = c.oid and i.indisprimary "
            "and a.attnum = any(i.indkey)), false) as pk "
            "from pg_class c join pg_namespace n on n.oid = c.relnamespace "
            "join pg_attribute a on a.attrelid = c.oid "
            "where c.relname = lower(:t) and n.nspname = current_schema() and a.attnum > 0 "
            "and not a.attisdropped order by a.attnum"),
                               {{"t", table}});
        for (const auto &c : cols) {
            const QString name = spelled(c.value("name").toString());
            info.columns << name;
            if (c.value("pk").toBool())
                info.keyColumns << name;
            const QString ident = c.value("ident").toString();
            // 'a' and 'd' mark identity columns generated always or by default. A serial column
            // has neither mark and is not taken as the identity column.
            if (ident == u"a" || ident == u"d")
                info.identityColumn = name;
        }
    }
    return info;
}


QString userMessage(const DbError &error, const Database *db)
{
    switch (error.kind()) {
    case DbError::Kind::UniqueViolation:
        // Uses the message of the registered unique index named by the failed constraint, or a
        // default IndexDef's message when no such index is registered.
        if (const IndexDef *index = db ? db->uniqueIndex(error.constraintName()) : nullptr)
            return index->duplicateMessage();
        return IndexDef{}.duplicateMessage();
    case DbError::Kind::ForeignKeyViolation: return QStringLiteral("该记录已被使用");
    case DbError::Kind::InvalidValue: return error.message();
    case DbError::Kind::Busy: return QStringLiteral("另一个工作站正在保存数据，请稍后再试。");
    case DbError::Kind::Conflict:
    case DbError::Kind::DoneElsewhere: return error.message();
    case DbError::Kind::TransactionFailed:
        qCWarning(lcDatabase) << error.message();
        return QStringLiteral("操作没有完成，所做的修改都已撤销。");
    case DbError::Kind::NotNullViolation: return QStringLiteral("有必须输入的内容没有输入！");
    case DbError::Kind::Connection:
        qCWarning(lcDatabase) << error.message();
        return QStringLiteral("与数据库的连接中断，请检查网络或数据库服务器。");
    default:
        qCWarning(lcDatabase) << error.message();
        return QStringLiteral("数据库操作出错，详细信息已记入程序日志。");
    }
}

void Database::registerTables(const QList<TableDef> &tables)
{
    QStringList names;
    for (const TableDef &t : tables) {
        // Keyed by lower-cased name, so a table registered twice keeps its last definition.
        m_tableDefs[t.name.toLower()] = t;
        names << t.name;
        for (const ColumnDef &c : t.columns)
            names << c.name;
    }
    addNameSpellings(names);
}

const TableDef *Database::tableDef(const QString &table) const
{
    const auto it = m_tableDefs.find(table.toLower());
    return it == m_tableDefs.end() ? nullptr : &it->second;
}

const IndexDef *Database::uniqueIndex(const QString &constraint) const
{
    if (constraint.isEmpty())
        return nullptr;
    for (const auto &[name, table] : m_tableDefs)
        if (const IndexDef *i = table.index(constraint); i && i->unique)
            return i;
    return nullptr;
}

void Database::addNameSpellings(const QStringList &names)
{
    for (const QString &n : names)
        m_spellings.insert(n.toLower(), n);
}

QString Database::spelled(const QString &name) const
{
    // PostgreSQL folds unquoted names to lower case, so a result column such as billcode is given
    // back as the registered BillCode. SQLite keeps names as written.
    if (kind() != SqlDialect::Kind::PostgreSQL)
        return name;
    return m_spellings.value(name, name);
}

void Database::registerPendingReader(const void *owner, const ResultCursor &cursor, Drainer drain)
{
    m_pendingReaders.insert(owner, {std::move(drain), cursor.readApart()});
}

void Database::unregisterPendingReader(const void *owner) { m_pendingReaders.remove(owner); }

void Database::drainPendingReaders(bool apartToo)
{
    for (;;) {
        // The scan restarts from the beginning after each drain, because a drainer may add or
        // remove readers and so invalidate iterators. Each entry is erased before its drainer
        // runs, so it runs once per registration.
        auto it = m_pendingReaders.begin();
        while (it != m_pendingReaders.end() && it->apart && !apartToo)
            ++it;
        if (it == m_pendingReaders.end())
            return;
        Drainer drain = std::move(it->drain);
        m_pendingReaders.erase(it);
        drain();
    }
}
