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

Posting &Posting::addToBalance(const QString &table, const QString &column, const QString &keyColumn,
                               const QVariant &key, double amount)
{
    const QString sum = m_db.dialect().roundedToCents(QStringLiteral("coalesce(%1, 0) + :amount").arg(column));
    m_steps.append({QStringLiteral("update %1 set %2 = %3 where %4 = :key").arg(table, column, sum, keyColumn),
                    {{QStringLiteral("amount"), Money::round(amount)}, {QStringLiteral("key"), key}},
                    true});
    return *this;
}

void Posting::run()
{
    TransactionScope transaction(m_db);
    for (const Step &step : std::as_const(m_steps)) {
        const qint64 changed = m_db.execute(step.sql, step.params);
        if (step.oneRow && changed == 0)
            throw DbError::conflict();
        if (step.oneRow && changed > 1)
            throw DbError(QStringLiteral("A one-row change reached %1 rows: %2").arg(changed).arg(step.sql),
                          DbError::Kind::Usage);
    }
    transaction.commit();
}
