#pragma once

#include "data_grid.h"
#include "grid_column.h"
#include "grid_printer.h"
#include "statistics_queries.h"

#include <QDate>
#include <QMarginsF>

class DataSet;
class QDateEdit;

// Pieces the statistics windows share.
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

// "起始日期" starts 30 days before today, "终止日期" is today.
QDateEdit *datePicker(const QString &objectName, int daysBeforeToday);
DataGrid *readOnlyGrid(DataSet *data, const QList<GridColumn> &columns, const QString &objectName);
// Opens the data set on the statement and its values, run off the GUI thread with the busy
// box; false, with the figures shown before, when the clerk cancelled.
bool reopen(DataSet *data, const StatisticsQuery &query);
// The sum of a field over the rows of an open data set.
double sumOf(DataSet *data, const QString &field);

GridColumn text(const QString &field, const QString &title);
GridColumn money(const QString &field, const QString &title);
GridColumn day(const QString &field, const QString &title);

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
