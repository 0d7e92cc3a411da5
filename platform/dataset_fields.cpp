/*
 * Manages a data set's fields and reads their values. Fields live in m_fields in declaration
 * order, each holding its own position as index, with m_fieldIndex mapping lowercased names to
 * those positions. rowValue is the one path to a field's value in a store row: data fields come
 * from the edit buffer on the row being edited or are decoded from the stored row, calculated
 * fields call their function, and lookup fields map a key field through another data set, cached
 * per field. Links to the lookup and display-list data sets clear those caches whenever their rows
 * change.
 */
#include "dataset.h"

#include "dataset_link.h"

#include <optional>

// ---- fields ----------------------------------------------------------------

Field *DataSet::findField(const QString &name) const
{
    // Names match lowercased, so "Name" and "NAME" find the same field; an absent name gives null.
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
    // A name that differs from an existing one only in case counts as a duplicate and throws
    // before anything is added.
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
    // The index equals the field's position in m_fields, which rowValue, valueAt and the model use
    // to reach it again.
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
    // While a row is being edited, the buffer and the changed flags get a slot for the new field,
    // keeping them one entry per field, since rowValue indexes the buffer by field index.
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
    // Dropping this field's cached key-to-result map whenever the lookup set's rows change or
    // reset makes the next lookupValue build it afresh.
    const auto forget = [this, f] { m_lookupCache.remove(f); };
    // The link's QObject parent is this data set, so it lives as long as this set does.
    new DataSetLink(this, DataSetLink::rowChanges(forget), lookup);
    return f;
}

// Shows a stored key as the matching result value from another data set; names caches that
// key-to-result map until the list's rows change.
struct DataSet::ShownThrough
{
    QString field;
    QPointer<DataSet> list;
    QString keyField;
    QString resultField;
    std::optional<QHash<QString, QVariant>> names;
};

void DataSet::showThrough(const QString &field, DataSet *list, const QString &keyField, const QString &resultField)
{
    // Shared by the link's reset handler and the text callback, so the state stays valid for
    // whichever runs.
    auto shown = std::make_shared<ShownThrough>(ShownThrough{field, list, keyField, resultField, std::nullopt});
    new DataSetLink(this, DataSetLink::rowChanges([shown] { shown->names.reset(); }), list);
    m_shownThrough << shown;
    applyShownThrough();
}

void DataSet::applyShownThrough()
{
    // Fields not found are skipped; each call installs callbacks for every registered mapping
    // whose field exists.
    for (const auto &shown : std::as_const(m_shownThrough)) {
        Field *f = findField(shown->field);
        if (!f)
            continue;
        f->onGetText = [shown](const Field &, const QVariant &value) -> QString {
            // list is a QPointer, so a destroyed list shows empty text.
            if (value.isNull() || !shown->list)
                return {};
            // The map is built on the first display after a change, opening the list if needed;
            // keys match by string form, so 5 and "5" show the same name.
            if (!shown->names) {
                if (!shown->list->isActive())
                    shown->list->open();
                shown->names = shown->list->unfilteredMap(shown->keyField, shown->resultField);
            }
            return shown->names->value(value.toString()).toString();
        };
    }
}

QVariant DataSet::rowValue(qsizetype storeRow, const Field &f) const
{
    switch (f.kind()) {
    case Field::Kind::Data:
        // The row being edited reads from the edit buffer, so unsaved changes show at once.
        if (isEditing() && storeRow == currentStoreRow())
            return m_buffer[f.index()];
        // A field with no column in the stored rows, or a negative row, yields null.
        if (f.m_column < 0 || storeRow < 0)
            return {};
        return RowCodec::valueAt(m_rows[size_t(storeRow)], f.m_column, f.type());
    case Field::Kind::Calculated: return f.calculate ? f.calculate(*this, storeRow) : QVariant();
    case Field::Kind::Lookup: {
        const Field *key = findField(f.keyField);
        // The key is read through rowValue too, so it may itself come from the edit buffer or a
        // calculation.
        return key ? lookupValue(f, rowValue(storeRow, *key)) : QVariant();
    }
    }
    return {};
}

QVariant DataSet::lookupValue(const Field &f, const QVariant &key) const
{
    // A null key, or a missing or closed lookup set, gives null and caches nothing.
    if (key.isNull() || !f.lookupDataSet || !f.lookupDataSet->isActive())
        return {};
    auto it = m_lookupCache.find(&f);
    // The key-to-result map over the lookup set's unfiltered rows is built once per field and kept
    // until the link clears it.
    if (it == m_lookupCache.end())
        it = m_lookupCache.insert(&f, f.lookupDataSet->unfilteredMap(f.lookupKeyField, f.lookupResultField));
    return it->value(key.toString());
}

QVariant DataSet::currentValue(const Field &f) const
{
    // With no current view row there is no value unless the set is editing, where the buffer still
    // holds the values.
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
    // Values are converted to the field's type on entry, and the field is marked changed for the
    // save.
    m_buffer[f.index()] = RowCodec::convert(value, f.type());
    m_changed[f.index()] = true;
    notify([&] {
        emit fieldChanged(&f);
        emit rowChanged(m_pos);
    });
    // onDataChange runs after the signals have been sent.
    if (onDataChange)
        onDataChange(*this, &f);
}

QVariant DataSet::valueAt(qsizetype position, int fieldIndex) const
{
    // position is a view position, mapped to a store row through m_view; the storeValue overloads
    // take a store row directly.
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
