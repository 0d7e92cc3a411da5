#pragma once

#include "scan_box.h"
#include "waybill_codes.h"

#include <QString>

#include <optional>

class Database;

// Where a scanned waybill stands for loading onto a shipment: the stored one `shipmentId`,
// or a new one this workstation's session `sessionId` is loading.
struct LoadingCheck
{
    bool onThisShipment = false;
    QString refusal; // why it cannot be loaded; empty when it can
};
LoadingCheck checkLoading(Database &db, const ScannedWaybill &waybill, std::optional<int> shipmentId, int sessionId);
