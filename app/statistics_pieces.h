#pragma once

#include "database.h"
#include "grid_column.h"

#include <QDate>
#include <QList>
#include <QString>

class DataGrid;
class DataSet;
class GridPrinter;
class QDateEdit;

// One statement of a statistics or query window with its bound values, built without a
// window so that the benchmark and the tests run exactly what the windows run. Date ranges
// are half-open on the raw column (from the first day's midnight to the midnight after the
// last), so that an index serves them and the whole last day counts.
struct StatisticsQuery
{
    QString sql;
    SqlParams params;
};

// What the windows of statistics, queries and vehicle statistics build alike.
namespace StatisticsSupport {
inline const QString DateFormat = QStringLiteral("yyyy-MM-dd");

// A date picker with its calendar; "起始日期" pickers usually start 30 days before today.
QDateEdit *datePicker(const QString &objectName, const QDate &date);
QDateEdit *datePicker(const QString &objectName, int daysBeforeToday);
// A grid that only shows rows.
DataGrid *readOnlyGrid(DataSet *data, const QList<GridColumn> &columns, const QString &objectName);

GridColumn text(const QString &field, const QString &title);
GridColumn money(const QString &field, const QString &title);
GridColumn day(const QString &field, const QString &title);
// The column's sum in the footer, as money.
GridColumn summed(GridColumn column);

// The text above the grid is set on every print: it names the figures printed now.
void printGrid(GridPrinter *printer, const QString &textAboveGrid, bool preview);
} // namespace StatisticsSupport
