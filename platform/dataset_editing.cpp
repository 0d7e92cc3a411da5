/*
 * The editing half of DataSet. edit, append and insert open a pending row in m_buffer, with
 * m_changed flags per field. post runs the handlers and rules, writes the row through writeInsert
 * or writeUpdate, then copies the buffer into the row store. cancel drops the buffer, or drops the
 * new row. remove deletes the current row on the server at once. Writes match the row by its key
 * plus the values as read, so a row changed elsewhere matches nothing and the write throws a
 * conflict. Each server write is recorded with rememberWrite, so that a rollback can undo it on
 * screen.
 */
#include "dataset.h"

#include "money.h"
#include "prompt_service.h"

namespace {
// A stored row's bytes as a value of its own: the store may move or reuse the original.
QByteArray ownedCopy(const QByteArray &stored) { return QByteArray(stored.constData(), stored.size()); }
} // namespace

// ---- editing ---------------------------------------------------------------

void DataSet::setState(State s)
{
    // Setting the current state again emits nothing and does not call onStateChange.
    if (m_state == s)
        return;
    m_state = s;
    notify([this] { emit stateChanged(m_state); });
    if (onStateChange)
        onStateChange(*this);
}

void DataSet::edit()
{
    checkActive();
    // While editing or inserting, the pending buffer is kept as it is.
    if (isEditing())
        return;
    if (m_readOnly)
        usageError(QStringLiteral("Cannot modify a read-only dataset."));
    // With no row to edit, edit becomes append, so the insert handlers run instead of beforeEdit.
    if (isEmpty()) {
        append();
        return;
    }
    try {
        if (beforeEdit)
            beforeEdit(*this);
    } catch (const AbortSignal &) {
        return;
    }
    // Data fields start from the stored row's values, and calculated and lookup fields from null.
    // All m_changed flags start false, so writeUpdate sets only fields changed after this point.
    const qsizetype row = currentStoreRow();
    m_buffer.resize(fieldCount());
    m_changed.fill(false, fieldCount());
    for (const auto &f : m_fields)
        m_buffer[f->index()] = f->kind() == Field::Kind::Data ? rowValue(row, *f) : QVariant();
    setState(State::Edit);
}

void DataSet::append()
{
    if (!mayInsert())
        return;
    // Last without reading the rest of a long list: rows read later go before it.
    if (m_cursor)
        m_appendedWhileReading.insert(qsizetype(m_rows.size()));
    // The new row goes after the rows read so far.
    beginNewRow(rowCount());
}

void DataSet::insert()
{
    // The new row goes before the current one. On an empty view m_pos is -1, so qMax places it at
    // 0.
    if (mayInsert())
        beginNewRow(qMax<qsizetype>(m_pos, 0));
}

// Posts a pending edit and asks the before-insert handler; false when it declined.
bool DataSet::mayInsert()
{
    checkBrowseMode();
    if (m_readOnly)
        usageError(QStringLiteral("Cannot modify a read-only dataset."));
    try {
        if (beforeInsert)
            beforeInsert(*this);
    } catch (const AbortSignal &) {
        return false;
    }
    return true;
}

void DataSet::beginNewRow(qsizetype position)
{
    // The new store index is the store's size before the push. cancel and remove only mark rows in
    // m_deleted, so store indices stay stable.
    const qsizetype row = qsizetype(m_rows.size());
    // The stored row holds nulls in every column until post writes the buffer into it.
    m_rows.push_back(RowCodec::encode(QVector<QVariant>(m_columnCount)));
    m_deleted.push_back(false);
    m_view.insert(m_view.begin() + position, row);
    m_pos = position;
    m_bof = m_eof = false;
    m_buffer = QVector<QVariant>(fieldCount());
    m_changed.fill(false, fieldCount());
    // The state is assigned directly so that views get rowInserted before stateChanged;
    // onStateChange and then afterInsert follow.
    m_state = State::Insert;
    notify([&] { emit rowInserted(position); });
    notify([this] { emit stateChanged(m_state); });
    if (onStateChange)
        onStateChange(*this);
    if (afterInsert)
        afterInsert(*this);
    scrolled();
}

bool DataSet::post()
{
    checkActive();
    // With nothing pending, post succeeds without calling any handler.
    if (!isEditing())
        return true;
    try {
        if (beforePost)
            beforePost(*this);
    } catch (const AbortSignal &) {
        return false;
    }
    // The table's rules are asked first, and rowRefusal only when they pass. A refusal shows its
    // text and leaves the edit pending.
    std::optional<QString> refusal = ruleRefusal();
    if (!refusal && rowRefusal)
        refusal = rowRefusal(*this);
    if (refusal) {
        PromptService::instance().information(nullptr, *refusal);
        return false;
    }
    try {
        if (beforeWrite)
            beforeWrite(*this);
    } catch (const AbortSignal &) {
        return false;
    }
    // Rounding comes after beforeWrite, so values set by the handlers are rounded too.
    roundMoney();
    // Retry runs the write again. Abort returns false with the edit still pending. Fail, or having
    // no handler, rethrows the DbError. Without server storage the loop ends at once.
    for (;;) {
        try {
            if (storesOnServer())
                writeRow();
            break;
        } catch (const DbError &e) {
            const PostErrorAction action = onPostError ? onPostError(*this, e) : PostErrorAction::Fail;
            if (action == PostErrorAction::Retry)
                continue;
            if (action == PostErrorAction::Abort)
                return false;
            throw;
        }
    }
    // Only data fields with a statement column are copied; every other column of the stored row
    // becomes null.
    QVector<QVariant> stored(m_columnCount);
    for (const auto &f : m_fields)
        if (f->kind() == Field::Kind::Data && f->m_column >= 0)
            stored[f->m_column] = m_buffer[f->index()];
    // The undo step copies the row's bytes before m_rows.set overwrites them, so a rollback can
    // restore the row as read.
    const qsizetype row = currentStoreRow();
    if (storesOnServer())
        rememberWrite({m_state == State::Insert ? UndoStep::Kind::Inserted : UndoStep::Kind::Updated, row,
                       ownedCopy(m_rows[row]), m_pos});
    m_rows.set(row, RowCodec::encode(stored));
    m_buffer.clear();
    m_changed.clear();
    setState(State::Browse);
    notify([this] { emit rowChanged(m_pos); });
    if (afterPost)
        afterPost(*this);
    return true;
}

// Whatever editors or calculations held, the books keep cents. Values not changed since
// they were read stay as read: the update matches the row by them.
void DataSet::roundMoney()
{
    // Only money data fields that were changed and are not null are rounded.
    for (const auto &f : m_fields) {
        QVariant &v = m_buffer[f->index()];
        if (f->money && f->kind() == Field::Kind::Data && m_changed[f->index()] && !v.isNull())
            v = Money::round(v.toDouble());
    }
}

void DataSet::cancel()
{
    if (!isEditing())
        return;
    // A cancelled insert leaves its store row marked deleted and out of the view. Example: 3 rows
    // plus a new row at position 3; after cancel rowCount is 3 and m_pos is min(3, 2) = 2.
    const bool inserting = m_state == State::Insert;
    const qsizetype position = m_pos;
    if (inserting) {
        m_deleted[size_t(currentStoreRow())] = true;
        m_view.erase(m_view.begin() + position);
        m_pos = qMin(position, rowCount() - 1);
    }
    m_buffer.clear();
    m_changed.clear();
    setState(State::Browse);
    if (inserting)
        notify([&] { emit rowRemoved(position); });
    else
        notify([this] { emit rowChanged(m_pos); });
    if (afterCancel)
        afterCancel(*this);
    if (inserting)
        scrolled();
}

bool DataSet::remove()
{
    checkActive();
    // A pending insert never reached the server, so removing it is a plain cancel and counts as
    // done.
    if (m_state == State::Insert) {
        cancel();
        return true;
    }
    // A pending edit is discarded, not posted, before the delete.
    cancel();
    if (isEmpty())
        usageError(QStringLiteral("Cannot perform this operation on an empty dataset."));
    if (m_readOnly)
        usageError(QStringLiteral("Cannot modify a read-only dataset."));
    try {
        if (beforeDelete)
            beforeDelete(*this);
    } catch (const AbortSignal &) {
        return false;
    }
    const qsizetype row = currentStoreRow();
    const qsizetype position = m_pos;
    // The server delete runs first. If it throws, for example a conflict when no row matched, the
    // row stays in the view and nothing is remembered.
    if (storesOnServer()) {
        writeDelete(row);
        rememberWrite({UndoStep::Kind::Deleted, row, {}, position});
    }
    m_deleted[size_t(row)] = true;
    m_view.erase(m_view.begin() + position);
    // m_pos is clamped before fetching and again after, because fetching can lengthen the view.
    // Example: 5 rows read, deleting position 4 leaves 4 rows and m_pos 3; if one more row is
    // fetched, m_pos becomes 4, the row that followed.
    m_pos = qMin(position, rowCount() - 1);
    notify([&] { emit rowRemoved(position); });
    // The row after the deleted one may still be on the server.
    ensureFetched(position + 1);
    m_pos = qMin(position, rowCount() - 1);
    // eof is set only when no row is left in the view.
    m_eof = m_view.empty();
    if (afterDelete)
        afterDelete(*this);
    scrolled();
    return true;
}

TableInfo DataSet::resolvedTable()
{
    // Without an update table or a database (as for MemTable), or when the table is unknown,
    // writing is a usage error.
    const QString table = updateTable();
    if (table.isEmpty() || !m_db)
        usageError(QStringLiteral("The data set has no table to write to."));
    const TableInfo info = m_db->tableInfo(table);
    if (!info.isValid())
        usageError(QStringLiteral("Table '%1' does not exist.").arg(table));
    return info;
}

QStringList DataSet::keyColumns(const TableInfo &table) const
{
    // Keys given to setUpdateTable take precedence over the table's own key.
    const QStringList keys = m_updateKeys.isEmpty() ? table.keyColumns : m_updateKeys;
    if (keys.isEmpty())
        usageError(QStringLiteral("Table '%1' has no key; its rows cannot be written.").arg(table.name));
    return keys;
}

static QString tableColumn(const TableInfo &t, const QString &field)
{
    // The match ignores case and returns the table's spelling. Callers skip fields for which it
    // returns an empty text.
    for (const QString &c : t.columns)
        if (c.compare(field, Qt::CaseInsensitive) == 0)
            return c;
    return {};
}

// With a post-error handler a failed write is an expected outcome (a code that another
// workstation took meanwhile): inside a transaction it is undone on its own, so that the
// handler may try again without failing the transaction.
void DataSet::writeRow()
{
    // The state chooses the statement: Insert writes a new row, Edit updates the current one.
    const auto write = [this] { m_state == State::Insert ? writeInsert() : writeUpdate(); };
    if (onPostError)
        m_db->attempt(write);
    else
        write();
}

void DataSet::writeInsert()
{
    const TableInfo t = resolvedTable();
    QStringList columns, values;
    SqlParams params;
    bool identityGiven = false;
    // Only data fields that have a table column and a non-null value are inserted, so the column
    // defaults fill the rest. Parameters are named p0, p1, … by position.
    for (const auto &f : m_fields) {
        if (f->kind() != Field::Kind::Data)
            continue;
        const QString column = tableColumn(t, f->name());
        const QVariant v = m_buffer[f->index()];
        if (column.isEmpty() || v.isNull())
            continue;
        // When the buffer already holds the identity value, no generated id is asked for.
        identityGiven |= column.compare(t.identityColumn, Qt::CaseInsensitive) == 0;
        const QString p = QStringLiteral("p%1").arg(columns.size());
        columns << column;
        values << u':' + p;
        params.insert(p, v);
    }
    const QString sql = columns.isEmpty()
                            ? QStringLiteral("insert into %1 default values").arg(t.name)
                            : QStringLiteral("insert into %1 (%2) values (%3)").arg(t.name, columns.join(u','), values.join(u','));
    if (t.identityColumn.isEmpty() || identityGiven) {
        m_db->execute(sql, params);
        return;
    }
    // The generated id is written back into the buffer, converted to the field's type, so the
    // stored row carries it.
    const qint64 id = m_db->insertReturningId(sql, params, t.identityColumn);
    if (Field *f = findField(t.identityColumn))
        m_buffer[f->index()] = RowCodec::convert(id, f->type());
}

void DataSet::writeUpdate()
{
    const TableInfo t = resolvedTable();
    QStringList sets;
    SqlParams params;
    QList<const Field *> changed;
    for (const auto &f : m_fields) {
        // Only fields changed since edit are set. With none, no statement runs and post still
        // stores the buffer.
        if (f->kind() != Field::Kind::Data || !m_changed[f->index()])
            continue;
        const QString column = tableColumn(t, f->name());
        if (column.isEmpty())
            continue;
        const QString p = QStringLiteral("p%1").arg(sets.size());
        sets << column + QStringLiteral("=:") + p;
        params.insert(p, m_buffer[f->index()]);
        changed << f.get();
    }
    if (sets.isEmpty())
        return;
    // No row updated means the row's key or changed values differ on the server; the conflict goes
    // to post's onPostError.
    const QString where = rowCondition(t, currentStoreRow(), changed, params);
    const QString sql = QStringLiteral("update %1 set %2 where %3").arg(t.name, sets.join(u','), where);
    if (m_db->execute(sql, params) == 0)
        throw DbError::conflict();
}

void DataSet::writeDelete(qsizetype row)
{
    const TableInfo t = resolvedTable();
    // A delete matches every data field as read, so any change made elsewhere keeps the row from
    // being deleted.
    QList<const Field *> all;
    for (const auto &f : m_fields)
        if (f->kind() == Field::Kind::Data)
            all << f.get();
    SqlParams params;
    const QString where = rowCondition(t, row, all, params);
    if (m_db->execute(QStringLiteral("delete from %1 where %2").arg(t.name, where), params) == 0)
        throw DbError::conflict();
}

// The column holds the value as read. Null matches null only; floats match within a
// trillionth of their size, so a value that came from the server as text still matches;
// date-times match to the second, the precision they are written with, whatever form
// the text of a date-time has on SQLite.
static QString matchesAsRead(const SqlDialect &dialect, const QString &column, const QVariant &value, FieldType type,
                             SqlParams &params)
{
    if (value.isNull())
        return column + QStringLiteral(" is null");
    // Names follow the parameter count, so they never clash with the p names. Example: after p0
    // and p1, the first name is w2; a float adds w2t as well, so the next name is w4.
    const QString p = QStringLiteral("w%1").arg(params.size());
    params.insert(p, value);
    switch (type) {
    case FieldType::Float:
        // Example: a value of 100.0 matches within 1e-10.
        params.insert(p + u't', qAbs(value.toDouble()) * 1e-12);
        return QStringLiteral("abs(%1 - :%2) <= :%2t").arg(column, p);
    case FieldType::DateTime: return dialect.sameSecond(column, u':' + p);
    default: return QStringLiteral("%1 = :%2").arg(column, p);
    }
}

// The row as this data set read it: its key, and the given fields' values as read, so
// that a row that another workstation changed or deleted meanwhile matches nothing and
// is never overwritten.
QString DataSet::rowCondition(const TableInfo &table, qsizetype row, const QList<const Field *> &asRead,
                              SqlParams &params) const
{
    const QStringList keys = keyColumns(table);
    QList<QPair<QString, const Field *>> columns;
    for (const QString &key : keys)
        columns << qMakePair(key, fieldByName(key));
    for (const Field *f : asRead) {
        const QString column = tableColumn(table, f->name());
        // Key columns are matched once, even when they were also changed.
        if (!column.isEmpty() && !keys.contains(column, Qt::CaseInsensitive))
            columns << qMakePair(column, f);
    }
    QStringList where;
    for (const auto &[column, f] : columns) {
        // A field with no statement column is matched as null.
        const QVariant read = f->m_column < 0 ? QVariant() : RowCodec::valueAt(m_rows[row], f->m_column, f->type());
        where << matchesAsRead(m_db->dialect(), column, read, f->type(), params);
    }
    return where.join(QStringLiteral(" and "));
}
