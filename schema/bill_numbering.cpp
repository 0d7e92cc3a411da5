/*
 * Issues bill codes from a per-table counter row in Sys_TableDefines: one update moves the counter
 * and returns the number it held, which is zero-padded behind the row's Prefix. Lock timeouts are
 * rethrown as a Busy error with a message for the user. retryOnCodeCollision installs a post-error
 * handler on a DataSet that draws a fresh code and asks for a retry.
 */
#include "bill_numbering.h"

#include "dataset.h"

namespace BillNumbering {

namespace {
QString drawNext(Database &db, const QString &tableName)
{
    TransactionScope tx(db);
    // The update returns NextNo - 1, the value before the increment: a row holding 42 is left at
    // 43 and 42 is issued.
    const auto rows = db.executeReturning(
        QStringLiteral("update Sys_TableDefines set NextNo = NextNo + 1, NextID = NextID + 1, Currentdate = %1 "
                       "where TableName = :t returning NextNo - 1 as No, Prefix, NoLength")
            .arg(db.dialect().now()),
        {{"t", tableName}});
    if (rows.isEmpty())
        throw DbError(QStringLiteral("没有编号序列：%1").arg(tableName));
    tx.commit();
    const SqlRecord &r = rows.first();
    // NoLength is clamped to 1..MaxNoLength before padding.
    const int length = qBound(1, r.value("NoLength").toInt(), MaxNoLength);
    // Prefix "FH", number 42 and length 6 give "FH000042"; a number longer than the length is not
    // cut.
    return r.value("Prefix").toString() + QStringLiteral("%1").arg(r.value("No").toLongLong(), length, 10, QChar(u'0'));
}
} // namespace

// The counter's row stays locked until the drawing transaction ends; a draw behind
// another workstation's open one waits only as long as the connection waits for a lock.
QString getNewBillNo(Database &db, const QString &tableName, const QString &)
{
    try {
        return drawNext(db, tableName);
    } catch (const DbError &e) {
        // Errors other than Busy are rethrown unchanged.
        if (e.kind() != DbError::Kind::Busy)
            throw;
        throw DbError(QStringLiteral("另一个工作站正在取号，等待超时，没有取到新编号，请稍后再试。"), DbError::Kind::Busy);
    }
}

void retryOnCodeCollision(DataSet &dataSet, const QString &constraint, const QString &tableName,
                          const QString &codeField)
{
    dataSet.onPostError = [constraint, tableName, codeField](DataSet &ds, const DbError &e) {
        // Only a unique violation on this constraint, compared without regard to case, triggers a
        // new code; the names are captured by value so the handler outlives the caller's strings.
        if (!e.isUniqueViolation() || e.constraintName().compare(constraint, Qt::CaseInsensitive) != 0)
            return DataSet::PostErrorAction::Fail;
        ds.setValue(codeField, getNewBillNo(*ds.database(), tableName, codeField));
        return DataSet::PostErrorAction::Retry;
    };
}

} // namespace BillNumbering
