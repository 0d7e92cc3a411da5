#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

class SqlDialect;

// The one description of a table: the schema is created from it, and data sets, grids,
// entry areas and the checks before a row is stored take their columns' labels, sizes,
// formats and rules from it. A window names the table and states only what differs.
//
//   TableDef{"Info_Dept",
//            {{"DeptId", T::Identity},
//             ColumnDef{"DeptName", T::Text, 64}.labelled("部门").requiredAs()},
//            {},
//            {IndexDef{"UQ_Dept_DeptName", {"DeptName"}, true}.refusing("您已输入此部门！")}}

// Neutral column types; each database maps them to its own.
enum class ColumnType { Identity, Integer, Float, Text, LongText, DateTime, Bit, Binary };

// A stored value of a coded column and the text shown for it.
struct CodedValue
{
    QVariant value;
    QString text;
};

// The column holds a key of another table and is shown as that table's resultColumn.
struct LookupDef
{
    QString table;
    QString keyColumn;
    QString resultColumn;
    bool isValid() const { return !table.isEmpty(); }
};

struct ColumnDef
{
    QString name;
    ColumnType type = ColumnType::Text;
    int size = 0;         // Text: the most characters it holds
    bool notNull = false;
    QString defaultValue; // an SQL literal valid on both databases, e.g. "0" or "''"

    QString label;         // display label, grid title, editor caption; empty: the name
    QString format;        // display format such as "0.00" or "yyyy-mm-dd"
    int displayWidth = 0;  // grid width in characters; 0: the grid's choice
    bool required = false; // refused empty (null, or only blanks for a text)
    QString requiredMessage;
    QList<CodedValue> codes;
    QStringList choices; // texts offered for entry; the chosen text is stored
    LookupDef lookup;
    QString group; // entry area: "tab" or "tab/group"; empty: the first tab, no group
    bool readOnly = false;
    // Float: an amount of money, typed strictly, stored rounded to the cent, shown "0.00".
    // Other floats (weights, unit prices) keep the precision they are given.
    bool money = false;

    ColumnDef &labelled(const QString &text) { label = text; return *this; }
    // Required columns are not null in the schema too.
    ColumnDef &requiredAs(const QString &message = {}) { required = notNull = true; requiredMessage = message; return *this; }
    // Refused empty when a row is stored, but left nullable in the schema: a column of a
    // table already in use, whose old rows may be empty.
    ColumnDef &requiredOnEntry(const QString &message = {}) { required = true; requiredMessage = message; return *this; }
    ColumnDef &holdingMoney() { money = true; format = QStringLiteral("0.00"); return *this; }
    ColumnDef &formatted(const QString &displayFormat) { format = displayFormat; return *this; }
    ColumnDef &widthChars(int characters) { displayWidth = characters; return *this; }
    ColumnDef &coded(const QList<CodedValue> &values) { codes = values; return *this; }
    ColumnDef &choosing(const QStringList &texts) { choices = texts; return *this; }
    ColumnDef &lookingUp(const QString &table, const QString &key, const QString &result) { lookup = {table, key, result}; return *this; }
    ColumnDef &inGroup(const QString &entryGroup) { group = entryGroup; return *this; }
    ColumnDef &defaulting(const QString &sqlLiteral) { defaultValue = sqlLiteral; return *this; }
    ColumnDef &shownOnly() { readOnly = true; return *this; }

    QString displayLabel() const { return label.isEmpty() ? name : label; }
    // What a refused empty value says.
    QString missingMessage() const;
    // What a refused over-long text says.
    QString tooLongMessage() const;
    bool isText() const { return type == ColumnType::Text || type == ColumnType::LongText; }
    // The shown text of a stored code, empty for a value outside the list; and the code of
    // a text, invalid for a text outside the list.
    QString textOfCode(const QVariant &value) const;
    QVariant codeOfText(const QString &text) const;
};

struct IndexDef
{
    QString name;
    QStringList columns;
    bool unique = false;
    QString message;         // unique: what a duplicate says; empty: a generic text
    bool ignoreCase = false; // unique: "ABC" and "abc" count as the same
    // unique: a post looks for a duplicate first and refuses it with the message. Off for a
    // code that its writer repairs when the server refuses it (a bill code drawn again).
    bool checkedBeforePost = true;

    IndexDef &refusing(const QString &duplicateMessage) { message = duplicateMessage; return *this; }
    IndexDef &ignoringCase() { ignoreCase = true; return *this; }
    IndexDef &repairedByWriter() { checkedBeforePost = false; return *this; }
    QString duplicateMessage() const;
};

struct TableDef
{
    QString name;
    QList<ColumnDef> columns;
    QStringList primaryKey; // not needed when a column is the identity key
    QList<IndexDef> indexes;

    QStringList createStatements(const SqlDialect &dialect) const;
    // Found ignoring case; null when the table has no such column or index.
    const ColumnDef *column(const QString &name) const;
    const IndexDef *index(const QString &name) const;
    // The key that identifies a row: the identity column, else the primary key.
    QStringList keyColumns() const;
};
