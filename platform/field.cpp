/*
 * Reads and writes a column's value through the owning data set at its current row, and converts
 * between stored values, shown text and typed text. formatValue and displayText apply a get-text
 * hook, or else the display format. setText applies a set-text hook, or else typedValue, which
 * parses by type and gives the reason a text is refused. DisplayFormat turns Delphi-style number
 * and date formats into text using Qt's locale and date formatting.
 */
#include "field.h"

#include "dataset.h"
#include "money.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>
#include <optional>

namespace {

// A number as a clerk types it: an optional sign, digits with "," only between groups of
// three, a point and decimals; full-width forms of an input method count as plain ones.
// "1,00" is no number: its comma is no thousands separator.
std::optional<double> typedNumber(const QString &text)
{
    // NFKC normalization turns full-width digits, signs, commas and points into plain ones. Group
    // 1 is the integer part and group 2 the decimals. "1,234.5" passes and becomes 1234.5 once the
    // commas are removed; ".5" and "5." pass; a lone sign or point leaves both groups empty and is
    // refused.
    const QString t = text.normalized(QString::NormalizationForm_KC).trimmed();
    static const QRegularExpression shape(QStringLiteral("^[+-]?(\\d+|\\d{1,3}(?:,\\d{3})+)?(?:\\.(\\d*))?$"));
    const QRegularExpressionMatch m = shape.match(t);
    if (!m.hasMatch() || (m.capturedLength(1) == 0 && m.capturedLength(2) == 0))
        return std::nullopt;
    bool ok = false;
    const double d = QString(t).remove(u',').toDouble(&ok);
    return ok ? std::optional<double>(d) : std::nullopt;
}

} // namespace

Field::Field(DataSet *owner, const QString &name, FieldType type, Kind kind)
    : m_owner(owner), m_name(name), m_type(type), m_kind(kind)
{
}

QVariant Field::value() const { return m_owner->currentValue(*this); }
void Field::setValue(const QVariant &value) { m_owner->setCurrentValue(*this, value); }
bool Field::isNull() const { return value().isNull(); }

QString Field::asString() const
{
    const QVariant v = value();
    if (v.typeId() == QMetaType::QDateTime)
        return RowCodec::dateTimeText(v.toDateTime());
    // Doubles get up to 15 significant digits, so 0.1 reads as 0.1.
    if (v.typeId() == QMetaType::Double)
        return QString::number(v.toDouble(), 'g', 15);
    return v.toString();
}

qint64 Field::asInteger() const { return RowCodec::convert(value(), FieldType::Integer).toLongLong(); }
double Field::asFloat() const { return value().toDouble(); }
bool Field::asBoolean() const { return RowCodec::convert(value(), FieldType::Bool).toBool(); }
QDateTime Field::asDateTime() const { return RowCodec::convert(value(), FieldType::DateTime).toDateTime(); }

QString Field::displayText() const { return formatValue(value()); }

QString Field::formatValue(const QVariant &v) const
{
    // The get-text hook sees null values too; without a hook, null shows as empty text.
    if (onGetText)
        return onGetText(*this, v);
    if (v.isNull())
        return {};
    switch (m_type) {
    case FieldType::Float:
    case FieldType::Integer:
        if (!displayFormat.isEmpty())
            return DisplayFormat::number(v.toDouble(), displayFormat);
        return m_type == FieldType::Float ? QString::number(v.toDouble(), 'g', 15) : v.toString();
    case FieldType::DateTime: {
        const QDateTime dt = v.toDateTime();
        if (!displayFormat.isEmpty())
            return DisplayFormat::dateTime(dt, displayFormat);
        // Without a format, a date at midnight shows as the date only.
        return dt.time() == QTime(0, 0) ? dt.toString(QStringLiteral("yyyy-MM-dd")) : RowCodec::dateTimeText(dt);
    }
    case FieldType::Bool: return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default:
        if (v.typeId() == QMetaType::Double)
            return QString::number(v.toDouble(), 'g', 15);
        return v.toString();
    }
}

void Field::setText(const QString &text)
{
    if (onSetText) {
        const QVariant value = onSetText(*this, text);
        // An invalid hook result for a non-empty text leaves the value unchanged; for an empty
        // text it is written, making the field null.
        if (value.isValid() || text.isEmpty())
            setValue(value);
        return;
    }
    QString reason;
    const std::optional<QVariant> value = typedValue(text, &reason);
    if (!value)
        throw DbError(reason, DbError::Kind::InvalidValue);
    setValue(*value);
}

std::optional<QVariant> Field::typedValue(const QString &text, QString *refusal) const
{
    const auto refuse = [refusal](const QString &reason) -> std::optional<QVariant> {
        if (refusal)
            *refusal = reason;
        return std::nullopt;
    };
    const QString t = text.trimmed();
    // Text fields take the text untrimmed; every other type is parsed trimmed, and blank text
    // means null.
    if (m_type == FieldType::String || m_type == FieldType::Unknown)
        return QVariant(text);
    if (t.isEmpty())
        return QVariant();
    switch (m_type) {
    case FieldType::Float:
    case FieldType::Integer: {
        // Money goes through Money::parse for both number types and is stored as a double.
        if (money) {
            QString reason;
            const std::optional<double> amount = Money::parse(t, &reason);
            if (!amount)
                return refuse(reason);
            return QVariant(*amount);
        }
        const std::optional<double> d = typedNumber(t);
        if (!d)
            return refuse(QStringLiteral("“%1”不是有效的数字！").arg(text));
        if (m_type == FieldType::Float)
            return QVariant(*d);
        // Integers take whole numbers in any typed form: "3.0" gives 3, while "3.5" is refused.
        if (*d != std::trunc(*d))
            return refuse(QStringLiteral("“%1”不是有效的整数！").arg(text));
        return QVariant(qint64(*d));
    }
    case FieldType::DateTime: {
        const QDateTime dt = RowCodec::parseDateTime(t);
        if (!dt.isValid())
            return refuse(QStringLiteral("“%1”不是有效的日期！").arg(text));
        return QVariant(dt);
    }
    default: return QVariant(text);
    }
}

int Field::typedDecimals() const
{
    if (m_type == FieldType::Integer)
        return 0;
    // The integer check comes first, so a money field of integer type allows no decimals.
    return money ? 2 : -1;
}

namespace DisplayFormat {

QString number(double value, const QString &format)
{
    // A second ";" section, when given, formats negative values without their sign.
    const QStringList sections = format.split(u';');
    // With "#,##0.00;(#,##0.00)" and -1234.5, the second section is used. The pattern "#,##0.00"
    // found after "(" gives 2 decimals with grouping, the sign is dropped, and the result is
    // "(1,234.50)".
    const bool negativeSection = value < 0 && sections.size() > 1 && !sections[1].isEmpty();
    const QString f = negativeSection ? sections[1] : sections[0];
    const qsizetype start = f.indexOf(QRegularExpression(QStringLiteral("[#0,.]")));
    // A section with no pattern characters is returned as literal text.
    if (start < 0)
        return f;
    qsizetype end = start;
    while (end < f.size() && QStringLiteral("#0,.").contains(f[end]))
        ++end;
    const QString pattern = f.mid(start, end - start);
    const qsizetype dot = pattern.indexOf(u'.');
    const int decimals = dot < 0 ? 0 : int(pattern.size() - dot - 1);
    const bool grouping = pattern.contains(u',');
    QLocale c = QLocale::c();
    c.setNumberOptions(grouping ? QLocale::NumberOptions() : QLocale::OmitGroupSeparator);
    QString text = c.toString(negativeSection ? -value : value, 'f', decimals);
    // A pattern of # only, like "#,###", shows zero as empty text.
    if (pattern.startsWith(u'#') && !pattern.contains(u'0') && text == u"0")
        text.clear();
    return f.left(start) + text + f.mid(end);
}

QString dateTime(const QDateTime &value, const QString &format)
{
    // Delphi letters: yyyy, mm, dd, hh, nn (minutes), ss.
    QString qt;
    // Each letter is mapped alone, so "yyyy-mm-dd hh:nn" becomes "yyyy-MM-dd HH:mm". An m right
    // after an hour and a colon is taken as minutes.
    for (const QChar c : format) {
        if (c == u'm' || c == u'M') {
            const bool afterHour = qt.endsWith(QStringLiteral("HH:")) || qt.endsWith(QStringLiteral("H:"));
            qt += afterHour ? u'm' : u'M';
        } else if (c == u'n') {
            qt += u'm';
        } else if (c == u'h') {
            qt += u'H';
        } else {
            qt += c;
        }
    }
    return value.toString(qt);
}

} // namespace DisplayFormat
