#pragma once

#include <QString>
#include <optional>

class DataSet;
class TDMYwcl;

// The rules of the waybill record, for the data sets over Work_SubmitBill:
//   WaybillRecords::install(*bills, module);
namespace WaybillRecords {

// A new waybill: its number drawn from the "Work_SubmitBill" series and the status columns
// of an unshipped, unsettled waybill.
void setCreationDefaults(DataSet &bills);

// The first check the pending waybill fails, as the clerk is told; nothing when it passes.
std::optional<QString> refusal(const DataSet &bills);

// The shown texts of the waybill's coded and key columns: consignor and consignee names,
// payment owners, pickup method, 需要回单 as 是/否. Key columns show through the module's
// lists, read once per change of a list.
void installDisplay(DataSet &bills, TDMYwcl &module);

// Creation defaults, the checks before a store (the first failed one refuses it), a fresh
// number when another workstation took the drawn one, and the display conversions.
void install(DataSet &bills, TDMYwcl &module);

} // namespace WaybillRecords
