#include "statistics_support.h"

#include "data_grid.h"
#include "dataset.h"

#include <QApplication>
#include <QDateEdit>

namespace StatisticsSupport {

QString countAgain(const QString &button)
{
    return QStringLiteral("查询条件已更改，请先按“%1”重新统计！").arg(button);
}

WaitCursor::WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
WaitCursor::~WaitCursor() { QApplication::restoreOverrideCursor(); }

QDateEdit *datePicker(const QString &objectName, int daysBeforeToday)
{
    auto *edit = new QDateEdit(QDate::currentDate().addDays(-daysBeforeToday));
    edit->setObjectName(objectName);
    edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    edit->setCalendarPopup(true);
    return edit;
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

void reopen(DataSet *data, const StatisticsQuery &query)
{
    data->close();
    data->setSql(query.sql);
    for (auto it = query.params.begin(); it != query.params.end(); ++it)
        data->setParam(it.key(), it.value());
    data->open();
}

GridColumn text(const QString &field, const QString &title) { return GridColumn(field, title); }
GridColumn money(const QString &field, const QString &title)
{
    return GridColumn(field, title).withFormat(QStringLiteral("0.00"));
}
GridColumn day(const QString &field, const QString &title)
{
    return GridColumn(field, title).withFormat(QStringLiteral("yyyy-MM-dd"));
}

GridPrinter *gridPrinter(DataGrid *grid, const PrintLayout &layout, QObject *parent)
{
    auto *printer = new GridPrinter(grid, parent);
    const double v = layout.verticalMm / 10, h = layout.horizontalMm / 10;
    printer->setMargins(QMarginsF(h, v, h, v));
    printer->setHeaderCenterText(layout.header);
    printer->setOptions(layout.options);
    printer->setPrintFont(QFont(QStringLiteral("宋体"), 9));
    return printer;
}
} // namespace StatisticsSupport
