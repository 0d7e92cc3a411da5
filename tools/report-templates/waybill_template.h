#pragma once

class TReportControl;

// Lays the waybill form out on an empty report, with the placeholders that bill printing fills.
void buildWaybillTemplate(TReportControl &report);
// The same fields at the same places, without labels or borders, for forms printed beforehand.
void buildPrePrintedWaybillTemplate(TReportControl &report);
// The shipment manifest: page placeholders and a data line of ten rows per page.
void buildManifestTemplate(TReportControl &report);
// A label for every piece of a waybill, 100 × 70 mm, with its code as a barcode.
void buildLabelTemplate(TReportControl &report);
