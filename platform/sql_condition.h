#pragma once

#include "database.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

// A condition on the rows of a statement, built from (field, operator, value) terms
// joined with and/or; the search and filter of SQL-backed data sets. Every value is a
// bound parameter. Text matching ignoring case folds A-Z only, on both databases alike,
// whatever the server's locale; Chinese text has no case and matches as written.
class SqlCondition
{
public:
    enum class Op {
        Equal, NotEqual, Less, LessOrEqual, Greater, GreaterOrEqual,
        // value .. value2 inclusive; two dates (QDate) take in the whole last day.
        Between,
        // The value's text matches itself: "%", "_" and the escape character are escaped.
        Contains, StartsWith, EndsWith,
        IsNull, IsNotNull
    };
    enum class Case { Sensitive, Insensitive };

    // An empty condition matches every row.
    SqlCondition() = default;
    SqlCondition(const QString &field, Op op, const QVariant &value = {}, const QVariant &value2 = {},
                 Case textCase = Case::Sensitive);
    static SqlCondition allOf(const QList<SqlCondition> &terms);
    static SqlCondition anyOf(const QList<SqlCondition> &terms);
    SqlCondition operator&&(const SqlCondition &other) const { return allOf({*this, other}); }
    SqlCondition operator||(const SqlCondition &other) const { return anyOf({*this, other}); }
    bool isEmpty() const { return m_node == nullptr; }
    // The names of the fields the condition reads.
    QStringList fields() const;

    // What a field name stands for in the statement: an SQL expression and its type.
    struct Column
    {
        QString expression;
        FieldType type = FieldType::Unknown;
    };
    // Finds a field's column; throws DbError (usage) for a field it does not know.
    using Resolver = std::function<Column(const QString &field)>;

    // The condition as SQL for a where clause; its values are added to params as
    // ":<prefix>N". An empty condition gives "1=1".
    QString toSql(const SqlDialect &dialect, const Resolver &resolve, SqlParams &params,
                  const QString &prefix = QStringLiteral("cond_")) const;

    struct Node;

private:
    explicit SqlCondition(std::shared_ptr<const Node> node) : m_node(std::move(node)) {}
    static SqlCondition join(bool all, const QList<SqlCondition> &terms);
    std::shared_ptr<const Node> m_node;
};

// "a, b DESC" as field names with their direction, for sorting in SQL.
struct SqlSortKey
{
    QString field;
    bool descending = false;
};
QList<SqlSortKey> parseSortKeys(const QString &sort);
