#pragma once

#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

// A client-side row filter such as "ModuleId=3", "Name like '%张%' and Amount>=10"
// or "(a='x' or b<>'y') and c is not null". Values are literals, never SQL. In a "like"
// pattern "%" and "*" stand for any text, "_" for one character, and a backslash makes
// the character after it stand for itself ('50\%' matches "50%").
class RecordFilter
{
public:
    struct Node;
    // Resolves a field name to an index, or -1 when the data set has no such field.
    using Resolver = std::function<int(const QString &)>;
    using ValueAt = std::function<QVariant(int fieldIndex)>;

    // Throws DbError (usage) for a text it cannot read or an unknown field.
    static std::unique_ptr<RecordFilter> parse(const QString &text, const Resolver &resolve);
    // A typed text as it stands between the quotes of a "like" pattern and matches only
    // itself: "like '%" + likeText(typed) + "%'" finds the rows that contain it.
    static QString likeText(const QString &text);
    ~RecordFilter();

    bool matches(const ValueAt &valueAt) const;

private:
    RecordFilter() = default;
    std::unique_ptr<Node> m_root;
};
