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

// The hourglass while a statement runs, restored on any way out.
class WaitCursor
{
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

// "起始日期" starts 30 days before today, "终止日期" is today.
QDateEdit *datePicker(const QString &objectName, int daysBeforeToday);
DataGrid *readOnlyGrid(DataSet *data, const QList<GridColumn> &columns, const QString &objectName);
// Closes the data set and opens it on the statement and its values.
void reopen(DataSet *data, const StatisticsQuery &query);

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
