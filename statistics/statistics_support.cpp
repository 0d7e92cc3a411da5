#include "statistics_support.h"

#include "busy_dialog.h"
#include "data_grid.h"
#include "dataset.h"

#include <QDateEdit>

namespace StatisticsSupport {

QString countAgain(const QString &button)
{
    return QStringLiteral("查询条件已更改，请先按“%1”重新统计！").arg(button);
}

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

bool reopen(DataSet *data, const StatisticsQuery &query)
{
    return BusyDialog::reopen(data, query.sql, query.params, qobject_cast<QWidget *>(data->parent()));
}

double sumOf(DataSet *data, const QString &field)
{
    data->fetchAll();
    double sum = 0;
    for (qsizetype i = 0; i < data->rowCount(); ++i)
        sum += data->storeValue(data->storeRowAt(i), field).toDouble();
    return sum;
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
