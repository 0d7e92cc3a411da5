#pragma once

class TReportControl;

// Lays the waybill form out on an empty report, with the placeholders that bill printing fills.
void buildWaybillTemplate(TReportControl &report);
