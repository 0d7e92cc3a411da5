#pragma once

#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

// A client-side row filter such as "ModuleId=3", "Name like '%张%' and Amount>=10"
// or "(a='x' or b<>'y') and c is not null". Values are literals, never SQL.
class RecordFilter
{
public:
    struct Node;
    // Resolves a field name to an index, or -1 when the data set has no such field.
    using Resolver = std::function<int(const QString &)>;
    using ValueAt = std::function<QVariant(int fieldIndex)>;

    // Throws DbError (usage) for a text it cannot read or an unknown field.
    static std::unique_ptr<RecordFilter> parse(const QString &text, const Resolver &resolve);
    ~RecordFilter();

    bool matches(const ValueAt &valueAt) const;

private:
    RecordFilter() = default;
    std::unique_ptr<Node> m_root;
};
