/*
 * Collects a posting's statements as steps and runs them in order inside one TransactionScope.
 * write() adds a step whose row count is not checked. claim() and addToBalance() add steps that
 * must change exactly one row. When such a step changes nothing, run() uses a claim's probe to
 * tell a record flagged elsewhere (DoneElsewhere) from a changed or missing one (conflict). Any
 * throw leaves run() before commit(). unlessDoneElsewhere() turns DoneElsewhere into a false
 * return.
 */
#include "posting.h"

#include "money.h"

Posting &Posting::write(const QString &sql, const SqlParams &params)
{
    m_steps.append({sql, params, false});
    return *this;
}

Posting &Posting::claim(const QString &sql, const SqlParams &params)
{
    m_steps.append({sql, params, true});
    return *this;
}

Posting &Posting::claim(const RecordClaim &r)
{
    QStringList assignments;
    // Each value gets its own prefixed bind name (claimKey, set_X, read_X), so a column that is
    // both set and read binds two separate values.
    SqlParams params{{QStringLiteral("claimKey"), r.key}};
    if (!r.flag.isEmpty())
        assignments << QStringLiteral("%1 = 1").arg(r.flag);
    for (auto it = r.set.cbegin(); it != r.set.cend(); ++it) {
        assignments << QStringLiteral("%1 = :set_%1").arg(it.key());
        params.insert(QStringLiteral("set_") + it.key(), it.value());
    }
    // Without anything to set, the claim writes the key over itself: the row stays as it is,
    // locked as read until the commit.
    if (assignments.isEmpty())
        assignments << QStringLiteral("%1 = %1").arg(r.keyColumn);
    QString where = QStringLiteral("%1 = :claimKey").arg(r.keyColumn);
    if (!r.flag.isEmpty())
        where += QStringLiteral(" and coalesce(%1, 0) = 0").arg(r.flag);
    for (auto it = r.asRead.cbegin(); it != r.asRead.cend(); ++it) {
        const QString param = QStringLiteral(":read_") + it.key();
        const int type = it.value().typeId();
        // A null read value becomes "is null" with no bound parameter, because "= null" never
        // matches a row.
        if (it.value().isNull())
            where += QStringLiteral(" and %1 is null").arg(it.key());
        // A date typed as a day alone and the same day read back as a date-time are one value.
        else if (type == QMetaType::QDateTime || type == QMetaType::QDate)
            where += QStringLiteral(" and ") + m_db.dialect().sameSecond(it.key(), param);
        else
            where += QStringLiteral(" and %1 = %2").arg(it.key(), param);
        if (!it.value().isNull())
            params.insert(param.mid(1), it.value());
    }
    Step step{QStringLiteral("update %1 set %2 where %3").arg(r.table, assignments.join(QStringLiteral(", ")), where),
              params, true};
    // Only flagged claims get a probe. Without one, a claim that changed no row is always a
    // conflict in run().
    if (!r.flag.isEmpty())
        step.flaggedProbe = QStringLiteral("select 1 from %1 where %2 = :claimKey and coalesce(%3, 0) <> 0")
                                .arg(r.table, r.keyColumn, r.flag);
    m_steps.append(step);
    return *this;
}

Posting &Posting::addToBalance(const QString &table, const QString &column, const QString &keyColumn,
                               const QVariant &key, double amount)
{
    // The sum is computed in SQL from the column's current value, with null counted as 0, and
    // rounded by the dialect, so concurrent postings add up instead of overwriting each other.
    const QString sum = m_db.dialect().roundedToCents(QStringLiteral("coalesce(%1, 0) + :amount").arg(column));
    // Money::round is applied here as well, so the caller's amount is bound rounded to the cent.
    m_steps.append({QStringLiteral("update %1 set %2 = %3 where %4 = :key").arg(table, column, sum, keyColumn),
                    {{QStringLiteral("amount"), Money::round(amount)}, {QStringLiteral("key"), key}},
                    true});
    return *this;
}

void Posting::run()
{
    // Opened before the first step; a throw from any step leaves before commit().
    TransactionScope transaction(m_db);
    for (const Step &step : std::as_const(m_steps)) {
        const qint64 changed = m_db.execute(step.sql, step.params);
        // DoneElsewhere only when the probe finds the record with its flag set; otherwise the row
        // was changed, deleted or never there, which is a conflict.
        if (step.oneRow && changed == 0) {
            if (!step.flaggedProbe.isEmpty()
                && m_db.scalar(step.flaggedProbe, {{QStringLiteral("claimKey"), step.params.value("claimKey")}}).isValid())
                throw DbError::doneElsewhere();
            throw DbError::conflict();
        }
        // More than one changed row is reported as a usage error that includes the statement, not
        // as a conflict.
        if (step.oneRow && changed > 1)
            throw DbError(QStringLiteral("A one-row change reached %1 rows: %2").arg(changed).arg(step.sql),
                          DbError::Kind::Usage);
    }
    transaction.commit();
}

bool unlessDoneElsewhere(const std::function<void()> &command)
{
    // Only a DbError of kind DoneElsewhere is absorbed; the rethrow keeps every other DbError, and
    // other exception types are not caught.
    try {
        command();
    } catch (const DbError &e) {
        if (e.kind() == DbError::Kind::DoneElsewhere)
            return false;
        throw;
    }
    return true;
}
