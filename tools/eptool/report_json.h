#pragma once

#include <QJsonObject>

class TReportControl;

// The whole model, with the rectangles of the last layout, for inspection and diffs.
QJsonObject reportToJson(const TReportControl &report);
