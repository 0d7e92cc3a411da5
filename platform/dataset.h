#pragma once

#include "database.h"
#include "field.h"
#include "sql_condition.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class RecordFilter;

// Thrown by a handler to stop the operation silently: the row stays as it is and no
// message is shown (before post, before delete, before insert, before edit).
struct AbortSignal
{
};

struct LocateOptions
{
    bool caseInsensitive = false;
    bool partialKey = false;
};

// Rows of a query (or, as MemTable, of the program itself) with a current row, editing
// and events. Rows are read from the server in batches as they are needed.
class DataSet : public QObject
{
    Q_OBJECT
public:
    enum class State { Inactive, Browse, Edit, Insert };
    enum class PostErrorAction { Fail, Retry, Abort };
    using Bookmark = qint64;

    explicit DataSet(Database *db = Database::shared(), QObject *parent = nullptr);
    ~DataSet() override;

    Database *database() const { return m_db; }
    static void abort() { throw AbortSignal{}; }

    // Statement and parameters.
    void setSql(const QString &sql);
    const QString &sql() const { return m_sql; }
    void setParam(const QString &name, const QVariant &value);
    QVariant param(const QString &name) const;
    const SqlParams &params() const { return m_params; }
    // Table and key that posts write to. Without a call they are taken from the
    // statement's first "from" and the table's primary key.
    void setUpdateTable(const QString &table, const QStringList &keyFields = {});
    QString updateTable() const;
    // The description of the table that posts write to; null when it has none.
    const TableDef *tableDef() const;
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    bool isReadOnly() const { return m_readOnly; }

    void open();
    // Reads rows somewhere else than on the data set's connection (a connection of its own in
    // a worker thread); null when the reading was cancelled.
    using Reader = std::function<std::unique_ptr<ResultCursor>(const QString &sql, const SqlParams &params)>;
    // Opens on the rows of `sql` (parameters added to the data set's) under the search
    // condition, as `read` reads them whole: sorting and sums then stay on the client. False,
    // with the data set as it was, when `read` gives no rows.
    bool reopenThrough(const QString &sql, const SqlParams &params, const Reader &read);
    void close();
    bool isActive() const { return m_state != State::Inactive; }
    void setActive(bool active) { active ? open() : close(); }
    // Posts a pending edit and runs the statement again; the current row is lost.
    void requery();
    // Runs the statement as a command that returns no rows.
    qint64 execute();

    State state() const { return m_state; }
    bool isEditing() const { return m_state == State::Edit || m_state == State::Insert; }

    // Navigation over the rows as filtered and sorted.
    void first();
    void last();
    void next();
    void prior();
    void moveBy(qsizetype distance);
    bool bof() const { return m_bof; }
    bool eof() const { return m_eof; }
    bool isEmpty();
    qsizetype recordCount();
    qsizetype position() const { return m_pos; }
    void setPosition(qsizetype position);
    Bookmark bookmark() const;
    bool bookmarkValid(Bookmark bookmark) const;
    void gotoBookmark(Bookmark bookmark);
    // fields: one name or several separated by ";" (values then a QVariantList).
    bool locate(const QString &fields, const QVariant &values, LocateOptions options = {});

    // Fields, found by name ignoring case.
    int fieldCount() const { return int(m_fields.size()); }
    Field *field(int index) const { return m_fields[size_t(index)].get(); }
    Field *findField(const QString &name) const;
    Field *fieldByName(const QString &name) const; // throws DbError when missing
    QVariant value(const QString &name) const { return fieldByName(name)->value(); }
    void setValue(const QString &name, const QVariant &value) { fieldByName(name)->setValue(value); }
    // Declares a data field before opening (MemTable) or ahead of the query's own list.
    Field *addField(const QString &name, FieldType type, int size = 0);
    Field *addCalculatedField(const QString &name, FieldType type,
                              std::function<QVariant(const DataSet &, qsizetype storeRow)> calculate);
    Field *addLookupField(const QString &name, const QString &keyField, DataSet *lookup,
                          const QString &lookupKeyField, const QString &lookupResultField);
    // The data field shows resultField of the row of `list` whose keyField equals its
    // value, or an empty text when there is none. `list` is opened when needed and read
    // unfiltered, once per change of its rows rather than once per shown cell.
    void showThrough(const QString &field, DataSet *list, const QString &keyField, const QString &resultField);

    // Editing.
    void append();
    void insert();
    void edit();
    // false when a before-post handler or a post-error handler stopped it silently.
    bool post();
    void cancel();
    void cancelUpdates() { cancel(); }
    // Deletes the current row on the server at once; false when a handler stopped it.
    bool remove();

    // Client-side filter ("a=1 and b like '%x%'"), for rows in memory and small lists.
    void setFilter(const QString &filter);
    const QString &filter() const { return m_filterText; }
    void setFiltered(bool on);
    bool isFiltered() const { return m_filtered; }
    // Sort ("Field" or "Field DESC, Other"). Rows from the database are sorted by it in
    // SQL (text by code point, nulls first, ties by the update table's key); calculated and
    // lookup fields, and rows in memory, are sorted on the client.
    void setSort(const QString &sort);
    const QString &sort() const { return m_sort; }
    // Search of a data set over a statement, run by the database: only matching rows are
    // read. The rows read so far are read again.
    void setCondition(const SqlCondition &condition);
    const SqlCondition &condition() const { return m_condition; }
    // Sums of data fields over all rows as filtered, computed by the database; nothing when
    // the rows are on the client only (in-memory rows, a client-side filter) or a field is
    // no column of the statement. A field the data set lacks sums to 0.
    std::optional<QVector<double>> sumsOnServer(const QStringList &fields);

    // While disabled, views are not told of changes; enabling refreshes them once.
    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return m_disableCount > 0; }

    // Detail binding: on every move of the master, the named parameters take the
    // master's field values and this data set re-opens. A pending edit of the detail is
    // posted before the master moves; a refused post stops the move and keeps the edit.
    void setMaster(DataSet *master, const QList<QPair<QString, QString>> &paramToMasterField);

    // Row access for views: rows read so far, by position.
    qsizetype rowCount() const { return qsizetype(m_view.size()); }
    bool canFetchMore() const { return m_cursor != nullptr; }
    void fetchMore(qsizetype rows = 256);
    void fetchAll();
    QVariant valueAt(qsizetype position, int fieldIndex) const;
    QString displayTextAt(qsizetype position, int fieldIndex) const;
    // Row number in the store; stable across sorting and filtering.
    qsizetype storeRowAt(qsizetype position) const { return m_view[size_t(position)]; }
    QVariant storeValue(qsizetype storeRow, int fieldIndex) const;
    QVariant storeValue(qsizetype storeRow, const QString &fieldName) const;
    qsizetype currentStoreRow() const { return m_pos < 0 ? -1 : m_view[size_t(m_pos)]; }

    // Handlers of the program.
    std::function<void(DataSet &)> afterOpen;
    std::function<void(DataSet &)> beforeInsert;
    std::function<void(DataSet &)> afterInsert;
    std::function<void(DataSet &)> beforeEdit;
    std::function<void(DataSet &)> beforePost;
    // The program's own rules for the pending row, asked after the table's: the reason the
    // row may not be stored, shown as the table's are, or nothing when it may.
    std::function<std::optional<QString>(const DataSet &)> rowRefusal;
    // After the rules have passed, just before the row is written; an AbortSignal stops the
    // post silently, as from beforePost.
    std::function<void(DataSet &)> beforeWrite;
    std::function<void(DataSet &)> afterPost;
    std::function<void(DataSet &)> afterCancel;
    std::function<void(DataSet &)> beforeDelete;
    std::function<void(DataSet &)> afterDelete;
    std::function<void(DataSet &)> afterScroll;
    std::function<void(DataSet &)> onStateChange;
    std::function<void(DataSet &, Field *)> onDataChange;
    std::function<PostErrorAction(DataSet &, const DbError &)> onPostError;

signals:
    void reset();
    void rowsFetched(qsizetype first, qsizetype last);
    void rowInserted(qsizetype position);
    void rowRemoved(qsizetype position);
    void rowChanged(qsizetype position);
    void currentChanged(qsizetype position);
    void stateChanged(DataSet::State state);
    void fieldChanged(Field *field);

protected:
    // MemTable keeps rows in memory only.
    virtual bool storesOnServer() const { return true; }
    void openEmpty();

private:
    friend class Field;
    QVariant currentValue(const Field &f) const;
    void setCurrentValue(Field &f, const QVariant &value);
    QVariant rowValue(qsizetype storeRow, const Field &f) const;
    QVariant lookupValue(const Field &f, const QVariant &key) const;
    void bindColumns(const QVector<ColumnInfo> &columns);
    void applyTableDef();
    std::optional<QString> ruleRefusal() const;
    std::optional<QString> duplicateRefusal(const TableDef &table) const;
    void roundMoney();
    void openWith(std::unique_ptr<ResultCursor> given);
    void loadRows();
    void takeRows(std::unique_ptr<ResultCursor> given);
    void clearRows();
    void reloadRows();
    QString statement(SqlParams &params);
    QString conditioned(const QString &sql, SqlParams &params);
    QString whereClause(const SqlCondition &condition, SqlParams &params);
    void describeColumns();
    SqlCondition::Column columnOf(const QString &fieldName) const;
    bool sortsInSql() const;
    QString orderBy();
    bool anyRowMatches(const SqlCondition &condition);
    bool mayBeUnread(const QString &fields, const QVariantList &wanted, LocateOptions options);
    QHash<QString, QVariant> unfilteredMap(const QString &keyField, const QString &resultField);
    void ensureFetched(qsizetype count);
    void releaseCursor();
    void rebuildView();
    void setState(State s);
    void checkActive() const;
    void checkBrowseMode();
    bool mayInsert();
    void beginNewRow(qsizetype position);
    void writeRow();
    void writeInsert();
    void writeUpdate();
    void writeDelete(qsizetype storeRow);
    QString rowCondition(const TableInfo &table, qsizetype storeRow, const QList<const Field *> &asRead,
                         SqlParams &params) const;
    // Taking part in a transaction: what its rollback must undo on screen.
    struct UndoStep
    {
        enum class Kind { Inserted, Updated, Deleted } kind;
        qsizetype storeRow;
        QByteArray before;
        qsizetype position;
    };
    void takePart();
    void leaveTransaction();
    void rememberWrite(UndoStep step);
    void transactionEnded(bool committed);
    void undoWrites(const std::vector<UndoStep> &steps);
    void readAgain();
    TableInfo resolvedTable();
    QStringList keyColumns(const TableInfo &table) const;
    void scrolled();
    // While display updates are suspended, a change only marks the views for a reset.
    template <typename Emit> void notify(Emit emitSignal)
    {
        if (m_disableCount > 0)
            m_resetPending = true;
        else
            emitSignal();
    }
    [[noreturn]] static void usageError(const QString &message);
    void followMaster();

    Database *m_db;
    QString m_sql;
    SqlParams m_params;
    QString m_updateTable;
    QStringList m_updateKeys;
    bool m_readOnly = false;

    State m_state = State::Inactive;
    std::vector<std::unique_ptr<Field>> m_fields;
    QHash<QString, int> m_fieldIndex;
    int m_columnCount = 0;
    QStringList m_columnNames; // as the statement's result names them

    RowStore m_rows;
    // The rows came read whole from elsewhere (reopenThrough), not from the statement's cursor.
    bool m_rowsGiven = false;
    std::vector<bool> m_deleted;
    // Store rows appended while the statement was still being read: they stay after the
    // rows read later.
    QSet<qsizetype> m_appendedWhileReading;
    std::vector<qsizetype> m_view;
    std::unique_ptr<ResultCursor> m_cursor;
    qsizetype m_pos = -1;
    bool m_bof = true;
    bool m_eof = true;

    QVector<QVariant> m_buffer;
    QVector<bool> m_changed;
    std::vector<UndoStep> m_undo;
    bool m_readInTransaction = false;

    QString m_filterText;
    std::unique_ptr<RecordFilter> m_filter;
    bool m_filtered = false;
    QString m_sort;
    SqlCondition m_condition;
    int m_disableCount = 0;
    bool m_resetPending = false;

    QPointer<DataSet> m_master;
    QList<QPair<QString, QString>> m_masterLinks;
    QList<QMetaObject::Connection> m_masterConnections;
    QList<QPointer<DataSet>> m_details;

    mutable QHash<const Field *, QHash<QString, QVariant>> m_lookupCache;
    struct ShownThrough;
    QList<std::shared_ptr<ShownThrough>> m_shownThrough;
    void applyShownThrough();
};

// A data set whose rows live only in memory: fields are declared with addField, then
// open() makes it empty and ready for rows; post and remove never reach a server.
class MemTable : public DataSet
{
    Q_OBJECT
public:
    explicit MemTable(QObject *parent = nullptr) : DataSet(nullptr, parent) {}
    void emptyTable();

protected:
    bool storesOnServer() const override { return false; }
};
