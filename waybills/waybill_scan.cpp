#include "waybill_scan.h"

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
    static const QRegularExpression label(QStringLiteral("^(.+)-[1-9][0-9]*$"));
    const QRegularExpressionMatch piece = label.match(code);
    return piece.hasMatch() ? waybillOfCode(db, piece.captured(1)) : std::nullopt;
}

QString unknownWaybillMessage(const QString &scanned)
{
    return QStringLiteral("找不到托运单“%1”！").arg(scanned.trimmed());
}

LoadingCheck checkLoading(Database &db, const ScannedWaybill &waybill, std::optional<int> shipmentId, int sessionId)
{
    const QList<SqlRecord> rows = db.rows(
        QStringLiteral("select w.DeliveryOK, w.ReciveOK, w.ConsignBillID, w.LoadSessionID, c.BillCode as ShipmentCode "
                       "from Work_SubmitBill w left join Work_ConsignBill c on c.ConsignBillID = w.ConsignBillID "
                       "where w.SubmitBillID = :id"),
        {{QStringLiteral("id"), waybill.id}});
    if (rows.isEmpty())
        return {false, unknownWaybillMessage(waybill.billCode)};
    const SqlRecord &w = rows.first();
    const auto number = [&w](const char *column) { return w.value(QString::fromLatin1(column)).toInt(); };
    if (number("DeliveryOK") == 0) {
        const int shipment = number("ConsignBillID");
        const bool beingLoaded = shipment == -1;
        if (beingLoaded ? !shipmentId && number("LoadSessionID") == sessionId : shipmentId == shipment)
            return {true, {}};
        return {false, beingLoaded ? QStringLiteral("托运单“%1”正在其他发货单上装车！").arg(waybill.billCode)
                                   : QStringLiteral("托运单“%1”已装在发货单“%2”上！")
                                         .arg(waybill.billCode, w.value(QStringLiteral("ShipmentCode")).toString())};
    }
    if (number("ReciveOK") == 0)
        return {false, QStringLiteral("托运单“%1”已到货，不能装车！").arg(waybill.billCode)};
    return {};
}

ScanBox::ScanBox(QWidget *parent) : QLineEdit(parent)
{
    setObjectName(QStringLiteral("ScanBox"));
    setPlaceholderText(QStringLiteral("扫描或输入托运单号"));
    setToolTip(QStringLiteral("扫描托运单或标签上的条码，或输入托运单号后按回车"));
    setClearButtonEnabled(true);
    setMaximumWidth(200);
    connect(this, &QLineEdit::returnPressed, this, [this] {
        const QString code = text().trimmed();
        clear();
        if (!code.isEmpty())
            emit scanned(code);
    });
}
