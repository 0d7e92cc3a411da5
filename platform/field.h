#pragma once

#include "row_codec.h"
#include "table_definition.h"

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

class DataSet;

// A column of a data set. Values are read and written at the data set's current row;
// the definition (labels, formats, conversions) survives closing and re-opening.
class Field
{
public:
    enum class Kind { Data, Calculated, Lookup };

    Field(DataSet *owner, const QString &name, FieldType type, Kind kind = Kind::Data);

    DataSet *dataSet() const { return m_owner; }
    const QString &name() const { return m_name; }
    FieldType type() const { return m_type; }
    Kind kind() const { return m_kind; }
    int index() const { return m_index; }

    // Current row.
    QVariant value() const;
    void setValue(const QVariant &value);
    bool isNull() const;
    void clear() { setValue(QVariant()); }
    QString asString() const;
    qint64 asInteger() const;
    int asInt() const { return int(asInteger()); }
    double asFloat() const;
    bool asBoolean() const;
    QDateTime asDateTime() const;
    void setAsString(const QString &v) { setValue(v); }
    // Shown text: the get-text conversion, else the display format.
    QString displayText() const;
    // Typed text as the user enters it: the set-text conversion, else converted to the type.
    // A text that is no value of the field is refused with a DbError (InvalidValue) saying why.
    void setText(const QString &text);
    // The value a typed text stands for without the set-text conversion (null for an empty
    // text); nothing, with the reason in *refusal, for a text that is no value of the field.
    std::optional<QVariant> typedValue(const QString &text, QString *refusal = nullptr) const;
    // The most decimals a typed number may have: none for integers, cents for money, -1 for
    // other floats, which keep what they are given.
    int typedDecimals() const;

    QString displayLabel() const { return m_label.isEmpty() ? m_name : m_label; }
    void setDisplayLabel(const QString &label) { m_label = label; }
    int size = 0;
    int displayWidth = 0;
    // Number formats like "0.00" or "#,##0.00"; date formats like "yyyy-mm-dd".
    QString displayFormat;
    bool readOnly = false;
    bool visible = true;
    bool required = false;
    // Money: typed strictly (Money::parse), stored rounded to the cent.
    bool money = false;

    std::function<QString(const Field &, const QVariant &)> onGetText;
    // An invalid value for a text it does not know (other than empty): the field keeps its value.
    std::function<QVariant(const Field &, const QString &)> onSetText;

    // Calculated fields: computed from the row they are read on (a store row, see
    // DataSet::storeValue).
    std::function<QVariant(const DataSet &, qsizetype storeRow)> calculate;

    // Lookup fields: the row of lookupDataSet whose lookupKeyField equals keyField here.
    QString keyField;
    DataSet *lookupDataSet = nullptr;
    QString lookupKeyField;
    QString lookupResultField;

    // The column of the data set's table that this field shows; null for fields of a
    // statement's own (joined columns, calculations) and for in-memory tables.
    const ColumnDef *definition() const { return m_definition; }

    // Text of a value as this field shows it.
    QString formatValue(const QVariant &value) const;

private:
    friend class DataSet;
    DataSet *m_owner;
    QString m_name;
    FieldType m_type;
    Kind m_kind;
    QString m_label;
    int m_index = -1;
    int m_column = -1; // position in the stored row; -1 for fields without storage
    const ColumnDef *m_definition = nullptr;
};

// Delphi-style display formats as the system's windows give them.
namespace DisplayFormat {
QString number(double value, const QString &format);
QString dateTime(const QDateTime &value, const QString &format);
}
