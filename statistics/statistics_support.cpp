#include "statistics_support.h"

#include "dataset.h"

#include <QApplication>

namespace StatisticsSupport {

QString countAgain(const QString &button)
{
    return QStringLiteral("查询条件已更改，请先按“%1”重新统计！").arg(button);
}

WaitCursor::WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
WaitCursor::~WaitCursor() { QApplication::restoreOverrideCursor(); }

void reopen(DataSet *data, const StatisticsQuery &query)
{
    data->close();
    data->setSql(query.sql);
    for (auto it = query.params.begin(); it != query.params.end(); ++it)
        data->setParam(it.key(), it.value());
    data->open();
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
