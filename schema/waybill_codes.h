#pragma once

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
