#pragma once

#include <QLineEdit>
#include <QString>

#include <optional>

class Database;

// A hand scanner types the code it reads and Enter. Waybills are found by their code, or by
// the code of one of their labels, "托运单号-i".
struct ScannedWaybill
{
    int id = 0;
    QString billCode;
};

// The waybill a scanned code stands for; none when no waybill has it.
std::optional<ScannedWaybill> findScannedWaybill(Database &db, const QString &scanned);
// "找不到托运单“…”！"
QString unknownWaybillMessage(const QString &scanned);

// Where a scanned waybill stands for loading onto a shipment: the stored one `shipmentId`,
// or a new one this workstation's session `sessionId` is loading.
struct LoadingCheck
{
    bool onThisShipment = false;
    QString refusal; // why it cannot be loaded; empty when it can
};
LoadingCheck checkLoading(Database &db, const ScannedWaybill &waybill, std::optional<int> shipmentId, int sessionId);

// The scan field of a window: takes what the scanner types, hands it on at Enter and is
// empty again for the next piece.
class ScanBox : public QLineEdit
{
    Q_OBJECT
public:
    explicit ScanBox(QWidget *parent = nullptr);

signals:
    void scanned(const QString &code);
};
