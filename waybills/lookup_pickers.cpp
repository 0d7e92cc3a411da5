/*
 * Builds the lookup pickers: a read-only grid in the picker panel, fed by one data set and shown
 * through one column, where the current row's result field is the picked value. Each concrete
 * picker names and titles itself and then calls setLookup. Two pickers reuse lists of the waybill
 * data module, and the settlement type picker runs a query of its own. Only the payment owner
 * picker also accepts on a double click.
 */
#include "lookup_pickers.h"

#include "data_grid.h"
#include "dataset.h"
#include "waybill_data_module.h"

namespace {
const QSize PickerSize(234, 284);
}

TFormLookupPicker::TFormLookupPicker(QWidget *parent) : TFormBaseChild(parent), m_grid(new DataGrid(this))
{
    m_grid->setObjectName(QStringLiteral("DBGrid1"));
    m_grid->setReadOnly(true);
    m_grid->setTitleSort(false);
    m_grid->setFitColumnsToWidth(true);
    clientLayout()->addWidget(m_grid, 1);
    setInitialSize(PickerSize);
}

void TFormLookupPicker::setLookup(DataSet *dataSet, const QString &resultField, const GridColumn &column)
{
    m_dataSet = dataSet;
    m_resultField = resultField;
    // The data set is opened here so the grid has rows at once. A set that is already open is left
    // as it is, with its current row.
    if (!dataSet->isActive())
        dataSet->open();
    openOnActivation(dataSet);
    m_grid->setDataSet(dataSet);
    m_grid->setColumns({column});
}

void TFormLookupPicker::acceptOnDoubleClick()
{
    connect(m_grid, &DataGrid::doubleClicked, this, &TFormBaseChild::acceptPicker);
}

QVariant TFormLookupPicker::chosenValue() const
{
    // A closed or empty set yields a null QVariant, so a caller that stores the result writes null
    // rather than a value left over from another row.
    if (!m_dataSet || !m_dataSet->isActive() || m_dataSet->isEmpty())
        return {};
    return m_dataSet->value(m_resultField);
}

TFmYfgsxz::TFmYfgsxz(QWidget *parent) : TFormLookupPicker(parent)
{
    setObjectName(QStringLiteral("FmYfgsxz"));
    setWindowTitle(QStringLiteral("款项归属"));
    setLookup(DMYwcl().ADOQrChargeOwn(), QStringLiteral("OwnID"),
              GridColumn(QStringLiteral("OwnName"), QStringLiteral("款项归属")));
    acceptOnDoubleClick();
}

TFmShfsxz::TFmShfsxz(QWidget *parent) : TFormLookupPicker(parent)
{
    setObjectName(QStringLiteral("FmShfsxz"));
    setWindowTitle(QStringLiteral("送货方式选择"));
    setLookup(DMYwcl().ADOQrDrawType(), QStringLiteral("DrawTypeID"), GridColumn(QStringLiteral("DrawType")));
}

TFmJsfs::TFmJsfs(QWidget *parent) : TFormLookupPicker(parent)
{
    setObjectName(QStringLiteral("FmJsfs"));
    setWindowTitle(QStringLiteral("结算方式"));
    // The query is parented to the picker, so it is freed with it. The grid shows BalanceTypeName,
    // which is also the field returned, so the name itself is the result.
    auto *types = new DataSet(Database::shared(), this);
    types->setObjectName(QStringLiteral("ADOQuery1"));
    types->setSql(QStringLiteral("select * from Work_BalanceType"));
    setLookup(types, QStringLiteral("BalanceTypeName"), GridColumn(QStringLiteral("BalanceTypeName")));
}
