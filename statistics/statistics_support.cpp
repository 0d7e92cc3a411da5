/*
 * Helpers shared by the statistics windows: the re-count message, reopening a data set behind the
 * busy dialog, summing a column, and building a grid printer from a print layout.
 */
#include "statistics_support.h"

#include "busy_dialog.h"
#include "dataset.h"

namespace StatisticsSupport {

QString countAgain(const QString &button)
{
    return QStringLiteral("查询条件已更改，请先按“%1”重新统计！").arg(button);
}

bool reopen(DataSet *data, const StatisticsQuery &query)
{
    // The data set's parent is passed as the dialog's parent only if it is a widget; otherwise
    // qobject_cast gives null.
    return BusyDialog::reopen(data, query.sql, query.params, qobject_cast<QWidget *>(data->parent()));
}

double sumOf(DataSet *data, const QString &field)
{
    // All rows are fetched before the loop reads rowCount.
    data->fetchAll();
    double sum = 0;
    for (qsizetype i = 0; i < data->rowCount(); ++i)
        sum += data->storeValue(data->storeRowAt(i), field).toDouble();
    return sum;
}

GridPrinter *gridPrinter(DataGrid *grid, const PrintLayout &layout, QObject *parent)
{
    auto *printer = new GridPrinter(grid, parent);
    // The margins are passed as a tenth of the millimetre values, e.g. 15 mm becomes 1.5.
    const double v = layout.verticalMm / 10, h = layout.horizontalMm / 10;
    printer->setMargins(QMarginsF(h, v, h, v));
    printer->setHeaderCenterText(layout.header);
    printer->setOptions(layout.options);
    printer->setPrintFont(QFont(QStringLiteral("宋体"), 9));
    return printer;
}
} // namespace StatisticsSupport
