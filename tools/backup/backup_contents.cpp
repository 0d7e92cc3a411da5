#include "backup_contents.h"

#include "schema.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <sqlite3.h>

namespace {

// Table and column names as both databases compare them: ignoring letter case.
using Columns = QHash<QString, QSet<QString>>;

const Columns &programColumns()
{
    // Built on the first call and reused. A name listed twice in allTables merges its columns into
    // one set.
    static const Columns columns = [] {
        Columns out;
        for (const TableDef &table : allTables()) {
            QSet<QString> &names = out[table.name.toLower()];
            for (const ColumnDef &column : table.columns)
                names.insert(column.name.toLower());
        }
        return out;
    }();
    return columns;
}

// Tables the program has had from its first version; without them a copy is no database of its.
const QStringList CoreTables = {QStringLiteral("sys_edition"), QStringLiteral("sys_operators")};

// Only names present in the copy are checked, so a copy lacking a newer column passes. The first
// unknown table or column is reported.
QString tableProblem(const QString &table, const QStringList &columns)
{
    const auto ours = programColumns().constFind(table.toLower());
    if (ours == programColumns().constEnd())
        return QStringLiteral("其中的表“%1”不是本系统的表").arg(table);
    for (const QString &column : columns)
        if (!ours->contains(column.toLower()))
            return QStringLiteral("表“%1”中的列“%2”不是本系统的列").arg(table, column);
    return {};
}

// Expects lower-case names in tables, as both callers insert them.
QString missingCoreTable(const QSet<QString> &tables)
{
    for (const QString &table : CoreTables)
        if (!tables.contains(table))
            return QStringLiteral("其中没有表“%1”").arg(table);
    return {};
}

// The parameter is bound as ?1 unless it is null, as the default {} is. SQLITE_TRANSIENT makes
// SQLite copy the bytes before bound goes away. Returns the first column of each row.
QStringList sqliteTexts(sqlite3 *db, const char *sql, const QString &parameter = {})
{
    QStringList out;
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK) {
        const QByteArray bound = parameter.toUtf8();
        if (!parameter.isNull())
            sqlite3_bind_text(stmt, 1, bound.constData(), int(bound.size()), SQLITE_TRANSIENT);
        while (sqlite3_step(stmt) == SQLITE_ROW)
            out << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
    }
    sqlite3_finalize(stmt);
    return out;
}

// Kinds of archive entries the program's databases produce, longer names first: an entry's
// kind is read from the start of the rest of its line.
const QStringList ArchiveKinds = {QStringLiteral("SEQUENCE OWNED BY"), QStringLiteral("SEQUENCE SET"),
                                  QStringLiteral("TABLE DATA"),        QStringLiteral("FK CONSTRAINT"),
                                  QStringLiteral("CONSTRAINT"),        QStringLiteral("SEQUENCE"),
                                  QStringLiteral("DEFAULT"),           QStringLiteral("INDEX"),
                                  QStringLiteral("COMMENT"),           QStringLiteral("TABLE"),
                                  QStringLiteral("SCHEMA"),            QStringLiteral("ACL")};

struct ArchiveEntry
{
    QString kind;
    QString name; // between the schema and the owner
};

// "214; 1259 16385 TABLE public sys_edition owner"
std::optional<ArchiveEntry> parseEntry(const QString &line)
{
    // For "214; 1259 16385 TABLE public sys_edition owner" the match covers the first 16
    // characters, so rest starts at "TABLE".
    static const QRegularExpression head(QStringLiteral("^\\d+; \\d+ \\d+ "));
    const QRegularExpressionMatch m = head.match(line);
    if (!m.hasMatch())
        return std::nullopt;
    const QString rest = line.mid(m.capturedLength());
    // Longer kinds come first because "TABLE DATA public t owner" also starts with "TABLE ";
    // checking "TABLE" first would read the name as "DATA public t".
    for (const QString &kind : ArchiveKinds) {
        if (!rest.startsWith(kind + u' '))
            continue;
        // For "TABLE public sys_edition owner" the words are public, sys_edition, owner. Dropping
        // the first and last leaves "sys_edition". For "COMMENT public TABLE sys_edition owner"
        // the middle words join back into "TABLE sys_edition".
        QStringList words = rest.mid(kind.size() + 1).split(u' ');
        // Fewer than three words leaves no schema, name and owner, so the line is no entry.
        if (words.size() < 3)
            return std::nullopt;
        words.removeFirst(); // schema
        words.removeLast();  // owner
        return ArchiveEntry{kind, words.join(u' ')};
    }
    return std::nullopt;
}

QString unquoted(QString name)
{
    // Strips the outer quotes and halves doubled inner ones: "a""b" becomes a"b. An unquoted name
    // is returned as it is.
    if (name.size() >= 2 && name.startsWith(u'"') && name.endsWith(u'"'))
        name = name.mid(1, name.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
    return name;
}

} // namespace

namespace BackupContents {

QString sqliteProblem(sqlite3 *db)
{
    // Any object other than a table or index, such as a view or trigger, fails before the tables
    // are looked at.
    const QStringList other =
        sqliteTexts(db, "select type || ' ' || name from sqlite_master where type not in ('table', 'index')");
    if (!other.isEmpty())
        return QStringLiteral("其中有本系统不用的对象：%1").arg(other.first());
    QSet<QString> tables;
    const QStringList tableNames =
        sqliteTexts(db, "select name from sqlite_master where type = 'table' and name not like 'sqlite\\_%' escape '\\'");
    for (const QString &table : tableNames) {
        const QString problem = tableProblem(table, sqliteTexts(db, "select name from pragma_table_info(?1)", table));
        if (!problem.isEmpty())
            return problem;
        tables.insert(table.toLower());
    }
    return missingCoreTable(tables);
}

QString postgresListProblem(const QByteArray &list, QByteArray *definitionEntries)
{
    QSet<QString> tables;
    bool marked = false;
    // Cleared first so that it holds only this list's lines.
    definitionEntries->clear();
    for (const QByteArray &raw : list.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        // pg_restore writes its header and remarks as lines starting with ";".
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        const std::optional<ArchiveEntry> entry = parseEntry(line);
        // Every remaining line must parse as an entry; anything else rejects the whole list.
        if (!entry)
            return QStringLiteral("其中有本系统不用的对象：%1").arg(line);
        // TABLE DATA entries are only checked by name. Only TABLE entries and the mark comment go
        // into definitionEntries, as raw lines with their newline, for the second pass. Entries of
        // the other kinds pass with no check of their name.
        if (entry->kind == u"TABLE" || entry->kind == u"TABLE DATA") {
            if (!programColumns().contains(unquoted(entry->name).toLower()))
                return QStringLiteral("其中的表“%1”不是本系统的表").arg(entry->name);
            if (entry->kind == u"TABLE") {
                tables.insert(unquoted(entry->name).toLower());
                *definitionEntries += raw + '\n';
            }
        } else if (entry->name == u"public" || entry->name == u"SCHEMA public") {
            // The public schema, where an administrator changed its owner, comment or rights.
        } else if (entry->kind == u"SCHEMA") {
            return QStringLiteral("其中有本系统不用的对象：%1").arg(line);
        } else if (entry->kind == u"COMMENT") {
            // The only comment accepted is the one on table sys_edition, and it sets marked.
            if (entry->name != u"TABLE sys_edition")
                return QStringLiteral("其中有本系统不用的注释：%1").arg(entry->name);
            marked = true;
            *definitionEntries += raw + '\n';
        }
    }
    // Without that comment the archive fails even when all its tables are the program's.
    if (!marked)
        return QStringLiteral("其中没有本系统数据库的标记");
    return missingCoreTable(tables);
}

QString postgresDefinitionsProblem(const QByteArray &definitions)
{
    const QString text = QString::fromUtf8(definitions);
    // Built once around Schema::PostgresMark. Each line is anchored on its own, and an optional
    // schema prefix is allowed before sys_edition.
    static const QRegularExpression mark(QStringLiteral("^COMMENT ON TABLE (\\S+\\.)?sys_edition IS '%1';$")
                                             .arg(QLatin1String(Schema::PostgresMark)),
                                         QRegularExpression::MultilineOption);
    if (!mark.match(text).hasMatch())
        return QStringLiteral("其中没有本系统数据库的标记");
    // pg_dump writes a table as "CREATE TABLE schema.name (", a column a line, and ");".
    static const QRegularExpression table(
        QStringLiteral("^CREATE TABLE (?:\\S+\\.)?(\\S+) \\(\\n(.*?)^\\);$"),
        QRegularExpression::MultilineOption | QRegularExpression::DotMatchesEverythingOption);
    // A column line starts with four spaces, then a quoted name with doubled quotes or a word.
    // Table constraints also start that way and are dropped by name.
    static const QRegularExpression column(QStringLiteral("^    (\"(?:[^\"]|\"\")+\"|\\S+)"),
                                           QRegularExpression::MultilineOption);
    for (auto t = table.globalMatch(text); t.hasNext();) {
        const QRegularExpressionMatch m = t.next();
        QStringList columns;
        for (auto c = column.globalMatch(m.captured(2)); c.hasNext();) {
            const QString name = c.next().captured(1);
            if (name != u"CONSTRAINT")
                columns << unquoted(name);
        }
        const QString problem = tableProblem(unquoted(m.captured(1)), columns);
        if (!problem.isEmpty())
            return problem;
    }
    // Required tables are not checked here; the list pass has already run missingCoreTable on the
    // same tables.
    return {};
}

} // namespace BackupContents
