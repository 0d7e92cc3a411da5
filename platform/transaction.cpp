/*
 * Runs Database transactions: begin, commit and rollback, savepoints around attempts that may fail
 * on their own, and listeners told the outcome. A failed step marks the transaction failed instead
 * of ending it, and commit then rolls back and throws. Only the outermost TransactionScope begins
 * and ends the transaction; an inner one left without commit fails it.
 */
#include "database.h"

#include "database_backends.h"
#include "prompt_hold.h"

#include <QLoggingCategory>

namespace {
Q_LOGGING_CATEGORY(lcTransaction, "freight.transaction")
}

// Transaction control statements: never counted as writes, never failing the transaction.
void Database::control(const QString &sql)
{
    prepareWrite();
    m_backend->execute(sql, {});
}

void Database::beginTransaction()
{
    reconnectIfLost();
    control(m_dialect->beginTransaction());
    m_transaction.open = true;
    // The prompt hold lives in the transaction state and goes when endTransaction replaces that
    // state.
    m_transaction.prompts = std::make_unique<PromptHold>();
}

void Database::commit()
{
    if (m_transaction.failed) {
        // Copied first because rollback resets the transaction state, reason included.
        const QString reason = m_transaction.reason;
        rollback();
        throw DbError(QStringLiteral("The transaction was rolled back because a step inside it failed: %1").arg(reason),
                      DbError::Kind::TransactionFailed);
    }
    try {
        control(QStringLiteral("COMMIT"));
    } catch (const DbError &) {
        rollback();
        throw;
    }
    endTransaction(true);
}

void Database::rollback()
{
    try {
        control(QStringLiteral("ROLLBACK"));
    } catch (const DbError &e) {
        qCWarning(lcTransaction) << "rollback failed, the server has ended the transaction:" << e.message();
    }
    endTransaction(false);
}

// The listeners learn the outcome before the prompt hold ends, so that messages kept
// during the transaction are shown over rows that match the database.
void Database::endTransaction(bool committed)
{
    // The state is reset before the listeners run, so they see no open transaction. `ended` keeps
    // the listeners and prompt hold until the function returns.
    const Transaction ended = std::exchange(m_transaction, {});
    for (const TransactionListener &listener : ended.listeners) {
        try {
            listener(committed);
        } catch (const DbError &e) {
            qCWarning(lcTransaction) << "a data set could not show the rows after the transaction:" << e.message();
        }
    }
}

void Database::failTransaction(const QString &reason)
{
    // Only the first reason is kept. Nothing is recorded while a savepoint is open: the attempt
    // rolls back to it and the transaction stays usable.
    if (!m_transaction.open || m_transaction.failed || m_transaction.savepoints > 0)
        return;
    m_transaction.failed = true;
    m_transaction.reason = reason;
}

void Database::refuseInFailedTransaction() const
{
    if (m_transaction.failed)
        throw DbError(QStringLiteral("The transaction has failed (%1); nothing more runs in it until it is rolled back.")
                          .arg(m_transaction.reason),
                      DbError::Kind::TransactionFailed);
}

void Database::attempt(const std::function<void()> &steps)
{
    if (!m_transaction.open) {
        steps();
        return;
    }
    refuseInFailedTransaction();
    // Names carry the nesting depth: freight_attempt_0 for the outermost attempt,
    // freight_attempt_1 inside it.
    const QString savepoint = QStringLiteral("freight_attempt_%1").arg(m_transaction.savepoints);
    control(QStringLiteral("SAVEPOINT ") + savepoint);
    ++m_transaction.savepoints;
    try {
        steps();
    } catch (...) {
        // The depth drops first, so if the rollback to the savepoint fails in the outermost
        // attempt, failTransaction records it. The original exception is rethrown either way.
        --m_transaction.savepoints;
        try {
            control(QStringLiteral("ROLLBACK TO SAVEPOINT ") + savepoint);
            control(QStringLiteral("RELEASE SAVEPOINT ") + savepoint);
        } catch (const DbError &e) {
            failTransaction(e.message());
        }
        throw;
    }
    --m_transaction.savepoints;
    control(QStringLiteral("RELEASE SAVEPOINT ") + savepoint);
}

void Database::enlist(const void *owner, TransactionListener listener)
{
    if (m_transaction.open)
        m_transaction.listeners.insert(owner, std::move(listener));
}

void Database::delist(const void *owner) { m_transaction.listeners.remove(owner); }

TransactionScope::TransactionScope(Database &db) : m_db(db)
{
    if (!db.inTransaction()) {
        db.beginTransaction();
        m_owns = true;
    }
}

TransactionScope::~TransactionScope()
{
    if (m_done)
        return;
    // Left without commit, as when an exception unwinds: an owned transaction rolls back, and a
    // joined one is marked failed so its owner's commit refuses.
    if (m_owns)
        m_db.rollback();
    else
        m_db.failTransaction(QStringLiteral("a step inside the transaction did not complete"));
}

void TransactionScope::commit()
{
    m_done = true;
    if (m_owns)
        m_db.commit();
    else
        m_db.refuseInFailedTransaction();
}
