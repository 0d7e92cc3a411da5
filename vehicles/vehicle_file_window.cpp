/*
 * Builds the vehicle file window on the master data module's shared ADOQrVehicle set, with a
 * driver field that can only be filled through a picker. The entry form gets its first columns,
 * then the driver row, then the remaining columns, in that order. The grid lists twelve of the
 * vehicle's columns. pickDriver copies four driver fields into the vehicle being edited, and
 * updateCommands leaves the picker button enabled only while the vehicle is being edited.
 */
#include "vehicle_file_window.h"

#include "communion.h"
#include "dataset.h"
#include "drivers_window.h"
#include "editor_binding.h"
#include "entry_form.h"
#include "master_data_module.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>

TFmClzl::TFmClzl(QWidget *parent) : TFormMasterFile(parent), m_driverButton(new QToolButton)
{
    setObjectName(QStringLiteral("FmClzl"));
    setWindowTitle(QStringLiteral("车辆资料"));
    setPermissionCommand(QStringLiteral("Clgl_clzl"));
    setMainDataSet(DMZldj().ADOQrVehicle());
    openOnActivation(DMZldj().ADOQrDriver());
    setEntry({"VehicleCode", "DeliveryCode", "BrandName", "VehicleType", "VehicleOwner", "Tel", "TonNumber"});

    auto *driver = new QWidget;
    auto *driverBox = new QLineEdit;
    driverBox->setObjectName(QStringLiteral("DriverID"));
    // The box is read-only, so DriverID changes only through pickDriver.
    EditorBinding::text(driverBox, mainDataSet(), QStringLiteral("DriverID"))->setReadOnly(true);
    m_driverButton->setText(QStringLiteral("…"));
    m_driverButton->setObjectName(QStringLiteral("BtnDriver"));
    auto *row = new QHBoxLayout(driver);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    row->addWidget(driverBox, 1);
    row->addWidget(m_driverButton);
    entryForm()->addEditor(QStringLiteral("司机"), driver);
    connect(m_driverButton, &QToolButton::clicked, this, [this] { guarded([this] { pickDriver(); }); });

    // These columns are added after the driver row, so they follow it in the form.
    for (const char *column : {"EngineCode", "Handset", "BuyDate", "BuySupplier", "VehiclefightNO"})
        entryForm()->addColumn(QString::fromLatin1(column));
    setGridColumns({GridColumn("VehicleCode"), GridColumn("DeliveryCode"), GridColumn("BrandName"),
                    GridColumn("VehicleType"), GridColumn("EngineCode"), GridColumn("TonNumber"),
                    GridColumn("VehicleOwner"), GridColumn("DriverID"), GridColumn("Tel"), GridColumn("Handset"),
                    GridColumn("BuyDate"), GridColumn("BuySupplier")},
                   2);
    setPickerFilter(QStringLiteral("VehicleCode"), {}, QStringLiteral("车牌号"));
    setPrintHeader(QStringLiteral("车辆资料"));
    setDeleteQuestion(QStringLiteral("是否确认要删除此车辆资料？"));
    setInitialSize(QSize(651, 466));
}

void TFmClzl::pickDriver()
{
    DataSet *vehicles = mainDataSet();
    // Outside an add or edit the click does nothing; updateCommands also disables the button in
    // that state.
    if (!vehicles->isEditing())
        return;
    auto picker = CreatePicker<TFmSj>(this);
    // A cancelled picker leaves the vehicle unchanged.
    if (!picker->execPicker())
        return;
    const DataSet *drivers = picker->mainDataSet();
    // The driver's ID, his Mobile (stored as Handset), his Tel and his DriverName (stored as
    // VehicleOwner) replace whatever was typed in those fields.
    vehicles->setValue(QStringLiteral("DriverID"), drivers->value(QStringLiteral("DriverID")));
    vehicles->setValue(QStringLiteral("Handset"), drivers->value(QStringLiteral("Mobile")));
    vehicles->setValue(QStringLiteral("Tel"), drivers->value(QStringLiteral("Tel")));
    vehicles->setValue(QStringLiteral("VehicleOwner"), drivers->value(QStringLiteral("DriverName")));
}

void TFmClzl::updateCommands()
{
    TFormMasterFile::updateCommands();
    // The base enabling runs first. The button then follows the edit state, and stays off when no
    // data set is set.
    m_driverButton->setEnabled(mainDataSet() && mainDataSet()->isEditing());
}
