/*
 * Configures the property register as a master file window: its own query over Info_Property
 * becomes the main data set, the same eight columns in the same order make both the entry area and
 * the read-only grid, and the printout header is left-aligned.
 */
#include "property_window.h"

#include "dataset.h"

#include <QDate>
#include <QDateTime>

TFmProperty::TFmProperty(QWidget *parent) : TFormMasterFile(parent)
{
    setObjectName(QStringLiteral("FmProperty"));
    setWindowTitle(QStringLiteral("财产登记"));
    auto *property = new DataSet(Database::shared(), this);
    property->setObjectName(QStringLiteral("ADOQuery"));
    property->setSql(QStringLiteral("select * from Info_Property"));
    // A new row's BuyDate is today at midnight, since a null QTime with a valid date gives
    // midnight.
    property->afterInsert = [](DataSet &d) { d.setValue(QStringLiteral("BuyDate"), QDateTime(QDate::currentDate(), QTime())); };
    setMainDataSet(property);
    const QStringList columns = {"Name", "Price", "BuyDate", "BuyCompany", "BuyMan", "UseDept", "KeepMan", "Remark"};
    setEntry(columns);
    QList<GridColumn> grid;
    for (const QString &column : columns)
        grid << GridColumn(column);
    setGridColumns(grid);
    setPrintHeader(QStringLiteral("财产登记清单"), Qt::AlignLeft);
    setInitialSize(QSize(640, 480));
}
