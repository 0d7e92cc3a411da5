#pragma once

#include "dataset.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// One condition row of the search window, as the user gave it.
struct SearchTerm
{
    QString join;  // "并且" or "或者": joins the row to the one before; the first row's is not used
    QString label; // a field's label (SearchFields::labelOf)
    QString op;    // "=", ">", "<", "<>", ">=", "<=" or "like"
    QString value; // as typed, or as the field shows its values
};

namespace SearchFields {
// The display label without the group of a two-level title ("托运人|简称" gives "简称").
QString labelOf(const Field &field);
// Labels of the visible fields, in field order: what the result grid can show.
QStringList displayLabels(const DataSet &dataSet);
// Labels of the visible fields a condition can name (no blobs, memos, identity keys or
// texts longer than 128 characters).
QStringList conditionLabels(const DataSet &dataSet);
// The first field, in field order, whose label is `label`; null when none is.
Field *fieldOfLabel(const DataSet &dataSet, const QString &label);
} // namespace SearchFields

// Puts the search window's conditions on a data set and takes them off again. A data set
// over a statement is searched by the database (SqlCondition, every value bound), so a
// million rows are not read to find a few; rows in memory, and conditions on calculated or
// lookup fields, are searched by the client filter. A condition the data set had before is
// kept and comes back when the search is removed.
//
// Values are checked against the field's type before anything runs: a text that is no
// number or date is refused with its reason. A value typed as the field shows it (the text
// of a coded value) is turned into the stored value by the field's own conversion. "like"
// matches the value anywhere in the field, "%", "_" and "\" being themselves. A date
// without a time stands for the whole day: "= 2025-03-05" finds every time of that day.
class SearchFilter
{
public:
    explicit SearchFilter(DataSet &target) : m_target(target) {}
    SearchFilter(const SearchFilter &) = delete;
    SearchFilter &operator=(const SearchFilter &) = delete;

    // The message that refuses the terms; nothing when they were applied. A refused search
    // leaves the data set unfiltered.
    std::optional<QString> apply(const QList<SearchTerm> &terms);
    bool isApplied() const { return m_applied != Mode::None; }
    // The data set's rows as before the search.
    void remove();
    // As remove(), staying on the row that is current now.
    void removeKeepingCurrent();

    // The condition the database runs for the terms; nothing (and the message) when they are
    // refused or must be searched on the client. For measuring and checking the SQL path.
    std::optional<SqlCondition> sqlCondition(const QList<SearchTerm> &terms, QString *refusal = nullptr) const;

    static QString wrongConditionMessage() { return QStringLiteral("所输入的查询条件不正确,请重新输入！"); }

private:
    enum class Mode { None, Sql, Client };

    void keepBase();
    bool applySql(const SqlCondition &condition);
    bool applyClient(const QString &filter);
    void removeSearch();
    QVariantList keyOfCurrent(QStringList *fields) const;

    DataSet &m_target;
    Mode m_applied = Mode::None;
    SqlCondition m_baseCondition;
    QString m_baseFilter;
    bool m_baseFiltered = false;
};
