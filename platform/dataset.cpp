#include "dataset.h"

#include "record_filter.h"

#include <algorithm>

namespace {

constexpr qsizetype FirstBatch = 128;

[[noreturn]] void usageError(const QString &message) { throw DbError(message, DbError::Kind::Usage); }

int compareForSort(const QVariant &a, const QVariant &b)
{
    if (a.isNull() || b.isNull())
        return int(!a.isNull()) - int(!b.isNull());
    if (RowCodec::isNumeric(a) && RowCodec::isNumeric(b)) {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (a.typeId() == QMetaType::QDateTime && b.typeId() == QMetaType::QDateTime) {
        const QDateTime x = a.toDateTime(), y = b.toDateTime();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    return a.toString().compare(b.toString());
}

// The first table named after "from", outside quotes.
QString tableAfterFrom(const QString &sql)
{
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

} // namespace

DataSet::DataSet(Database *db, QObject *parent) : QObject(parent), m_db(db) {}

DataSet::~DataSet()
{
    releaseCursor();
}

template <typename Emit> void DataSet::notify(Emit emitSignal)
{
    if (m_disableCount > 0)
        m_resetPending = true;
    else
        emitSignal();
}

// ---- statement -------------------------------------------------------------

void DataSet::setSql(const QString &sql)
{
    if (isActive())
        close();
    m_sql = sql;
}

void DataSet::setParam(const QString &name, const QVariant &value)
{
    QString key = name;
    if (key.startsWith(u':'))
        key.remove(0, 1);
    for (auto it = m_params.begin(); it != m_params.end(); ++it) {
        if (it.key().compare(key, Qt::CaseInsensitive) == 0) {
            it.value() = value;
            return;
        }
    }
    m_params.insert(key, value);
}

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

QString DataSet::updateTable() const { return m_updateTable.isEmpty() ? tableAfterFrom(m_sql) : m_updateTable; }

// ---- open and close --------------------------------------------------------

void DataSet::open()
{
    if (isActive())
        return;
    if (!storesOnServer()) {
        openEmpty();
        return;
    }
    if (!m_db)
        usageError(QStringLiteral("The data set has no database."));
    auto cursor = m_db->openCursor(m_sql, m_params);
    std::vector<QByteArray> batch;
    const bool more = cursor->fetch(FirstBatch, batch);
    bindColumns(cursor->columns());
    m_rows.clear();
    m_deleted.clear();
    m_view.clear();
    m_lookupCache.clear();
    if (more) {
        m_cursor = std::move(cursor);
        m_db->registerPendingReader(this, [this] { fetchAll(); });
    }
    takeRows(batch);
    m_state = State::Browse;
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

void DataSet::close()
{
    if (!isActive())
        return;
    releaseCursor();
    m_rows.clear();
    m_deleted.clear();
    m_view.clear();
    m_buffer.clear();
    m_changed.clear();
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

qint64 DataSet::execute()
{
    if (!m_db)
        usageError(QStringLiteral("The data set has no database."));
    return m_db->execute(m_sql, m_params);
}

void DataSet::bindColumns(const QVector<ColumnInfo> &columns)
{
    std::vector<std::unique_ptr<Field>> ordered;
    for (auto &f : m_fields)
        if (f->kind() == Field::Kind::Data)
            f->m_column = -1;
    for (int c = 0; c < columns.size(); ++c) {
        const QString name = m_db->spelled(columns[c].name);
        auto it = std::find_if(m_fields.begin(), m_fields.end(), [&](const auto &f) {
            return f && f->kind() == Field::Kind::Data && f->m_column < 0 && f->name().compare(name, Qt::CaseInsensitive) == 0;
        });
        std::unique_ptr<Field> field;
        if (it != m_fields.end()) {
            field = std::move(*it);
            m_fields.erase(it);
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
}

// ---- fetching --------------------------------------------------------------

void DataSet::takeRows(std::vector<QByteArray> &rows)
{
    m_rows.reserve(m_rows.size() + rows.size());
    for (QByteArray &r : rows) {
        m_rows.push_back(std::move(r));
        m_deleted.push_back(false);
    }
    rows.clear();
}

void DataSet::fetchMore(qsizetype count)
{
    if (!m_cursor)
        return;
    std::vector<QByteArray> batch;
    batch.reserve(size_t(count));
    const bool more = m_cursor->fetch(count, batch);
    const qsizetype firstStore = qsizetype(m_rows.size());
    takeRows(batch);
    if (!more)
        releaseCursor();
    const qsizetype firstPos = qsizetype(m_view.size());
    // While a filter or sort is on, every row was fetched before; new rows only come
    // in plain store order.
    for (qsizetype r = firstStore; r < qsizetype(m_rows.size()); ++r)
        if (!m_deleted[size_t(r)])
            m_view.push_back(r);
    if (qsizetype(m_view.size()) > firstPos) {
        if (m_eof && m_pos == firstPos - 1 && m_pos >= 0)
            m_eof = false;
        notify([&] { emit rowsFetched(firstPos, qsizetype(m_view.size()) - 1); });
    }
}

void DataSet::fetchAll()
{
    while (m_cursor)
        fetchMore(1 << 16);
}

void DataSet::ensureFetched(qsizetype count)
{
    while (m_cursor && rowCount() < count)
        fetchMore(qMax<qsizetype>(count - rowCount(), 256));
}

void DataSet::releaseCursor()
{
    if (!m_cursor)
        return;
    m_cursor.reset();
    if (m_db)
        m_db->unregisterPendingReader(this);
}

void DataSet::rebuildView()
{
    const bool filtering = m_filtered && m_filter;
    if (filtering || !m_sort.isEmpty())
        fetchAll();
    m_view.clear();
    m_view.reserve(m_rows.size());
    for (qsizetype r = 0; r < qsizetype(m_rows.size()); ++r) {
        if (m_deleted[size_t(r)])
            continue;
        if (filtering && !m_filter->matches([&](int fi) { return rowValue(r, *m_fields[size_t(fi)]); }))
            continue;
        m_view.push_back(r);
    }
    if (!m_sort.isEmpty()) {
        QList<QPair<int, bool>> keys;
        for (const QString &part : m_sort.split(u',', Qt::SkipEmptyParts)) {
            const QStringList words = part.split(u' ', Qt::SkipEmptyParts);
            if (words.isEmpty())
                continue;
            const Field *f = fieldByName(words.first());
            const bool desc = words.size() > 1 && words[1].compare(QLatin1String("desc"), Qt::CaseInsensitive) == 0;
            keys << qMakePair(f->index(), desc);
        }
        std::vector<std::vector<QVariant>> values(keys.size());
        for (qsizetype k = 0; k < keys.size(); ++k) {
            values[size_t(k)].resize(m_rows.size());
            for (qsizetype r : m_view)
                values[size_t(k)][size_t(r)] = rowValue(r, *m_fields[size_t(keys[k].first)]);
        }
        std::stable_sort(m_view.begin(), m_view.end(), [&](qsizetype a, qsizetype b) {
            for (qsizetype k = 0; k < keys.size(); ++k) {
                const int c = compareForSort(values[size_t(k)][size_t(a)], values[size_t(k)][size_t(b)]);
                if (c != 0)
                    return keys[k].second ? c > 0 : c < 0;
            }
            return false;
        });
    }
    m_pos = m_view.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_view.empty();
    notify([this] { emit reset(); });
}

// ---- navigation ------------------------------------------------------------

void DataSet::checkActive() const
{
    if (!isActive())
        usageError(QStringLiteral("Cannot perform this operation on a closed dataset."));
}

void DataSet::checkBrowseMode()
{
    checkActive();
    if (isEditing() && !post())
        throw AbortSignal{};
}

void DataSet::scrolled()
{
    notify([this] { emit currentChanged(m_pos); });
    if (afterScroll)
        afterScroll(*this);
}

void DataSet::first()
{
    checkBrowseMode();
    ensureFetched(1);
    m_pos = m_view.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_view.empty();
    scrolled();
}

void DataSet::last()
{
    checkBrowseMode();
    fetchAll();
    m_pos = qsizetype(m_view.size()) - 1;
    m_eof = true;
    m_bof = m_view.empty();
    scrolled();
}

void DataSet::next()
{
    checkBrowseMode();
    ensureFetched(m_pos + 2);
    if (m_pos + 1 < rowCount()) {
        ++m_pos;
        m_bof = m_eof = false;
        scrolled();
    } else {
        m_eof = true;
    }
}

void DataSet::prior()
{
    checkBrowseMode();
    if (m_pos > 0) {
        --m_pos;
        m_bof = m_eof = false;
        scrolled();
    } else {
        m_bof = true;
    }
}

void DataSet::moveBy(qsizetype distance)
{
    checkBrowseMode();
    ensureFetched(m_pos + distance + 1);
    const qsizetype target = std::clamp<qsizetype>(m_pos + distance, 0, qMax<qsizetype>(rowCount() - 1, 0));
    m_bof = m_pos + distance < 0;
    m_eof = m_pos + distance >= rowCount();
    if (target != m_pos && !m_view.empty()) {
        m_pos = target;
        scrolled();
    }
}

void DataSet::setPosition(qsizetype position)
{
    checkBrowseMode();
    ensureFetched(position + 1);
    if (position < 0 || position >= rowCount() || position == m_pos)
        return;
    m_pos = position;
    m_bof = m_eof = false;
    scrolled();
}

bool DataSet::isEmpty()
{
    checkActive();
    ensureFetched(1);
    return m_view.empty();
}

qsizetype DataSet::recordCount()
{
    if (!isActive())
        return 0;
    fetchAll();
    return rowCount();
}

DataSet::Bookmark DataSet::bookmark() const { return currentStoreRow(); }

bool DataSet::bookmarkValid(Bookmark b) const
{
    return b >= 0 && b < qsizetype(m_rows.size()) && !m_deleted[size_t(b)] &&
           std::find(m_view.begin(), m_view.end(), b) != m_view.end();
}

void DataSet::gotoBookmark(Bookmark b)
{
    checkBrowseMode();
    const auto it = std::find(m_view.begin(), m_view.end(), b);
    if (b < 0 || it == m_view.end())
        usageError(QStringLiteral("Record not found."));
    m_pos = it - m_view.begin();
    m_bof = m_eof = false;
    scrolled();
}

bool DataSet::locate(const QString &fields, const QVariant &values, LocateOptions options)
{
    checkBrowseMode();
    QList<const Field *> keyFields;
    for (const QString &name : fields.split(u';', Qt::SkipEmptyParts))
        keyFields << fieldByName(name.trimmed());
    const QVariantList wanted = keyFields.size() == 1 ? QVariantList{values} : values.toList();
    if (wanted.size() != keyFields.size())
        usageError(QStringLiteral("Locate needs one value per field."));
    const Qt::CaseSensitivity cs = options.caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
    const auto equal = [&](const QVariant &have, const QVariant &want) {
        if (have.isNull() || want.isNull())
            return have.isNull() && want.isNull();
        if (RowCodec::isNumeric(have) && !options.partialKey) {
            bool ok = false;
            const double w = want.toDouble(&ok);
            if (ok)
                return have.toDouble() == w;
        }
        const QString h = have.typeId() == QMetaType::QDateTime ? RowCodec::dateTimeText(have.toDateTime()) : have.toString();
        const QString w = want.typeId() == QMetaType::QDateTime ? RowCodec::dateTimeText(want.toDateTime()) : want.toString();
        return options.partialKey ? h.startsWith(w, cs) : h.compare(w, cs) == 0;
    };
    for (qsizetype p = 0;; ++p) {
        ensureFetched(p + 1);
        if (p >= rowCount())
            return false;
        bool all = true;
        for (qsizetype k = 0; k < keyFields.size() && all; ++k)
            all = equal(rowValue(m_view[size_t(p)], *keyFields[k]), wanted[k]);
        if (all) {
            m_pos = p;
            m_bof = m_eof = false;
            scrolled();
            return true;
        }
    }
}

// ---- fields ----------------------------------------------------------------

Field *DataSet::findField(const QString &name) const
{
    const auto it = m_fieldIndex.constFind(name.toLower());
    return it == m_fieldIndex.constEnd() ? nullptr : m_fields[size_t(*it)].get();
}

Field *DataSet::fieldByName(const QString &name) const
{
    Field *f = findField(name);
    if (!f)
        usageError(QStringLiteral("Field '%1' not found.").arg(name));
    return f;
}

static Field *addTo(std::vector<std::unique_ptr<Field>> &fields, QHash<QString, int> &index, std::unique_ptr<Field> f)
{
    if (index.contains(f->name().toLower()))
        throw DbError(QStringLiteral("Duplicate field name '%1'.").arg(f->name()), DbError::Kind::Usage);
    Field *raw = f.get();
    index.insert(f->name().toLower(), int(fields.size()));
    fields.push_back(std::move(f));
    return raw;
}

Field *DataSet::addField(const QString &name, FieldType type, int size)
{
    if (isActive())
        usageError(QStringLiteral("Fields are declared while the data set is closed."));
    Field *f = addTo(m_fields, m_fieldIndex, std::make_unique<Field>(this, name, type));
    f->m_index = int(m_fields.size()) - 1;
    f->size = size;
    return f;
}

Field *DataSet::addCalculatedField(const QString &name, FieldType type,
                                   std::function<QVariant(const DataSet &, qsizetype)> calculate)
{
    Field *f = addTo(m_fields, m_fieldIndex, std::make_unique<Field>(this, name, type, Field::Kind::Calculated));
    f->m_index = int(m_fields.size()) - 1;
    f->calculate = std::move(calculate);
    if (isEditing())
        m_buffer.append(QVariant()), m_changed.append(false);
    return f;
}

Field *DataSet::addLookupField(const QString &name, const QString &keyField, DataSet *lookup,
                               const QString &lookupKeyField, const QString &lookupResultField)
{
    Field *f = addTo(m_fields, m_fieldIndex, std::make_unique<Field>(this, name, FieldType::Unknown, Field::Kind::Lookup));
    f->m_index = int(m_fields.size()) - 1;
    f->keyField = keyField;
    f->lookupDataSet = lookup;
    f->lookupKeyField = lookupKeyField;
    f->lookupResultField = lookupResultField;
    if (isEditing())
        m_buffer.append(QVariant()), m_changed.append(false);
    const auto forget = [this, f] { m_lookupCache.remove(f); };
    connect(lookup, &DataSet::reset, this, forget);
    connect(lookup, &DataSet::rowChanged, this, forget);
    connect(lookup, &DataSet::rowInserted, this, forget);
    connect(lookup, &DataSet::rowRemoved, this, forget);
    connect(lookup, &DataSet::rowsFetched, this, forget);
    return f;
}

QVariant DataSet::rowValue(qsizetype storeRow, const Field &f) const
{
    switch (f.kind()) {
    case Field::Kind::Data:
        if (isEditing() && storeRow == currentStoreRow())
            return m_buffer[f.index()];
        if (f.m_column < 0 || storeRow < 0)
            return {};
        return RowCodec::valueAt(m_rows[size_t(storeRow)], f.m_column, f.type());
    case Field::Kind::Calculated: return f.calculate ? f.calculate(*this, storeRow) : QVariant();
    case Field::Kind::Lookup: {
        const Field *key = findField(f.keyField);
        return key ? lookupValue(f, rowValue(storeRow, *key)) : QVariant();
    }
    }
    return {};
}

QVariant DataSet::lookupValue(const Field &f, const QVariant &key) const
{
    if (key.isNull() || !f.lookupDataSet || !f.lookupDataSet->isActive())
        return {};
    auto it = m_lookupCache.find(&f);
    if (it == m_lookupCache.end()) {
        DataSet &src = *f.lookupDataSet;
        src.fetchAll();
        const Field *k = src.fieldByName(f.lookupKeyField);
        const Field *r = src.fieldByName(f.lookupResultField);
        QHash<QString, QVariant> map;
        for (qsizetype p = 0; p < src.rowCount(); ++p) {
            const qsizetype row = src.storeRowAt(p);
            const QString keyText = src.rowValue(row, *k).toString();
            if (!map.contains(keyText))
                map.insert(keyText, src.rowValue(row, *r));
        }
        it = m_lookupCache.insert(&f, map);
    }
    return it->value(key.toString());
}

QVariant DataSet::currentValue(const Field &f) const
{
    if (m_pos < 0 && !isEditing())
        return {};
    return rowValue(currentStoreRow(), f);
}

void DataSet::setCurrentValue(Field &f, const QVariant &value)
{
    if (!isEditing())
        usageError(QStringLiteral("Dataset not in edit or insert mode."));
    if (f.kind() != Field::Kind::Data)
        usageError(QStringLiteral("Field '%1' cannot be modified.").arg(f.name()));
    m_buffer[f.index()] = RowCodec::convert(value, f.type());
    m_changed[f.index()] = true;
    notify([&] {
        emit fieldChanged(&f);
        emit rowChanged(m_pos);
    });
    if (onDataChange)
        onDataChange(*this, &f);
}

QVariant DataSet::valueAt(qsizetype position, int fieldIndex) const
{
    return rowValue(m_view[size_t(position)], *m_fields[size_t(fieldIndex)]);
}

QString DataSet::displayTextAt(qsizetype position, int fieldIndex) const
{
    const Field &f = *m_fields[size_t(fieldIndex)];
    return f.formatValue(rowValue(m_view[size_t(position)], f));
}

QVariant DataSet::storeValue(qsizetype storeRow, int fieldIndex) const
{
    return rowValue(storeRow, *m_fields[size_t(fieldIndex)]);
}

QVariant DataSet::storeValue(qsizetype storeRow, const QString &fieldName) const
{
    return rowValue(storeRow, *fieldByName(fieldName));
}

// ---- editing ---------------------------------------------------------------

void DataSet::setState(State s)
{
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
    if (isEditing())
        return;
    if (m_readOnly)
        usageError(QStringLiteral("Cannot modify a read-only dataset."));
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
    fetchAll();
    beginNewRow(rowCount());
}

void DataSet::insert()
{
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
    const qsizetype row = qsizetype(m_rows.size());
    m_rows.push_back(RowCodec::encode(QVector<QVariant>(m_columnCount)));
    m_deleted.push_back(false);
    m_view.insert(m_view.begin() + position, row);
    m_pos = position;
    m_bof = m_eof = false;
    m_buffer = QVector<QVariant>(fieldCount());
    m_changed.fill(false, fieldCount());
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
    if (!isEditing())
        return true;
    try {
        if (beforePost)
            beforePost(*this);
    } catch (const AbortSignal &) {
        return false;
    }
    for (;;) {
        try {
            if (storesOnServer())
                m_state == State::Insert ? writeInsert() : writeUpdate();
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
    QVector<QVariant> stored(m_columnCount);
    for (const auto &f : m_fields)
        if (f->kind() == Field::Kind::Data && f->m_column >= 0)
            stored[f->m_column] = m_buffer[f->index()];
    m_rows[size_t(currentStoreRow())] = RowCodec::encode(stored);
    m_buffer.clear();
    m_changed.clear();
    setState(State::Browse);
    notify([this] { emit rowChanged(m_pos); });
    if (afterPost)
        afterPost(*this);
    return true;
}

void DataSet::cancel()
{
    if (!isEditing())
        return;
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
    if (m_state == State::Insert) {
        cancel();
        return true;
    }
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
    if (storesOnServer())
        writeDelete(row);
    const qsizetype position = m_pos;
    m_deleted[size_t(row)] = true;
    m_view.erase(m_view.begin() + position);
    m_pos = qMin(position, rowCount() - 1);
    notify([&] { emit rowRemoved(position); });
    // The row after the deleted one may still be on the server.
    ensureFetched(position + 1);
    m_pos = qMin(position, rowCount() - 1);
    m_eof = m_view.empty();
    if (afterDelete)
        afterDelete(*this);
    scrolled();
    return true;
}

TableInfo DataSet::resolvedTable()
{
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
    const QStringList keys = m_updateKeys.isEmpty() ? table.keyColumns : m_updateKeys;
    if (keys.isEmpty())
        usageError(QStringLiteral("Table '%1' has no key; its rows cannot be written.").arg(table.name));
    return keys;
}

static QString tableColumn(const TableInfo &t, const QString &field)
{
    for (const QString &c : t.columns)
        if (c.compare(field, Qt::CaseInsensitive) == 0)
            return c;
    return {};
}

void DataSet::writeInsert()
{
    const TableInfo t = resolvedTable();
    QStringList columns, values;
    SqlParams params;
    bool identityGiven = false;
    for (const auto &f : m_fields) {
        if (f->kind() != Field::Kind::Data)
            continue;
        const QString column = tableColumn(t, f->name());
        const QVariant v = m_buffer[f->index()];
        if (column.isEmpty() || v.isNull())
            continue;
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
    const qint64 id = m_db->insertReturningId(sql, params, t.identityColumn);
    if (Field *f = findField(t.identityColumn))
        m_buffer[f->index()] = RowCodec::convert(id, f->type());
}

void DataSet::writeUpdate()
{
    const TableInfo t = resolvedTable();
    QStringList sets;
    SqlParams params;
    for (const auto &f : m_fields) {
        if (f->kind() != Field::Kind::Data || !m_changed[f->index()])
            continue;
        const QString column = tableColumn(t, f->name());
        if (column.isEmpty())
            continue;
        const QString p = QStringLiteral("p%1").arg(sets.size());
        sets << column + QStringLiteral("=:") + p;
        params.insert(p, m_buffer[f->index()]);
    }
    if (sets.isEmpty())
        return;
    const QString where = keyCondition(t, currentStoreRow(), params);
    const QString sql = QStringLiteral("update %1 set %2 where %3").arg(t.name, sets.join(u','), where);
    if (m_db->execute(sql, params) == 0)
        throw DbError(QStringLiteral("Row cannot be located for updating. Others may have changed it."));
}

void DataSet::writeDelete(qsizetype row)
{
    const TableInfo t = resolvedTable();
    SqlParams params;
    const QString where = keyCondition(t, row, params);
    if (m_db->execute(QStringLiteral("delete from %1 where %2").arg(t.name, where), params) == 0)
        throw DbError(QStringLiteral("Row cannot be located for deleting. Others may have changed it."));
}

// The row's key as the server stores it (values before any pending edit).
QString DataSet::keyCondition(const TableInfo &table, qsizetype row, SqlParams &params) const
{
    QStringList where;
    const QStringList keys = keyColumns(table);
    for (qsizetype k = 0; k < keys.size(); ++k) {
        const Field *f = fieldByName(keys[k]);
        const QString p = QStringLiteral("k%1").arg(k);
        where << keys[k] + QStringLiteral("=:") + p;
        params.insert(p, f->m_column < 0 ? QVariant() : RowCodec::valueAt(m_rows[size_t(row)], f->m_column, f->type()));
    }
    return where.join(QStringLiteral(" and "));
}

// ---- filter, sort, display -------------------------------------------------

void DataSet::setFilter(const QString &filter)
{
    m_filterText = filter;
    m_filter.reset();
    if (!isActive())
        return;
    m_filter = RecordFilter::parse(filter, [this](const QString &name) {
        const Field *f = findField(name);
        return f ? f->index() : -1;
    });
    if (m_filtered) {
        checkBrowseMode();
        rebuildView();
        scrolled();
    }
}

void DataSet::setFiltered(bool on)
{
    if (m_filtered == on)
        return;
    m_filtered = on;
    if (!isActive())
        return;
    checkBrowseMode();
    if (!m_filter && !m_filterText.isEmpty())
        setFilter(m_filterText);
    rebuildView();
    scrolled();
}

void DataSet::setSort(const QString &sort)
{
    m_sort = sort.trimmed();
    if (!isActive())
        return;
    checkBrowseMode();
    rebuildView();
    scrolled();
}

void DataSet::disableControls() { ++m_disableCount; }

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
    for (const auto &c : m_masterConnections)
        disconnect(c);
    m_masterConnections.clear();
    m_master = master;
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
    const bool hasRow = m_master->isActive() && (m_master->position() >= 0 || m_master->isEditing());
    for (const auto &link : m_masterLinks)
        setParam(link.first, hasRow ? m_master->value(link.second) : QVariant());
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
    if (!isActive())
        return;
    close();
    open();
}
