/*
 * Runs "发货管理": a shipment from ADOQrConsignBill is the main record. Below it sit the list of its
 * loaded waybills and the list of waybills received but not yet shipped. Waybills move between the
 * two lists only while a shipment is being added or edited, by double click or by scan, through
 * ShipmentLoading. ShipmentLoading is begun on add or edit, moves each waybill in the database,
 * stores the shipment with them on save and restores them on cancel. While the shipment is being
 * edited its totals are recomputed from the loaded list; otherwise they are read from the stored
 * row. Confirming first saves an edited shipment, then calls ConsignBill_affirm.
 */
#include "dispatch_window.h"

#include "bill_printing.h"
#include "carriers_window.h"
#include "checklist_window.h"
#include "communion.h"
#include "company_window.h"
#include "data_grid.h"
#include "dataset.h"
#include "drivers_window.h"
#include "editor_binding.h"
#include "lookup_pickers.h"
#include "master_data_module.h"
#include "money.h"
#include "prompt_service.h"
#include "session.h"
#include "shipment_confirmation.h"
#include "unshipped_search_window.h"
#include "vehicle_file_window.h"
#include "waybill_data_module.h"
#include "waybill_scan.h"
#include "workstation_session.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace {
// Settlement types as stored in a waybill's BalanceType and a shipment's Mid_BType, and as offered
// in their pick lists.
const QString Paid = QStringLiteral("已付");
const QString Unpaid = QStringLiteral("未付");
const QString OnDelivery = QStringLiteral("货到付款");
// Background colour of the shipment number box.
const QColor PaleGreen(0xCC, 0xFF, 0xCC);
// The head office's owner row: the settlement types paid or unpaid at registration put
// the freight with it.
constexpr int HeadOfficeOwnId = 1;
// Figures of the loaded waybills and the freight, never typed.
const QStringList Derived = {QStringLiteral("ShipChargeTotal"), QStringLiteral("ChargeDriverRec"),
                             QStringLiteral("ProfitCoarse"), QStringLiteral("TotalWeight"), QStringLiteral("TotalVolume")};

// True for null, and for text that is empty or only whitespace.
bool isBlank(const QVariant &v) { return v.isNull() || v.toString().trimmed().isEmpty(); }

// Sets the Base palette role, which is the background of an editable text box.
void colour(QWidget *box, const QColor &background)
{
    QPalette p = box->palette();
    p.setColor(QPalette::Base, background);
    box->setPalette(p);
}
} // namespace

// The loading helper is tied to this workstation's session id, which is how it marks the waybills
// moved onto a shipment not yet stored.
TFmFhgl::TFmFhgl(QWidget *parent)
    : TFormMaintenance(parent), m_loaded(new DataSet(Database::shared(), this)),
      m_unshipped(new DataSet(Database::shared(), this)), m_loadedGrid(new DataGrid), m_unshippedGrid(new DataGrid),
      m_loading(std::make_unique<ShipmentLoading>(*Database::shared(), WorkstationSession::of(*Database::shared()).id())),
      m_transferGroup(new QGroupBox(QStringLiteral("发货类型"))), m_ownVehicle(new QRadioButton(QStringLiteral("自送"))),
      m_outsourced(new QRadioButton(QStringLiteral("外包")))
{
    setObjectName(QStringLiteral("FmFhgl"));
    setWindowTitle(QStringLiteral("发货管理"));
    // Waybills that programs no longer running left on shipments they never saved.
    ShipmentLoading::releaseAbandoned(*Database::shared());

    // The tool bar's add, edit, save and navigation commands act on the data module's shipment
    // set. The owner, delivery-type and driver lookups open on activation so the grids can show
    // names.
    setMainDataSet(DMYwcl().ADOQrConsignBill());
    openOnActivation(DMYwcl().ADOQrChargeOwn());
    openOnActivation(DMYwcl().ADOQrDrawType());
    openOnActivation(DMZldj().ADOQrDriver());
    setDeleteQuestion(QStringLiteral("是否确认要删除此发货单？"));
    setCommands({Command::Add, Command::Edit, Command::Delete, Command::Save, Command::Cancel, Command::First,
                 Command::Prior, Command::Next, Command::Last, Command::Search, Command::Close});

    buildUpperPanel();
    buildTotalsPanel();
    buildLists();
    setGrid(m_loadedGrid, GridRole::Editor);
    // m_confirm stays null until this point, and updateCommands relies on that to skip the
    // window's own controls before they exist.
    m_confirm = addCommand(QStringLiteral("确认"), QStringLiteral("ToolButton13"), [this] { confirmShipment(); },
                           Enabling::Always, Command::Cancel);
    addCommand(QStringLiteral("对货单"), QStringLiteral("ToolButton16"), [this] { openChecklist(); }, Enabling::Always,
               Command::Search);
    addCommand(QStringLiteral("打印"), QStringLiteral("ToolButton6"), [this] { printManifest(BillOutput::Print); }, Enabling::Always,
               Command::Search);
    addCommand(QStringLiteral("预览"), QStringLiteral("ToolButton7"), [this] { printManifest(BillOutput::Preview); }, Enabling::Always,
               Command::Search);

    auto *scan = new ScanBox(this);
    scan->setToolTip(QStringLiteral("扫描托运单或标签上的条码，装到正在编辑的发货单上"));
    toolBar()->addSeparator();
    toolBar()->addWidget(scan);
    // The inner lambda captures code by reference, which is valid because guarded runs it within
    // this slot call.
    connect(scan, &ScanBox::scanned, this, [this](const QString &code) { guarded([&] { loadScanned(code); }); });

    DataSet *bills = shipments();
    // Moving to another shipment refills the loaded list and re-enables commands. A reset of the
    // shipment set refills only the list.
    connect(bills, &DataSet::currentChanged, this, [this] { guarded([this] { showLoaded(); updateCommands(); }); });
    connect(bills, &DataSet::reset, this, [this] { guarded([this] { showLoaded(); }); });
    updateCommands();
}

TFmFhgl::~TFmFhgl() = default;

// ---- layout ------------------------------------------------------------------------

QLineEdit *TFmFhgl::addBox(const QString &field, int tag)
{
    // The editor is bound as text and registered under its lower-cased field name. showFigures and
    // the typed-amount handlers look it up there.
    auto *box = new QLineEdit;
    box->setObjectName(QStringLiteral("DBEdit") + field);
    EditorBinding::text(box, shipments(), field);
    ControlConvention::setTag(box, tag);
    m_editors.insert(field.toLower(), box);
    return box;
}

// Amounts are switched by the window itself: the standard rule leaves number editors alone.
QLineEdit *TFmFhgl::addNumber(const QString &field)
{
    auto *box = new QLineEdit;
    box->setObjectName(QStringLiteral("DBEdit") + field);
    EditorBinding::number(box, shipments(), field);
    m_editors.insert(field.toLower(), box);
    // m_numbers is the set that updateCommands makes read-only whenever no shipment is being
    // edited.
    m_numbers << box;
    return box;
}

// Shown by showFigures, never bound: the stored figures are written with the waybill moves,
// so a save must not write them over again from what this window read.
QLineEdit *TFmFhgl::addFigure(const QString &field)
{
    auto *box = new QLineEdit;
    box->setObjectName(QStringLiteral("DBEdit") + field);
    box->setReadOnly(true);
    box->setAlignment(Qt::AlignRight);
    // Coloured as read-only, the same colour used for the picker-only boxes.
    colour(box, ReadOnlyColor);
    m_editors.insert(field.toLower(), box);
    return box;
}

QWidget *TFmFhgl::withPicker(QLineEdit *box, const QString &name, void (TFmFhgl::*pick)())
{
    // Places the box and a "…" button in one row. The button calls the given picker member, and
    // updateCommands enables it only while editing.
    auto *holder = new QWidget;
    auto *row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    row->addWidget(box, 1);
    auto *button = new QToolButton;
    button->setObjectName(name);
    button->setText(QStringLiteral("…"));
    row->addWidget(button);
    connect(button, &QToolButton::clicked, this, [this, pick] { guarded([this, pick] { (this->*pick)(); }); });
    m_pickers << button;
    return holder;
}

void TFmFhgl::buildUpperPanel()
{
    auto *panel = new QFrame;
    panel->setObjectName(QStringLiteral("Panel1"));
    auto *grid = new QGridLayout(panel);
    grid->setContentsMargins(8, 6, 8, 6);

    // The shipment number is bound with tag 0 and marked by the pale green background.
    QLineEdit *code = addBox(QStringLiteral("BillCode"), 0);
    colour(code, PaleGreen);
    auto *date = new QDateEdit;
    date->setObjectName(QStringLiteral("DBDateConsignDate"));
    // The shipment date is bound to ConsignDate with tag 1. It is registered by hand because it is
    // not made by addBox.
    EditorBinding::date(date, shipments(), QStringLiteral("ConsignDate"))->tagged(1);
    m_editors.insert(QStringLiteral("consigndate"), date);
    grid->addWidget(new QLabel(QStringLiteral("发货单据号")), 0, 0);
    grid->addWidget(code, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("发货日期")), 0, 2);
    grid->addWidget(date, 0, 3);

    auto *types = new QHBoxLayout(m_transferGroup);
    types->addWidget(m_ownVehicle);
    types->addWidget(m_outsourced);
    m_transferGroup->setObjectName(QStringLiteral("DBRadioGroupTransfer"));
    // Clicking a radio button sets Transfer to 0 for own vehicle or 1 for outsourced. Outside
    // editing, setTransfer puts the buttons back to the stored type.
    connect(m_ownVehicle, &QRadioButton::clicked, this, [this] { guarded([this] { setTransfer(0); }); });
    connect(m_outsourced, &QRadioButton::clicked, this, [this] { guarded([this] { setTransfer(1); }); });
    // The type group spans three grid rows in column 6.
    grid->addWidget(m_transferGroup, 0, 6, 3, 1);
    auto *search = new QPushButton(QStringLiteral("按收货地址查询未发货"));
    search->setObjectName(QStringLiteral("BtnFindUnshipped"));
    connect(search, &QPushButton::clicked, this, [this] { guarded([this] { findUnshippedByAddress(); }); });
    grid->addWidget(search, 0, 7);

    // Filled by their pickers only.
    QLineEdit *vehicle = addBox(QStringLiteral("VehicleCode"), 0);
    QLineEdit *driver = addBox(QStringLiteral("DriverID"), 0);
    QLineEdit *carrier = addBox(QStringLiteral("Mid_C"), 0);
    // The colour only marks these boxes as filled by their pickers. They stay bound editors.
    for (QLineEdit *box : {vehicle, driver, carrier})
        colour(box, ReadOnlyColor);
    auto *vehicleLabel = new QLabel(QStringLiteral("车辆"));
    auto *driverLabel = new QLabel(QStringLiteral("司机"));
    QWidget *vehicleBox = withPicker(vehicle, QStringLiteral("BtnVehicle"), &TFmFhgl::pickVehicle);
    QWidget *driverBox = withPicker(driver, QStringLiteral("BtnDriver"), &TFmFhgl::pickDriver);
    grid->addWidget(vehicleLabel, 1, 0);
    grid->addWidget(vehicleBox, 1, 1);
    grid->addWidget(driverLabel, 1, 2);
    grid->addWidget(driverBox, 1, 3);
    // These controls are enabled only when the shipment is not outsourced; followTransfer switches
    // them.
    m_ownVehicleControls = {vehicleLabel, vehicleBox, driverLabel, driverBox};

    auto *carrierLabel = new QLabel(QStringLiteral("外包单位"));
    QWidget *carrierBox = withPicker(carrier, QStringLiteral("BtnCarrier"), &TFmFhgl::pickCarrier);
    auto *typeLabel = new QLabel(QStringLiteral("结算方式"));
    auto *settlement = new QComboBox;
    settlement->setObjectName(QStringLiteral("DBComboBoxMid_BType"));
    // The outsourced settlement type can only be 未付 or 已付; 货到付款 is not offered here.
    EditorBinding::dropDown(settlement, shipments(), QStringLiteral("Mid_BType"), {Unpaid, Paid})->tagged(1);
    m_editors.insert(QStringLiteral("mid_btype"), settlement);
    auto *freightLabel = new QLabel(QStringLiteral("外包运费"));
    QLineEdit *freight = addNumber(QStringLiteral("Mid_Balance"));
    // Leaving the outsourced freight box rounds it and recomputes the profit.
    connect(freight, &QLineEdit::editingFinished, this, [this] { guarded([this] { amountTyped("Mid_Balance"); }); });
    grid->addWidget(carrierLabel, 2, 0);
    grid->addWidget(carrierBox, 2, 1);
    grid->addWidget(typeLabel, 2, 2);
    grid->addWidget(settlement, 2, 3);
    grid->addWidget(freightLabel, 2, 4);
    grid->addWidget(freight, 2, 5);
    m_outsourcedControls = {carrierLabel, carrierBox, typeLabel, settlement, freightLabel, freight};
    for (int column : {1, 3, 5})
        grid->setColumnStretch(column, 1);
    clientLayout()->addWidget(panel);
}

void TFmFhgl::buildTotalsPanel()
{
    auto *panel = new QFrame;
    panel->setObjectName(QStringLiteral("Panel2"));
    auto *grid = new QGridLayout(panel);
    grid->setContentsMargins(8, 4, 8, 4);
    // Seven figures, laid out four per row: row is place / 4 and the label column is (place % 4) *
    // 2. For example, 总重量 at place 5 lands in row 1, label column 2, box column 3. This leaves
    // columns 6 and 7 of row 1 free for 开单人.
    const QList<QPair<QString, QString>> amounts = {{"合计运费", "ShipChargeTotal"},     {"全程运费", "ShipChargeDriver"},
                                                    {"司机待结的费用", "ChargeDriverRec"}, {"预付司机费用", "ChargeToDriver"},
                                                    {"毛利润", "ProfitCoarse"},          {"总重量", "TotalWeight"},
                                                    {"总体积", "TotalVolume"}};
    int place = 0;
    for (const auto &[caption, field] : amounts) {
        auto *label = new QLabel(caption);
        // Only ShipChargeDriver and ChargeToDriver become typed number editors; the other five are
        // display-only figures.
        QLineEdit *box = Derived.contains(field) ? addFigure(field) : addNumber(field);
        grid->addWidget(label, place / 4, (place % 4) * 2);
        grid->addWidget(box, place / 4, (place % 4) * 2 + 1);
        // The driver's freight and the prepayment belong to the own-vehicle controls, so they are
        // disabled for an outsourced shipment.
        if (field == u"ShipChargeDriver" || field == u"ChargeToDriver")
            m_ownVehicleControls << label << box;
        ++place;
    }
    for (const char *edited : {"ShipChargeDriver", "ChargeToDriver"}) {
        const QString field = QString::fromLatin1(edited);
        // The cast holds because both fields were created by addNumber as QLineEdit. Leaving
        // either box rounds it and recomputes the figures.
        connect(static_cast<QLineEdit *>(editorOf(field)), &QLineEdit::editingFinished, this,
                [this, field] { guarded([this, field] { amountTyped(field); }); });
    }
    grid->addWidget(new QLabel(QStringLiteral("开单人")), 1, 6);
    grid->addWidget(addBox(QStringLiteral("OperatorMan"), 0), 1, 7);
    // Columns 1, 3, 5 and 7 hold the boxes and take the extra width.
    for (int column = 1; column < 8; column += 2)
        grid->setColumnStretch(column, 1);
    clientLayout()->addWidget(panel);
}

void TFmFhgl::configureWaybillList(DataSet *list)
{
    DataSet *owners = DMYwcl().ADOQrChargeOwn();
    // Both lists show owner names and the delivery type by name, through the same data-module
    // lookups.
    list->showThrough(QStringLiteral("OwnID"), owners, QStringLiteral("OwnID"), QStringLiteral("OwnName"));
    list->showThrough(QStringLiteral("GoodsValueOwnID"), owners, QStringLiteral("OwnID"), QStringLiteral("OwnName"));
    list->showThrough(QStringLiteral("DrawType"), DMYwcl().ADOQrDrawType(), QStringLiteral("DrawTypeID"),
                      QStringLiteral("DrawType"));
}

QList<GridColumn> TFmFhgl::waybillColumns(bool editable) const
{
    // A fixed column is always read-only. An open column is editable only in the loaded list,
    // where editable is true.
    const auto fixed = [](const char *field, const char *title = nullptr) {
        return GridColumn(QString::fromLatin1(field), title ? QString::fromUtf8(title) : QString()).withReadOnly();
    };
    const auto open = [editable](const char *field, const char *title = nullptr) {
        return GridColumn(QString::fromLatin1(field), title ? QString::fromUtf8(title) : QString()).withReadOnly(!editable);
    };
    return {fixed("BillCode", "托运单据号"),
            fixed("GoodsName", "物品"),
            fixed("Amount", "数量"),
            fixed("Weight", "重量"),
            fixed("Volume", "体积"),
            fixed("TotalCharge", "合计费用"),
            open("DrawAddress", "收货地址"),
            open("SimpleAddress", "简要地址"),
            open("BalanceType", "结算方式").withPickList({Paid, Unpaid, OnDelivery}).withPickOnly(),
            fixed("OwnID", "运费归属").withEditButton(editable),
            open("GoodsValue", "代结货款"),
            open("GoodsValueOwnID", "代结货款归属").withReadOnly().withEditButton(editable),
            open("BackCodeorg", "回单反馈").withPickOnly(),
            open("SimpleDrawMan", "收货人简称"),
            open("SimpleCustomer", "托运人简称"),
            open("DrawType", "送货方式").withReadOnly().withEditButton(editable),
            open("DrawNameTel", "收货人电话"),
            open("Remark", "备注")};
}

void TFmFhgl::buildLists()
{
    m_loaded->setObjectName(QStringLiteral("ADOQRSubmitBillOK"));
    // The condition is never true, so the list opens with Work_SubmitBill's fields and no rows
    // until showLoaded gives it a real query.
    m_loaded->setSql(QStringLiteral("select * from Work_SubmitBill where 1=2"));
    configureWaybillList(m_loaded);
    // Choosing 已付 or 未付 puts the freight with the head office owner. A changed owner recomputes
    // the figures, because waybills collected by the driver count towards ChargeDriverRec.
    m_loaded->onDataChange = [this](DataSet &list, Field *field) {
        if (field->name().compare(QStringLiteral("BalanceType"), Qt::CaseInsensitive) == 0) {
            const QString type = field->asString();
            if (type == Paid || type == Unpaid)
                list.setValue(QStringLiteral("OwnID"), HeadOfficeOwnId);
        } else if (field->name().compare(QStringLiteral("OwnID"), Qt::CaseInsensitive) == 0) {
            showFigures();
        }
    };
    // After a loaded waybill is posted during a shipment edit, the loading helper is told a
    // waybill changed.
    m_loaded->afterPost = [this](DataSet &) {
        if (editingShipment())
            m_loading->waybillChanged();
    };
    m_unshipped->setObjectName(QStringLiteral("ADOQRSubmitBillNO"));
    // Lists waybills with DeliveryOK and ReciveOK both set to 1, ordered by delivery address so
    // waybills going to the same place sit together.
    m_unshipped->setSql(QStringLiteral("select * from Work_SubmitBill where DeliveryOK = 1 and ReciveOK = 1 order by DrawAddress"));
    m_unshipped->setReadOnly(true);
    configureWaybillList(m_unshipped);

    m_loadedGrid->setObjectName(QStringLiteral("DBGridOK"));
    m_loadedGrid->setDataSet(m_loaded);
    m_loadedGrid->setColumns(waybillColumns(true));
    // A double click takes the waybill off the shipment; typing edits the cell.
    m_loadedGrid->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed |
                                  QAbstractItemView::AnyKeyPressed);
    // A double click on a loaded waybill takes it off the shipment.
    connect(m_loadedGrid, &DataGrid::doubleClicked, this, [this] { guarded([this] { moveOff(); }); });
    connect(m_loadedGrid, &DataGrid::editButtonClicked, this,
            [this](int column) { guarded([this, column] { pickInLoadedList(column); }); });

    m_unshippedGrid->setObjectName(QStringLiteral("DBGridNO"));
    m_unshippedGrid->setDataSet(m_unshipped);
    m_unshippedGrid->setReadOnly(true);
    // Every column of the unshipped list gets the read-only colour, since waybillColumns(false)
    // already makes them all read-only.
    QList<GridColumn> columns = waybillColumns(false);
    for (GridColumn &c : columns)
        c.withColor(ReadOnlyColor);
    m_unshippedGrid->setColumns(columns);
    // A double click on an unshipped waybill loads it onto the shipment being edited.
    connect(m_unshippedGrid, &DataGrid::doubleClicked, this, [this] { guarded([this] { moveOnto(); }); });

    const auto titled = [](const QString &title, DataGrid *grid) {
        auto *box = new QGroupBox(title);
        auto *layout = new QVBoxLayout(box);
        layout->setContentsMargins(2, 2, 2, 2);
        layout->addWidget(grid);
        return box;
    };
    auto *split = new QSplitter(Qt::Vertical);
    split->addWidget(titled(QStringLiteral("要发货的物品"), m_loadedGrid));
    split->addWidget(titled(QStringLiteral("未发货的物品（注意：双击未发货的物品就可选到要发货的物品列表中）"), m_unshippedGrid));
    clientLayout()->addWidget(split, 1);
}

// ---- state ---------------------------------------------------------------------------

bool TFmFhgl::editingShipment() const { return shipments() && shipments()->isEditing(); }

bool TFmFhgl::hasShipment() const
{
    // A new shipment still being inserted counts as a shipment even when the list holds no stored
    // rows.
    return shipments() && shipments()->isActive() && (editingShipment() || !shipments()->isEmpty());
}

bool TFmFhgl::isConfirmed() const
{
    return hasShipment() && shipments()->value(QStringLiteral("AffirmOK")).toInt() == 1;
}

std::optional<int> TFmFhgl::currentKey() const
{
    if (!hasShipment())
        return std::nullopt;
    const QVariant key = shipments()->value(QStringLiteral("ConsignBillID"));
    // A new shipment has no ConsignBillID yet, so this yields none until it is stored.
    return key.isNull() ? std::nullopt : std::optional<int>(key.toInt());
}

void TFmFhgl::updateCommands()
{
    TFormMaintenance::updateCommands();
    // Before the constructor has added 确认 the window's own controls are not ready, so only the
    // base commands are updated.
    if (!m_confirm)
        return;
    const bool editing = editingShipment();
    // Edit and Delete need a stored, unconfirmed shipment that is not already being edited. 确认 is
    // also allowed during editing, because confirmShipment saves first.
    const bool open = hasShipment() && !editing && !isConfirmed();
    for (Command c : {Command::Edit, Command::Delete})
        action(c)->setEnabled(open);
    m_confirm->setEnabled(editing || open);
    m_transferGroup->setEnabled(editing);
    for (QToolButton *picker : std::as_const(m_pickers))
        picker->setEnabled(editing);
    // Typed amounts can be changed only while editing; the pickers and the type group follow the
    // same rule.
    for (QLineEdit *box : std::as_const(m_numbers))
        box->setReadOnly(!editing);
    followTransfer();
}

// The own-vehicle or the outsourced controls, as the shipment's type says.
void TFmFhgl::followTransfer()
{
    // Only Transfer 1 is outsourced. Any other value, or having no shipment, shows the own-vehicle
    // controls.
    const bool outsourced = hasShipment() && shipments()->value(QStringLiteral("Transfer")).toInt() == 1;
    m_outsourced->setChecked(outsourced);
    m_ownVehicle->setChecked(!outsourced);
    for (QWidget *w : std::as_const(m_ownVehicleControls))
        w->setEnabled(!outsourced);
    for (QWidget *w : std::as_const(m_outsourcedControls))
        w->setEnabled(outsourced);
}

void TFmFhgl::setTransfer(int transfer)
{
    // Outside editing a click cannot change the type, so the radio buttons are put back to the
    // stored value.
    if (!editingShipment()) {
        followTransfer();
        return;
    }
    shipments()->setValue(QStringLiteral("Transfer"), transfer);
    followTransfer();
    // The gross profit depends on the transfer type, so the figures are recomputed.
    showFigures();
}

void TFmFhgl::firstShown()
{
    TFormMaintenance::firstShown();
    showMaximisedInArea();
}

void TFmFhgl::activated()
{
    // Drivers added elsewhere meanwhile show by name too.
    if (DataSet *drivers = DMZldj().ADOQrDriver(); drivers->isActive() && !drivers->isEditing())
        drivers->requery();
    // An edit in progress is kept as it is. Otherwise the shipments are reopened and the window
    // returns to the same one by its key, and the unshipped list is re-read.
    if (!editingShipment()) {
        const std::optional<int> key = currentKey();
        shipments()->close();
        shipments()->open();
        if (key)
            shipments()->locate(QStringLiteral("ConsignBillID"), *key);
        showUnshipped();
    }
    TFormMaintenance::activated();
    // The receipt-feedback organisations are re-read at every activation and become the pick list
    // of the loaded grid's BackCodeorg column, when that column exists.
    QStringList organisations;
    for (const SqlRecord &row : Database::shared()->rows(QStringLiteral("select BackCodeOrg from Info_BackCode_org")))
        organisations << row.value(0).toString();
    if (const int column = m_loadedGrid->columnIndex(QStringLiteral("BackCodeorg")); column >= 0) {
        GridColumn backCode = m_loadedGrid->column(column);
        m_loadedGrid->setColumn(column, backCode.withPickList(organisations));
    }
}

// ---- the lists -------------------------------------------------------------------------

// The loaded list follows the current shipment: its waybills, this workstation's waybills
// of the shipment being created, or none.
void TFmFhgl::showLoaded()
{
    // A pending edit is posted before the list is closed, so a change typed in the grid reaches
    // the database first.
    if (m_loaded->isEditing())
        m_loaded->post();
    m_loaded->close();
    // A shipment being inserted has no key yet. Its waybills are the ones this workstation's
    // session moved onto shipment -1 and that have DeliveryOK 0.
    if (shipments()->state() == DataSet::State::Insert) {
        m_loaded->setSql(QStringLiteral("select * from Work_SubmitBill where DeliveryOK = 0 and ReciveOK = 1 "
                                        "and ConsignBillID = -1 and LoadSessionID = :session"));
        m_loaded->setParam(QStringLiteral("session"), WorkstationSession::of(*m_loaded->database()).id());
    } else if (const std::optional<int> key = currentKey()) {
        m_loaded->setSql(QStringLiteral("select * from Work_SubmitBill where ConsignBillID = :shipment and DeliveryOK = 0"));
        m_loaded->setParam(QStringLiteral("shipment"), *key);
    } else {
        m_loaded->setSql(QStringLiteral("select * from Work_SubmitBill where 1=2"));
    }
    m_loaded->open();
    showFigures();
}

void TFmFhgl::showUnshipped()
{
    m_unshipped->close();
    m_unshipped->open();
}

void TFmFhgl::tellTakenElsewhere()
{
    // Both lists are re-read so the clerk sees where the waybill now is.
    ShowInfo(QStringLiteral("该托运单已被其他工作站装车或改动，列表已刷新。"));
    showUnshipped();
    showLoaded();
}

void TFmFhgl::moveOnto()
{
    // Moving a waybill needs a shipment being edited and a current row in the unshipped list.
    if (!editingShipment() || !m_unshipped->isActive() || m_unshipped->isEmpty())
        return;
    // A pending edit of the loaded list is posted first; if that post fails, nothing moves.
    if (m_loaded->isEditing() && !m_loaded->post())
        return;
    // The position is kept so the cursor stays near where it was. For example, moving row 7 of 8
    // leaves 7 rows, and the cursor goes to min(7, 6) = 6, the new last row.
    const qsizetype row = m_unshipped->position();
    // The loaded list's current waybill is remembered by id, because the list is re-read and would
    // otherwise start at its first row.
    const QVariant loadedCurrent = m_loaded->isEmpty() ? QVariant() : m_loaded->value(QStringLiteral("SubmitBillID"));
    if (!load(m_unshipped->value(QStringLiteral("SubmitBillID")).toInt()))
        return;
    m_unshipped->setPosition(qMin(row, m_unshipped->recordCount() - 1));
    if (loadedCurrent.isValid())
        m_loaded->locate(QStringLiteral("SubmitBillID"), loadedCurrent);
}

// The waybill onto the shipment and both lists read again; false, with the clerk told, when
// another workstation moved it first.
bool TFmFhgl::load(int submitBillId)
{
    // A false result means another workstation moved the waybill first. Both lists are then
    // re-read and nothing else changes.
    if (!m_loading->moveOnto(submitBillId)) {
        tellTakenElsewhere();
        return false;
    }
    showUnshipped();
    showLoaded();
    return true;
}

// Every piece of a waybill may be scanned: a waybill on this shipment already is shown, not
// refused.
void TFmFhgl::loadScanned(const QString &code)
{
    // Scanning needs a shipment being added or edited.
    if (!editingShipment()) {
        ShowInfo(QStringLiteral("请先增加或修改发货单，再扫描装车！"));
        return;
    }
    if (m_loaded->isEditing() && !m_loaded->post())
        return;
    Database &db = *shipments()->database();
    const std::optional<ScannedWaybill> waybill = findScannedWaybill(db, code);
    if (!waybill) {
        ShowInfo(unknownWaybillMessage(code));
        return;
    }
    // checkLoading returns either a refusal to show, or tells whether the waybill is already on
    // this shipment.
    const LoadingCheck check = checkLoading(db, *waybill, m_loading->shipmentId(), WorkstationSession::of(db).id());
    if (!check.refusal.isEmpty()) {
        ShowInfo(check.refusal);
        return;
    }
    // A waybill already on this shipment is only selected. Otherwise it is loaded, and selected if
    // the move succeeds.
    if (check.onThisShipment || load(waybill->id))
        m_loaded->locate(QStringLiteral("SubmitBillID"), waybill->id);
}

void TFmFhgl::moveOff()
{
    if (!editingShipment() || !m_loaded->isActive() || m_loaded->isEmpty())
        return;
    // The grid's open cell editor is committed, then posted, before the waybill is moved off.
    m_loadedGrid->finishEditing(true);
    if (m_loaded->isEditing() && !m_loaded->post())
        return;
    const qsizetype row = m_loaded->position();
    const QVariant unshippedCurrent =
        m_unshipped->isEmpty() ? QVariant() : m_unshipped->value(QStringLiteral("SubmitBillID"));
    if (!m_loading->moveOff(m_loaded->value(QStringLiteral("SubmitBillID")).toInt())) {
        tellTakenElsewhere();
        return;
    }
    showLoaded();
    showUnshipped();
    // Once nothing is loaded, the prepayment is set to the whole driver's freight. For example,
    // 800 in 全程运费 gives 800 in 预付司机费用.
    if (m_loaded->isEmpty())
        shipments()->setValue(QStringLiteral("ChargeToDriver"), amount("ShipChargeDriver"));
    m_loaded->setPosition(qMin(row, m_loaded->recordCount() - 1));
    if (unshippedCurrent.isValid())
        m_unshipped->locate(QStringLiteral("SubmitBillID"), unshippedCurrent);
}

// ---- totals ----------------------------------------------------------------------------

double TFmFhgl::amount(const QString &field) const
{
    // A missing or null field counts as 0.
    const Field *f = shipments()->findField(field);
    return f && !f->isNull() ? f->asFloat() : 0.0;
}

// Over the loaded list as shown, the row being edited included.
ShipmentTotals TFmFhgl::loadedTotals() const
{
    QList<WaybillFigures> figures;
    // All rows are fetched first, so the totals cover the whole list and not only the rows already
    // read.
    m_loaded->fetchAll();
    const Field *own = m_loaded->fieldByName(QStringLiteral("OwnID"));
    const auto value = [this](qsizetype row, const char *field) {
        return m_loaded->valueAt(row, m_loaded->fieldByName(QString::fromLatin1(field))->index());
    };
    for (qsizetype row = 0; row < m_loaded->rowCount(); ++row) {
        // A waybill counts as settled only when SettleOK is present and 0. It counts as the
        // driver's when its OwnID shows the driver owner's name.
        figures << WaybillFigures{value(row, "TotalCharge").toDouble(),
                                  !value(row, "SettleOK").isNull() && value(row, "SettleOK").toInt() == 0,
                                  value(row, "SettleValue").toDouble(),
                                  own->formatValue(value(row, "OwnID")) == ChargeOwner::Driver,
                                  value(row, "Weight").toDouble(),
                                  value(row, "Volume").toDouble()};
    }
    return shipmentTotals(figures);
}

// While the shipment is edited its figures follow the loaded list and the freight typed
// so far; otherwise they are what is stored.
void TFmFhgl::showFigures()
{
    DataSet *bills = shipments();
    QHash<QString, QVariant> figures;
    if (editingShipment()) {
        const ShipmentTotals t = loadedTotals();
        // Money figures are rounded with Money::round; weight and volume are taken as summed. The
        // profit uses the transfer type, the driver's freight and the outsourced freight as typed
        // so far.
        figures = {{QStringLiteral("ShipChargeTotal"), Money::round(t.shipChargeTotal)},
                   {QStringLiteral("ChargeDriverRec"), Money::round(t.chargeDriverRec)},
                   {QStringLiteral("ProfitCoarse"),
                    grossProfit(t.shipChargeTotal, bills->value(QStringLiteral("Transfer")).toInt(), amount("ShipChargeDriver"),
                                amount("Mid_Balance"))},
                   {QStringLiteral("TotalWeight"), t.totalWeight},
                   {QStringLiteral("TotalVolume"), t.totalVolume}};
    } else if (hasShipment()) {
        // Outside editing the stored values are shown, as read with the shipment.
        for (const QString &field : Derived)
            figures.insert(field, bills->value(field));
    }
    for (const QString &field : Derived) {
        const Field *f = bills->findField(field);
        // Each figure box is filled through its field's formatting. If the field is missing, the
        // box gets empty text.
        static_cast<QLineEdit *>(editorOf(field))->setText(f ? f->formatValue(figures.value(field)) : QString());
    }
}

// Leaving a typed amount: it to the cent, and the figures that follow from it.
void TFmFhgl::amountTyped(const QString &edited)
{
    if (!editingShipment())
        return;
    DataSet *bills = shipments();
    // An amount beyond Money::Limit in either sign is reported as typed and the field is cleared,
    // which leaves it blank.
    if (std::abs(amount(edited)) > Money::Limit) {
        ShowInfo(QStringLiteral("金额超出范围：%1").arg(static_cast<QLineEdit *>(editorOf(edited))->text()));
        bills->setValue(edited, QVariant());
        return;
    }
    // A blank amount stays null rather than becoming 0, so the save checks still see an outsourced
    // freight as missing.
    if (!bills->fieldByName(edited)->isNull())
        bills->setValue(edited, Money::round(amount(edited)));
    showFigures();
}

// ---- commands --------------------------------------------------------------------------

void TFmFhgl::addRecord()
{
    if (editingShipment())
        return;
    Database &db = *shipments()->database();
    // Only one unconfirmed shipment may exist at a time: any row with AffirmOK 0, from any
    // workstation, blocks adding another.
    if (db.scalar(QStringLiteral("select count(*) from Work_ConsignBill where AffirmOK = :open"), {{"open", 0}}).toInt() > 0) {
        ShowInfo(QStringLiteral("请先确认上一条记录！"));
        return;
    }
    // A missing company stops the add. The company row supplies ContactDesc.
    const std::optional<SqlRecord> company = requireCompany(db);
    if (!company)
        return;
    if (!shipments()->isActive())
        shipments()->open();
    // The loading helper starts a new shipment with no key. The stored prepayment of 0 makes the
    // whole ChargeToDriver count as new on save.
    m_loading->begin(std::nullopt);
    m_storedPrepayment = 0;
    shipments()->append();
    DataSet *bills = shipments();
    // The shipment date is the server's date at midnight.
    bills->setValue(QStringLiteral("ConsignDate"), QDateTime(ServerNow().date(), QTime(0, 0)));
    bills->setValue(QStringLiteral("OperatorMan"), session().CurrentOperatorName);
    bills->setValue(QStringLiteral("ContactDesc"), company->value(QStringLiteral("ContactDesc")));
    bills->setValue(QStringLiteral("Transfer"), 0);
    // Nothing is loaded yet; saving stores the figures of what is loaded then.
    for (const QString &field : Derived)
        bills->setValue(field, 0.0);
    followTransfer();
}

void TFmFhgl::editRecord()
{
    const std::optional<int> key = currentKey();
    if (editingShipment() || !key || isConfirmed())
        return;
    m_loading->begin(key);
    // The prepayment as stored is remembered, so saving books only the change. For example, 300
    // stored and 500 typed passes 200.
    m_storedPrepayment = amount("ChargeToDriver");
    shipments()->edit();
    showFigures();
}

void TFmFhgl::deleteRecord()
{
    const std::optional<int> key = currentKey();
    // Only a stored, unconfirmed shipment that is not being edited can be deleted.
    if (editingShipment() || !key || isConfirmed())
        return;
    if (PromptService::instance().question(this, QStringLiteral("是否确认要删除此发货单？")) != PromptService::Answer::Yes)
        return;
    try {
        // The shipment's waybills are released and the shipment is deleted. On failure the message
        // is shown, and the lists are re-read either way.
        ShipmentLoading::unloadAndDelete(*shipments()->database(), *key);
    } catch (const DbError &e) {
        ShowInfo(QStringLiteral("删除失败！\n") + userMessage(e, shipments()->database()));
    }
    shipments()->close();
    shipments()->open();
    showUnshipped();
}

// The checks of 保存 that come before anything is stored; true when one refused.
bool TFmFhgl::refusedBeforeSave()
{
    const auto refuse = [](const char *message) {
        ShowInfo(QString::fromUtf8(message));
        return true;
    };
    DataSet *bills = shipments();
    // An own-vehicle shipment needs a driver and a vehicle. An outsourced one needs a carrier, a
    // settlement type and its freight.
    if (bills->value(QStringLiteral("Transfer")).toInt() == 0) {
        if (isBlank(bills->value(QStringLiteral("DriverID"))))
            return refuse("请选择司机！");
        if (isBlank(bills->value(QStringLiteral("VehicleCode"))))
            return refuse("请选择车辆！");
    } else {
        if (isBlank(bills->value(QStringLiteral("Mid_C"))))
            return refuse("请选择外包单位！");
        if (isBlank(bills->value(QStringLiteral("Mid_BType"))))
            return refuse("请选择结算方式！");
        if (isBlank(bills->value(QStringLiteral("Mid_Balance"))))
            return refuse("请输入外包运费！");
    }
    // All rows are fetched so that the emptiness check and the row checks cover the whole loaded
    // list.
    m_loaded->fetchAll();
    if (m_loaded->isEmpty())
        return refuse("请选择要发货的物品！");
    const auto value = [this](qsizetype row, const char *field) {
        return m_loaded->valueAt(row, m_loaded->fieldByName(QString::fromLatin1(field))->index());
    };
    for (qsizetype row = 0; row < m_loaded->rowCount(); ++row) {
        if (value(row, "OwnID").isNull())
            return refuse("请输入托运单的运费归属！");
        // A goods payment needs an owner; a waybill with no goods payment needs none.
        if (!value(row, "GoodsValue").isNull() && value(row, "GoodsValueOwnID").isNull())
            return refuse("请输入代结货款归属！");
        const QString type = value(row, "BalanceType").toString();
        // Each waybill's settlement type must be one of the three known types.
        if (type != Paid && type != Unpaid && type != OnDelivery)
            return refuse("请输入正确的结算方式！");
    }
    return false;
}

// One short transaction: the loaded list's pending edit, the shipment, and for a new
// shipment its waybills, or for a stored one what the driver has received.
bool TFmFhgl::storeShipment()
{
    // The save receives the number of loaded waybills, the prepayment change since the edit began,
    // and a callback that posts the loaded list's pending edit as part of the store.
    return m_loading->save(*shipments(), int(m_loaded->rowCount()), amount("ChargeToDriver") - m_storedPrepayment,
                           [this] { return !m_loaded->isEditing() || m_loaded->post(); });
}

TFormMaintenance::SaveResult TFmFhgl::saveRecord()
{
    if (!editingShipment())
        return SaveResult::Saved;
    // Moving the focus ends typing in an amount box, so its editingFinished handler rounds it
    // before the checks read it.
    focusNextChild();
    // The grid's open cell editor is committed before the checks.
    m_loadedGrid->finishEditing(true);
    if (refusedBeforeSave())
        return SaveResult::Refused;
    DataSet *bills = shipments();
    // Whether the shipment was new is taken now, because a failed store can leave the set outside
    // editing.
    const bool created = bills->state() == DataSet::State::Insert;
    // A store that fails after the shipment was written is rolled back with it: the clerk
    // gets the shipment back in editing as it was.
    QHash<QString, QVariant> entered;
    // Only fields of kind Data are kept, the ones the clerk could have entered.
    for (int i = 0; i < bills->fieldCount(); ++i)
        if (bills->field(i)->kind() == Field::Kind::Data)
            entered.insert(bills->field(i)->name(), bills->field(i)->value());
    try {
        if (!storeShipment())
            return SaveResult::Refused;
    } catch (const AbortSignal &) {
        // An abort raised during the store ends the save as refused, with no message here.
        return SaveResult::Refused;
    } catch (const DbError &e) {
        // If the failure left the shipment outside editing, it is reopened, as an insert or an
        // edit. The entered values are put back, except the key ConsignBillID.
        if (!bills->isEditing()) {
            created ? bills->append() : bills->edit();
            for (auto it = entered.cbegin(); it != entered.cend(); ++it)
                if (it.key().compare(QStringLiteral("ConsignBillID"), Qt::CaseInsensitive) != 0)
                    bills->setValue(it.key(), it.value());
        }
        ShowInfo(QStringLiteral("保存失败！\n") + userMessage(e, bills->database()));
        return SaveResult::Failed;
    }
    // After a successful save the recorded moves are forgotten, so a later cancel does not undo
    // them.
    m_loading->forgetMoves();
    // The window returns to the shipment by the key it now has, which for a new shipment is the
    // one just stored.
    returnTo(currentKey());
    return SaveResult::Saved;
}

void TFmFhgl::returnTo(std::optional<int> key)
{
    shipments()->close();
    shipments()->open();
    if (key)
        shipments()->locate(QStringLiteral("ConsignBillID"), *key);
    showLoaded();
    showUnshipped();
    updateCommands();
}

void TFmFhgl::cancelRecord()
{
    if (!editingShipment())
        return;
    // The grid's cell edit and the loaded row's edit are dropped before the moves are restored.
    m_loadedGrid->finishEditing(false);
    m_loaded->cancel();
    QList<int> lost;
    try {
        // restore returns the ids of waybills it could not return because another workstation had
        // loaded them. If restore throws, the shipment stays in editing.
        lost = m_loading->restore();
    } catch (const DbError &e) {
        ShowInfo(QStringLiteral("取消失败！\n") + userMessage(e, shipments()->database()));
        return;
    }
    // The key is read before the cancel. A new shipment has none, so returnTo stays at the
    // reopened list's first row.
    const std::optional<int> key = currentKey();
    shipments()->cancel();
    returnTo(key);
    if (!lost.isEmpty())
        ShowInfo(QStringLiteral("有%1张托运单已被其他工作站装车，没有退回。").arg(lost.size()));
}

void TFmFhgl::confirmShipment()
{
    if (!hasShipment())
        return;
    // Every loaded waybill needs a freight owner before anything is saved or confirmed.
    m_loaded->fetchAll();
    const int own = m_loaded->fieldByName(QStringLiteral("OwnID"))->index();
    for (qsizetype row = 0; row < m_loaded->rowCount(); ++row) {
        if (m_loaded->valueAt(row, own).isNull()) {
            ShowInfo(QStringLiteral("请输入托运单的款项归属！"));
            return;
        }
    }
    // An edited shipment is saved first; anything other than a successful save stops the
    // confirmation.
    if (editingShipment() && saveRecord() != SaveResult::Saved)
        return;
    const std::optional<int> key = currentKey();
    if (!key)
        return;
    if (PromptService::instance().question(this, QStringLiteral("是否确认此发货单？")) != PromptService::Answer::Yes)
        return;
    // The result stays -1 when the call throws. 0 means confirmed now and 1 means it was confirmed
    // already; either way the lists are re-read.
    int result = -1;
    try {
        result = ConsignBill_affirm(*shipments()->database(), *key, session().CurrentOperatorName);
    } catch (const DbError &e) {
        ShowInfo(QStringLiteral("确认失败！\n") + userMessage(e, shipments()->database()));
    }
    returnTo(key);
    if (result == 0)
        ShowInfo(QStringLiteral("确认成功！"));
    else if (result == 1)
        ShowInfo(QStringLiteral("该发货单已确认！"));
}

void TFmFhgl::openChecklist()
{
    if (const std::optional<int> key = currentKey()) {
        // The checklist opens modally for the current stored shipment. A new shipment with no key
        // opens nothing.
        TFm_print_list checklist(*key, this);
        checklist.exec();
    }
}

void TFmFhgl::printManifest(BillOutput output)
{
    if (!hasShipment())
        return;
    // Printing an edited shipment is refused, so the manifest always shows stored data.
    if (editingShipment()) {
        ShowInfo(QStringLiteral("该单据已更改，请先保存后再打印！"));
        return;
    }
    OutputBill(this, output, [this](TFormEReportEditor &window) {
        return FillManifestReport(window, *shipments(), *m_loaded);
    });
}

void TFmFhgl::findUnshippedByAddress()
{
    TFmCxwfh search(this);
    // The chosen waybill is selected in the unshipped list when the dialog returns a code.
    if (search.exec() == QDialog::Accepted && !search.chosenBillCode().isEmpty())
        m_unshipped->locate(QStringLiteral("BillCode"), search.chosenBillCode());
}

// ---- pickers ---------------------------------------------------------------------------

void TFmFhgl::pickVehicle()
{
    if (!editingShipment())
        return;
    auto picker = CreatePicker<TFmClzl>(this);
    if (!picker->execPicker())
        return;
    const DataSet *vehicles = picker->mainDataSet();
    // Picking a vehicle also sets its driver, replacing any driver chosen before.
    shipments()->setValue(QStringLiteral("VehicleCode"), vehicles->value(QStringLiteral("VehicleCode")));
    shipments()->setValue(QStringLiteral("DriverID"), vehicles->value(QStringLiteral("DriverID")));
}

void TFmFhgl::pickDriver()
{
    if (!editingShipment())
        return;
    auto picker = CreatePicker<TFmSj>(this);
    if (picker->execPicker())
        shipments()->setValue(QStringLiteral("DriverID"), picker->mainDataSet()->value(QStringLiteral("DriverID")));
}

void TFmFhgl::pickCarrier()
{
    if (!editingShipment())
        return;
    auto picker = CreatePicker<TFm_Info_MidClient>(this);
    if (picker->execPicker())
        shipments()->setValue(QStringLiteral("Mid_C"), picker->mainDataSet()->value(QStringLiteral("Mid_C")));
}

void TFmFhgl::pickInLoadedList(int column)
{
    if (!editingShipment() || m_loaded->isEmpty())
        return;
    const QString field = m_loadedGrid->column(column).field;
    const bool owner = field == u"OwnID";
    // The freight owner is chosen only for 货到付款; for 已付 and 未付 the owner follows the type
    // automatically.
    if (owner && m_loaded->value(QStringLiteral("BalanceType")).toString() != OnDelivery)
        return;
    QVariant chosen;
    if (owner || field == u"GoodsValueOwnID") {
        auto picker = CreatePicker<TFmYfgsxz>(this);
        if (!picker->execPicker())
            return;
        chosen = picker->chosenValue();
    } else if (field == u"DrawType") {
        auto picker = CreatePicker<TFmShfsxz>(this);
        if (!picker->execPicker())
            return;
        chosen = picker->chosenValue();
    } else {
        return;
    }
    // A picker closed with no value changes nothing.
    if (!chosen.isValid())
        return;
    // The loaded row stays in editing until a move, a save or a post from the grid stores it.
    m_loaded->edit();
    m_loaded->setValue(field, chosen);
}
