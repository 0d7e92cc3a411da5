#pragma once

#include "data_grid.h"
#include "grid_printer.h"
#include "statistics_pieces.h"
#include "account_statistics_queries.h"

#include <QDate>
#include <QMarginsF>

class DataSet;

// Pieces the statistics windows share beyond those of every statistics window.
namespace StatisticsSupport {
// Printing is refused while the pickers show another range than the figures were counted
// for: a heading must never put one range's dates beside another range's totals.
QString countAgain(const QString &button = QStringLiteral("统计"));

struct Range
{
    QDate from;
    QDate to;
    bool operator==(const Range &) const = default;
};

// Opens the data set on the statement and its values, run off the GUI thread with the busy
// box; false, with the figures shown before, when the clerk cancelled.
bool reopen(DataSet *data, const StatisticsQuery &query);
// The sum of a field over the rows of an open data set.
double sumOf(DataSet *data, const QString &field);

// Margins in millimetres, as the printouts were laid out: top and bottom, left and right.
struct PrintLayout
{
    QString header;
    double verticalMm = 0;
    double horizontalMm = 0;
    GridPrinter::Options options;
};
GridPrinter *gridPrinter(DataGrid *grid, const PrintLayout &layout, QObject *parent);
} // namespace StatisticsSupport
