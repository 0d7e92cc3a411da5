#pragma once

#include <QString>

#include <functional>

class DataSet;
class QWidget;
class TFormEReportEditor;

// Bill printing of waybills and shipment manifests: the values are the fields' display
// texts (names, not ids), filled into the templates in the shared "report" folder.
enum class WaybillForm {
    Plain,      // report/submitbill.ept
    PrePrinted, // report/submitbill_t.ept, the same fields placed for pre-printed forms
};

// A template of the shared "report" folder (sharedFilesFolder()).
QString reportTemplatePath(const QString &fileName);

// The current waybill of bills into the window; false after the user was told why not.
bool FillWaybillReport(TFormEReportEditor &window, const DataSet &bills, WaybillForm form);

// One label per piece (数量) of the current waybill of bills (report/label.ept), each with the
// code "单据号-i" as a barcode; false after the user was told why not.
bool FillLabelReport(TFormEReportEditor &window, const DataSet &bills);

// The current shipment of shipments with every waybill of waybills (report/consignbill.ept),
// as many pages as the template's rows per page need; false after the user was told why not.
bool FillManifestReport(TFormEReportEditor &window, const DataSet &shipments, DataSet &waybills);

// How a bill leaves the window that asked for it.
enum class BillOutput { Print, Preview };

// Runs one print or preview on a report window of its own, freed (with the pages of a
// multi-page job) however it ends. fill loads the window; nothing is output when it fails.
void OutputBill(QWidget *parent, BillOutput output, const std::function<bool(TFormEReportEditor &)> &fill);
