/*
 * Resolves what a scanner typed to a waybill. The trimmed text is looked up as a BillCode. Only
 * when no waybill has it is a trailing -N label suffix stripped and the rest looked up once more.
 */
#include "waybill_codes.h"

#include "database.h"

#include <QRegularExpression>

namespace {

std::optional<ScannedWaybill> waybillOfCode(Database &db, const QString &code)
{
    const QList<SqlRecord> rows = db.rows(
        QStringLiteral("select SubmitBillID, BillCode from Work_SubmitBill where BillCode = :code"),
        {{QStringLiteral("code"), code}});
    if (rows.isEmpty())
        return std::nullopt;
    return ScannedWaybill{rows.first().value(QStringLiteral("SubmitBillID")).toInt(),
                          rows.first().value(QStringLiteral("BillCode")).toString()};
}

} // namespace

std::optional<ScannedWaybill> findScannedWaybill(Database &db, const QString &scanned)
{
    const QString code = scanned.trimmed();
    if (code.isEmpty())
        return std::nullopt;
    // A waybill's own code wins: numbering may put a dash and digits into codes too.
    if (std::optional<ScannedWaybill> own = waybillOfCode(db, code))
        return own;
    // For example "A-12-3" retries with "A-12", while "A-0" and "A-" do not match, because the
    // suffix must start with 1 to 9.
    static const QRegularExpression label(QStringLiteral("^(.+)-[1-9][0-9]*$"));
    const QRegularExpressionMatch piece = label.match(code);
    return piece.hasMatch() ? waybillOfCode(db, piece.captured(1)) : std::nullopt;
}

QString unknownWaybillMessage(const QString &scanned)
{
    return QStringLiteral("找不到托运单“%1”！").arg(scanned.trimmed());
}
