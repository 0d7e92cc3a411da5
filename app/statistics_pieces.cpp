/*
 * Small builders shared by the statistics windows: date pickers, read-only grids, column kinds and
 * printing with a caption.
 */
#include "statistics_pieces.h"

#include "data_grid.h"
#include "grid_printer.h"

#include <QDateEdit>

namespace StatisticsSupport {

QDateEdit *datePicker(const QString &objectName, const QDate &date)
{
    auto *edit = new QDateEdit(date);
    edit->setObjectName(objectName);
    edit->setDisplayFormat(DateFormat);
    edit->setCalendarPopup(true);
    return edit;
}

QDateEdit *datePicker(const QString &objectName, int daysBeforeToday)
{
    // Example: 30 gives a picker set to today minus 30 days.
    return datePicker(objectName, QDate::currentDate().addDays(-daysBeforeToday));
}

DataGrid *readOnlyGrid(DataSet *data, const QList<GridColumn> &columns, const QString &objectName)
{
    auto *grid = new DataGrid;
    grid->setObjectName(objectName);
    grid->setDataSet(data);
    grid->setColumns(columns);
    grid->setReadOnly(true);
    return grid;
}

GridColumn text(const QString &field, const QString &title) { return GridColumn(field, title); }

GridColumn money(const QString &field, const QString &title)
{
    // Money is shown with two decimals.
    return GridColumn(field, title).withFormat(QStringLiteral("0.00"));
}

GridColumn day(const QString &field, const QString &title) { return GridColumn(field, title).withFormat(DateFormat); }

// The footer shows the column's sum with two decimals.
GridColumn summed(GridColumn column) { return column.withFooter(GridFooter::sum(QStringLiteral("0.00"))); }

void printGrid(GridPrinter *printer, const QString &textAboveGrid, bool preview)
{
    printer->setTextAboveGrid(textAboveGrid);
    // The caption is set first, so a preview shows the same text as a print.
    preview ? printer->preview() : printer->print();
}
} // namespace StatisticsSupport
