/*
 * Holds rows of a database statement in memory and keeps the browse state that bound views follow.
 * Opening reads rows either from a fresh cursor or from one given to reopenThrough. A fresh cursor
 * yields a first batch, and the rest is fetched later through a pending-reader callback.
 * bindColumns then matches the result columns to fields, and applyTableDef copies attributes from
 * the update table's description. close clears all row state and returns to Inactive, while
 * requery and followMaster reopen with the current parameters. Parameter names are compared
 * without regard to case, and master/detail links copy master field values into detail parameters
 * when the master moves or resets.
 */
#include "dataset.h"

#include "record_filter.h"

namespace {

// Rows read before opening completes; an unfinished cursor is kept and later drained through
// fetchAll.
constexpr qsizetype FirstBatch = 128;

// The first table named after "from", outside quotes.
QString tableAfterFrom(const QString &sql)
{
    // Words are runs of letters, digits, '_', '.' and '"'; single-quoted text is skipped. Example:
    // select * from "Emp" e where x = 'from y' returns Emp.
    QStringList words;
    QString word;
    QChar quote;
    for (const QChar c : sql) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == u'\'') {
            quote = c;
        } else if (c.isLetterOrNumber() || c == u'_' || c == u'.' || c == u'"') {
            word += c;
            continue;
        }
        if (!word.isEmpty())
            words << word;
        word.clear();
    }
    if (!word.isEmpty())
        words << word;
    for (qsizetype i = 0; i + 1 < words.size(); ++i)
        if (words[i].compare(QLatin1String("from"), Qt::CaseInsensitive) == 0)
            return QString(words[i + 1]).remove(u'"');
    return {};
}

// Names match ignoring case and a leading colon.
void setNamed(SqlParams &params, const QString &name, const QVariant &value)
{
    // Example: ":DEPTID" with an existing "DeptId" overwrites that entry and keeps its spelling;
    // otherwise a new entry "DEPTID" is added.
    QString key = name;
    if (key.startsWith(u':'))
        key.remove(0, 1);
    for (auto it = params.begin(); it != params.end(); ++it) {
        if (it.key().compare(key, Qt::CaseInsensitive) == 0) {
            it.value() = value;
            return;
        }
    }
    params.insert(key, value);
}

} // namespace

void DataSet::usageError(const QString &message) { throw DbError(message, DbError::Kind::Usage); }

DataSet::DataSet(Database *db, QObject *parent) : QObject(parent), m_db(db) {}

DataSet::~DataSet()
{
    releaseCursor();
    leaveTransaction();
}

// ---- statement -------------------------------------------------------------

void DataSet::setSql(const QString &sql)
{
    if (isActive())
        close();
    m_sql = sql;
}

void DataSet::setParam(const QString &name, const QVariant &value) { setNamed(m_params, name, value); }

// The name is compared as given; a leading colon is not removed here.
QVariant DataSet::param(const QString &name) const
{
    for (auto it = m_params.begin(); it != m_params.end(); ++it)
        if (it.key().compare(name, Qt::CaseInsensitive) == 0)
            return it.value();
    return {};
}

void DataSet::setUpdateTable(const QString &table, const QStringList &keyFields)
{
    m_updateTable = table;
    m_updateKeys = keyFields;
}

// An explicit table wins; otherwise the first table after "from" in the SQL.
QString DataSet::updateTable() const { return m_updateTable.isEmpty() ? tableAfterFrom(m_sql) : m_updateTable; }

// ---- open and close --------------------------------------------------------

void DataSet::open() { openWith(nullptr); }

// Returns false and leaves the data set unchanged when read gives no cursor. Otherwise it closes
// and adopts sql and the merged parameters.
bool DataSet::reopenThrough(const QString &sql, const SqlParams &params, const Reader &read)
{
    if (!storesOnServer() || !m_db)
        usageError(QStringLiteral("Only rows of a statement are read elsewhere."));
    // Merged into a copy so a failed read leaves m_params unchanged.
    SqlParams all = m_params;
    for (auto it = params.begin(); it != params.end(); ++it)
        setNamed(all, it.key(), it.value());
    SqlParams run = all;
    auto rows = read(conditioned(sql, run), run);
    if (!rows)
        return false;
    close();
    m_sql = sql;
    m_params = all;
    openWith(std::move(rows));
    return true;
}

// Does nothing when already active. State is set to Browse before the view is rebuilt and signals
// fire, so handlers see it open.
void DataSet::openWith(std::unique_ptr<ResultCursor> given)
{
    if (isActive())
        return;
    if (!storesOnServer()) {
        openEmpty();
        return;
    }
    if (!m_db)
        usageError(QStringLiteral("The data set has no database."));
    given ? takeRows(std::move(given)) : loadRows();
    // Rows read inside a transaction are marked and take part in it.
    if (m_db->inTransaction()) {
        m_readInTransaction = true;
        takePart();
    }
    m_state = State::Browse;
    // A filter given as text but not built yet is built here, after the fields are bound.
    if (m_filter == nullptr && !m_filterText.isEmpty())
        setFilter(m_filterText);
    rebuildView();
    emit stateChanged(m_state);
    if (onStateChange)
        onStateChange(*this);
    if (afterOpen)
        afterOpen(*this);
    scrolled();
}

// The first batch is fetched before bindColumns because a cursor may only know expression column
// types after rows arrive. An unfinished cursor is kept and registered so the database can call
// fetchAll.
void DataSet::loadRows()
{
    m_rowsGiven = false;
    SqlParams params = m_params;
    const QString sql = statement(params);
    auto cursor = m_db->openCursor(sql, params);
    clearRows();
    const bool more = cursor->fetch(FirstBatch, m_rows);
    bindColumns(cursor->columns());
    if (more) {
        m_cursor = std::move(cursor);
        m_db->registerPendingReader(this, *m_cursor, [this] { fetchAll(); });
    }
    m_deleted.resize(size_t(m_rows.size()), false);
}

// Reads every row in batches of 65536 before binding, so nothing stays pending.
void DataSet::takeRows(std::unique_ptr<ResultCursor> given)
{
    clearRows();
    while (given->fetch(1 << 16, m_rows)) {
    }
    bindColumns(given->columns());
    m_deleted.resize(size_t(m_rows.size()), false);
    m_rowsGiven = true;
}

void DataSet::clearRows()
{
    m_rows.clear();
    m_appendedWhileReading.clear();
    m_deleted.clear();
    m_view.clear();
    m_lookupCache.clear();
}

// Data fields are numbered in order and others get -1: Data, Calculated, Data give 0, -1, 1 and a
// column count of 2.
void DataSet::openEmpty()
{
    if (isActive())
        return;
    int column = 0;
    for (auto &f : m_fields)
        f->m_column = f->kind() == Field::Kind::Data ? column++ : -1;
    m_columnCount = column;
    m_rows.clear();
    m_deleted.clear();
    m_view.clear();
    m_state = State::Browse;
    rebuildView();
    emit stateChanged(m_state);
    if (afterOpen)
        afterOpen(*this);
    scrolled();
}

// Does nothing when inactive; the cursor is released before rows are dropped, and views get reset.
void DataSet::close()
{
    if (!isActive())
        return;
    releaseCursor();
    m_rows.clear();
    m_appendedWhileReading.clear();
    m_deleted.clear();
    m_view.clear();
    m_buffer.clear();
    m_changed.clear();
    leaveTransaction();
    m_lookupCache.clear();
    m_pos = -1;
    m_bof = m_eof = true;
    setState(State::Inactive);
    notify([this] { emit reset(); });
}

void DataSet::requery()
{
    checkBrowseMode();
    close();
    open();
}

// Runs m_sql directly; rows and state are untouched.
qint64 DataSet::execute()
{
    if (!m_db)
        usageError(QStringLiteral("The data set has no database."));
    return m_db->execute(m_sql, m_params);
}

// Rebuilds m_fields with result columns first, in column order, then the unmatched declared
// fields. Example: fields [Total (calculated), Name] and columns [id, name] give [id (new), Name,
// Total].
void DataSet::bindColumns(const QVector<ColumnInfo> &columns)
{
    std::vector<std::unique_ptr<Field>> ordered;
    for (auto &f : m_fields)
        if (f->kind() == Field::Kind::Data)
            f->m_column = -1;
    // A server that folds names to lower case: the update table's own spelling first, as
    // another table may spell the same name otherwise (DeptId, DeptID).
    const TableDef *table = tableDef();
    for (int c = 0; c < columns.size(); ++c) {
        const ColumnDef *defined = table ? table->column(columns[c].name) : nullptr;
        const QString name = defined ? defined->name : m_db->spelled(columns[c].name);
        auto it = std::find_if(m_fields.begin(), m_fields.end(), [&](const auto &f) {
            // Only unbound fields match, so one field cannot take two columns of the same name.
            return f && f->kind() == Field::Kind::Data && f->m_column < 0 && f->name().compare(name, Qt::CaseInsensitive) == 0;
        });
        std::unique_ptr<Field> field;
        if (it != m_fields.end()) {
            field = std::move(*it);
            m_fields.erase(it);
            // A type the program set on the field is kept.
            if (field->m_type == FieldType::Unknown)
                field->m_type = columns[c].type;
        } else {
            field = std::make_unique<Field>(this, name, columns[c].type);
            field->size = columns[c].size;
        }
        field->m_column = c;
        ordered.push_back(std::move(field));
    }
    for (auto &f : m_fields)
        ordered.push_back(std::move(f));
    m_fields = std::move(ordered);
    m_fieldIndex.clear();
    for (int i = 0; i < int(m_fields.size()); ++i) {
        m_fields[size_t(i)]->m_index = i;
        m_fieldIndex.insert(m_fields[size_t(i)]->name().toLower(), i);
    }
    m_columnCount = int(columns.size());
    m_columnNames.clear();
    for (const ColumnInfo &c : columns)
        m_columnNames << c.name;
    applyTableDef();
    applyShownThrough();
}

const TableDef *DataSet::tableDef() const
{
    return m_db && storesOnServer() ? m_db->tableDef(updateTable()) : nullptr;
}

// Labels, sizes, formats, rules and coded texts come from the table's description unless
// the program set them on the field itself.
void DataSet::applyTableDef()
{
    const TableDef *table = tableDef();
    if (!table)
        return;
    for (auto &f : m_fields) {
        const ColumnDef *c = f->kind() == Field::Kind::Data ? table->column(f->name()) : nullptr;
        f->m_definition = c;
        if (!c)
            continue;
        // Only a label still equal to the field name, i.e. not set by the program, is replaced.
        if (f->displayLabel() == f->name() && !c->label.isEmpty())
            f->setDisplayLabel(c->label);
        if (c->type == ColumnType::Text)
            f->size = c->size;
        if (f->displayFormat.isEmpty())
            f->displayFormat = c->format;
        if (f->displayWidth == 0)
            f->displayWidth = c->displayWidth;
        // The description can only turn these flags on, never off.
        f->required = f->required || c->required;
        f->money = f->money || c->money;
        f->readOnly = f->readOnly || c->readOnly;
        // Coded columns get text conversion unless the program set onGetText; the lambdas capture
        // the ColumnDef pointer.
        if (!c->codes.isEmpty() && !f->onGetText) {
            f->onGetText = [c](const Field &, const QVariant &v) { return c->textOfCode(v); };
            f->onSetText = [c](const Field &, const QString &text) { return c->codeOfText(text); };
        }
    }
}

void DataSet::disableControls() { ++m_disableCount; }

// Calls nest: two disables need two enables, and an enable at zero is ignored. On the last one, a
// reset held back meanwhile is emitted with the state and position.
void DataSet::enableControls()
{
    if (m_disableCount == 0 || --m_disableCount > 0)
        return;
    if (m_resetPending) {
        m_resetPending = false;
        emit reset();
        emit stateChanged(m_state);
        emit currentChanged(m_pos);
    }
}

// ---- master and detail -----------------------------------------------------

void DataSet::setMaster(DataSet *master, const QList<QPair<QString, QString>> &paramToMasterField)
{
    // Old connections and membership are dropped first, so a data set follows at most one master.
    for (const auto &c : m_masterConnections)
        disconnect(c);
    m_masterConnections.clear();
    if (m_master)
        m_master->m_details.removeAll(this);
    m_master = master;
    if (master)
        master->m_details << this;
    m_masterLinks = paramToMasterField;
    if (!master)
        return;
    m_masterConnections << connect(master, &DataSet::currentChanged, this, [this] { followMaster(); });
    m_masterConnections << connect(master, &DataSet::reset, this, [this] { followMaster(); });
    followMaster();
}

void DataSet::followMaster()
{
    if (!m_master)
        return;
    // A master being edited counts as having a row even with no position; without a row, linked
    // parameters become null.
    const bool hasRow = m_master->isActive() && (m_master->position() >= 0 || m_master->isEditing());
    for (const auto &link : m_masterLinks)
        setParam(link.first, hasRow ? m_master->value(link.second) : QVariant());
    // An open detail drops its edit and reopens with the new parameters; a closed one only keeps
    // them.
    if (isActive()) {
        if (isEditing())
            cancel();
        close();
        open();
    }
}

// ---- in-memory table -------------------------------------------------------

void MemTable::emptyTable()
{
    // Does nothing when inactive; close drops every row and open starts again with the same
    // fields.
    if (!isActive())
        return;
    close();
    open();
}
