#pragma once

class DataSet;

// The rules of the shipment record (Work_ConsignBill) that hold wherever it is edited.
namespace ShipmentRecord {

// A new shipment draws its number and starts unconfirmed, unsettled and by own vehicle; a
// shipment is stored only with its number, date and total freight, its amounts rounded to
// the cent; a number that another workstation stored first is drawn again; the driver
// shows by name.
void setUp(DataSet &consignBills);

} // namespace ShipmentRecord
