/*
 * Builds the vehicle management window: a plate chosen through the vehicle picker above one tab
 * per record kind, each tab holding an entry form and a read-only grid over the module's set for
 * that kind. Only the shown tab's set is the window's main data set. loadTab reopens it for the
 * current plate whenever the tab or the vehicle changes, and a tab switch is refused while any set
 * is being edited. updateCommands adds this window's rules on top of the base enabling and locks a
 * row once its flag is set. confirmRecord saves, gathers the values VehicleCosts asks for, books
 * them, and rereads the tab to show the stored state.
 */
#include "vehicle_management_window.h"

#include "communion.h"
#include "data_grid.h"
#include "dataset.h"
#include "drivers_window.h"
#include "editor_binding.h"
#include "entry_form.h"
#include "grid_printer.h"
#include "master_data_module.h"
#include "prompt_service.h"
#include "session.h"
#include "vehicle_data_module.h"
#include "vehicle_file_window.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>

namespace {
using Tab = TFmclgl::Tab;

// Editors of the window's own among the entry columns.
constexpr char DriverEditor[] = "@driver";
// Markers placed in a kind's entry list. buildPage replaces each with an editor built in this file
// instead of a plain column; the leading @ keeps them apart from column names.
constexpr char LeadEditor[] = "@lead";
constexpr char CategoryEditor[] = "@category";

// Per-tab settings. kinds() is indexed by Tab, so its rows keep the tabs' order.
struct Kind
{
    const char *caption;
    QStringList entry;
    QStringList grid;
    // Margin given to all four sides of the tab's printed page.
    double marginCm;
    bool fitToWidth;
    // Whether printing puts the plate above the grid; daily costs print without it.
    bool plateAbove;
    const char *deleteQuestion; // null: deleted unasked
};

const QList<Kind> &kinds()
{
    // Where an entry list holds a marker, its grid shows the bound field instead: Driver for
    // accidents and repairs, WakeLead for insurance and inspections.
    static const QList<Kind> all = {
        {"投保记录",
         {"InsureName", "InsureCharge", "Operator", "BeginDate", "EndDate", LeadEditor},
         {"InsureName", "InsureCharge", "BeginDate", "EndDate", "Operator", "WakeLead"},
         0.2, false, true, "是否需要删除当前车辆的保险记录？"},
        {"年审记录",
         {"AuditDate", "EndDate", "AuditCharge", "AuditMan", LeadEditor, "AuditDesc"},
         {"AuditDate", "EndDate", "AuditCharge", "AuditMan", "WakeLead", "AuditDesc"},
         0.2, false, true, "是否需要删除当前车辆的年审记录？"},
        {"事故记录",
         {DriverEditor, "AccidentDate", "Address", "Principal", "PeaceBreaker", "AccidentCharge", "InsureCharge",
          "DisposeMan", "DisposeOrgan", "DisposeResult", "AccidentDesc"},
         {"Driver", "AccidentDate", "Address", "Principal", "PeaceBreaker", "AccidentCharge", "InsureCharge",
          "DisposeMan", "DisposeOrgan", "DisposeResult"},
         0.1, true, true, "是否需要删除当前车辆的事故记录？"},
        {"维修记录",
         {DriverEditor, "MaintainDate", "MaintainOrgan", "MaintainCharge", "Accessory", "Operator", "Remark"},
         {"Driver", "MaintainDate", "MaintainOrgan", "MaintainCharge", "Accessory", "Operator"},
         0.1, true, true, "是否需要删除当前车辆的维修记录？"},
        {"日常开支",
         {"OutDate", CategoryEditor, "Finance", "Operator", "Remark"},
         {"OutDate", "IOType", "Finance", "Operator", "Remark"},
         0.2, false, false, nullptr},
    };
    return all;
}

// Valid only for the five Tab values.
const Kind &kindOf(Tab tab) { return kinds()[int(tab)]; }

// The editor stretches and the widget beside it keeps its own width, with no margins, for the
// driver and lead rows.
QWidget *editorRow(QWidget *editor, QWidget *beside)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(editor, 1);
    layout->addWidget(beside);
    return row;
}

// Finds the label whose buddy is the column's editor and renames it. A column without such a label
// is left unchanged.
void setCaption(EntryForm *entry, const QString &column, const QString &caption)
{
    for (QLabel *label : entry->findChildren<QLabel *>())
        if (label->buddy() == entry->editor(column))
            label->setText(caption);
}

QIcon themedIcon(const char *name, QStyle::StandardPixmap fallback)
{
    // Uses the theme's icon where the platform has one, and the style's standard icon otherwise.
    return QIcon::fromTheme(QString::fromLatin1(name), QApplication::style()->standardIcon(fallback));
}
} // namespace

TFmclgl::TFmclgl(QWidget *parent)
    : TFormMaintenance(parent), m_plate(new QLineEdit), m_vehicleButton(new QToolButton), m_tabs(new QTabWidget),
      m_expenseTypes(new DataSet(DMVehicle().database(), this))
{
    setObjectName(QStringLiteral("Fmclgl"));
    setWindowTitle(QStringLiteral("车辆管理"));
    setPermissionCommand(QStringLiteral("Clgl_clgl"));
    // The record data sets stay with the vehicle module when the window closes.
    setClosesSharedDataSet(false);
    setCommands({Command::Add, Command::Edit, Command::Delete, Command::Save, Command::Cancel, Command::First,
                 Command::Prior, Command::Next, Command::Last, Command::Close});
    // m_confirm is kept so that updateCommands can switch it on and off.
    m_confirm = addCommand(QStringLiteral("确认"), QStringLiteral("ToolButton11"), [this] { confirmRecord(); },
                           Enabling::Always, Command::Cancel, themedIcon("dialog-ok", QStyle::SP_DialogApplyButton));
    addCommand(QStringLiteral("打印"), QStringLiteral("ToolButton6"), [this] { printTab(); }, Enabling::Always,
               std::nullopt, themedIcon("document-print", QStyle::SP_DialogApplyButton));
    addCommand(QStringLiteral("预览"), QStringLiteral("ToolButton7"), [this] { previewTab(); }, Enabling::Always,
               std::nullopt, themedIcon("document-print-preview", QStyle::SP_FileDialogInfoView));

    // Expense categories for the daily cost list: only rows whose IO is '支', opened once and
    // read-only for the window's lifetime.
    m_expenseTypes->setSql(QStringLiteral("select * from Finace_IOType where IO = :io"));
    m_expenseTypes->setParam(QStringLiteral("io"), QStringLiteral("支"));
    m_expenseTypes->setReadOnly(true);
    m_expenseTypes->open();

    auto *vehicle = new QWidget;
    auto *row = new QHBoxLayout(vehicle);
    row->setContentsMargins(6, 4, 6, 0);
    m_plate->setObjectName(QStringLiteral("EditVehicle"));
    m_plate->setReadOnly(true);
    ControlConvention::setDisplayOnly(m_plate);
    m_plate->setMaximumWidth(180);
    m_vehicleButton->setObjectName(QStringLiteral("BtnVehicle"));
    m_vehicleButton->setText(QStringLiteral("…"));
    row->addWidget(new QLabel(QStringLiteral("车辆牌号")));
    row->addWidget(m_plate);
    row->addWidget(m_vehicleButton);
    row->addStretch(1);
    clientLayout()->addWidget(vehicle);
    connect(m_vehicleButton, &QToolButton::clicked, this, [this] { guarded([this] { pickVehicle(); }); });

    m_tabs->setObjectName(QStringLiteral("PageControl1"));
    clientLayout()->addWidget(m_tabs, 1);
    // Pages are built in Tab order, so the page index, the tab index and the Tab value agree.
    // gridOf and the other accessors rely on this to index m_pages.
    for (int i = 0; i < kinds().size(); ++i)
        buildPage(Tab(i));
    // The handler runs after the tab widget has already switched, which is why tabChanged may have
    // to switch back.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) { guarded([=, this] { tabChanged(index); }); });
    // No plate is chosen yet, so the first tab's set opens with an empty VehicleCode.
    loadTab(Tab::Insurance);
    setInitialSize(QSize(760, 540));
}

void TFmclgl::buildPage(Tab tab)
{
    const Kind &kind = kindOf(tab);
    Page page;
    page.records = dataSetOf(tab);
    // The grid's columns take the fields' widths: the records are opened (of no vehicle yet).
    if (!page.records->isActive()) {
        page.records->setParam(QStringLiteral("VehicleCode"), QString());
        page.records->open();
    }
    // The entry is filled column by column, with the window's own editors in their places.
    page.entry = new EntryForm(page.records, *page.records->tableDef(), {QString()}, 2);
    // The page is stored before its editors are built, and they work on the stored copy, since
    // addDriverEditor keeps the button pointer in the Page.
    m_pages << page;
    Page &p = m_pages.last();
    for (const QString &column : kind.entry) {
        if (column == QLatin1String(DriverEditor))
            addDriverEditor(p);
        else if (column == QLatin1String(LeadEditor))
            addLeadEditor(p);
        else if (column == QLatin1String(CategoryEditor))
            addCategoryEditor(p);
        else
            p.entry->addColumn(column);
    }
    // Applies only where the entry has an Operator line edit. addRecord fills the operator, and
    // here it is made display-only.
    if (auto *operatorBox = qobject_cast<QLineEdit *>(p.entry->editor(QStringLiteral("Operator")))) {
        p.entry->binding(QStringLiteral("Operator"))->setReadOnly(true);
        ControlConvention::setDisplayOnly(operatorBox);
    }
    // Memos stay small: the grid below shows the vehicle's records.
    for (QPlainTextEdit *memo : p.entry->findChildren<QPlainTextEdit *>())
        memo->setMaximumHeight(60);
    if (tab == Tab::DailyCost) {
        setCaption(p.entry, QStringLiteral("Operator"), QStringLiteral("经 办 人"));
        setCaption(p.entry, QStringLiteral("Remark"), QStringLiteral("说    明"));
    }

    p.grid = new DataGrid;
    p.grid->setObjectName(QStringLiteral("DBGrid%1").arg(int(tab) + 1));
    p.grid->setDataSet(p.records);
    QList<GridColumn> columns;
    for (const QString &field : kind.grid) {
        GridColumn column(field);
        // Only the repair charge column is left-aligned; the others keep GridColumn's defaults.
        if (tab == Tab::Repair && field == QLatin1String("MaintainCharge"))
            column.withAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        columns << column;
    }
    p.grid->setColumns(columns);
    // Records are changed through the entry form above the grid, not in the grid.
    p.grid->setReadOnly(true);
    configurePrinter(tab, p);

    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(p.entry);
    layout->addWidget(p.grid, 1);
    m_tabs->addTab(content, QString::fromUtf8(kind.caption));

    // The confirmation rule follows the current record.
    DataSet *records = p.records;
    // Every tab's set is connected, but only the current main set updates the commands; changes in
    // hidden tabs' sets are ignored.
    const auto follow = [this, records] {
        if (records == mainDataSet())
            guarded([this] { updateCommands(); });
    };
    connect(records, &DataSet::currentChanged, this, follow);
    connect(records, &DataSet::reset, this, follow);
}

void TFmclgl::addDriverEditor(Page &page)
{
    auto *box = new QLineEdit;
    box->setObjectName(QStringLiteral("Driver"));
    box->setMaxLength(64);
    // Free text of up to 64 characters, or a name filled by pickDriver.
    EditorBinding::text(box, page.records, QStringLiteral("Driver"))->tagged(1);
    page.driverButton = new QToolButton;
    page.driverButton->setObjectName(QStringLiteral("BtnDriver"));
    page.driverButton->setText(QStringLiteral("…"));
    connect(page.driverButton, &QToolButton::clicked, this, [this] { guarded([this] { pickDriver(); }); });
    page.entry->addEditor(QStringLiteral("司机"), editorRow(box, page.driverButton));
}

void TFmclgl::addLeadEditor(Page &page)
{
    auto *box = new QLineEdit;
    box->setObjectName(QStringLiteral("WakeLead"));
    // Bound as a number; these lead days feed the reminder queries' due window.
    EditorBinding::number(box, page.records, QStringLiteral("WakeLead"))->tagged(1);
    page.entry->addEditor(QStringLiteral("提醒提前期"), editorRow(box, new QLabel(QStringLiteral("(天)"))));
}

void TFmclgl::addCategoryEditor(Page &page)
{
    auto *list = new QComboBox;
    list->setObjectName(QStringLiteral("IOType"));
    // The combo lists IOType values from m_expenseTypes and stores the chosen IOType in the
    // record.
    EditorBinding::lookupList(list, page.records, QStringLiteral("IOType"), m_expenseTypes, QStringLiteral("IOType"),
                              QStringLiteral("IOType"))
        ->tagged(1);
    page.entry->addEditor(QStringLiteral("支出类型"), list);
}

void TFmclgl::configurePrinter(Tab tab, Page &page)
{
    const Kind &kind = kindOf(tab);
    page.printer = new GridPrinter(page.grid, this);
    const double m = kind.marginCm;
    page.printer->setMargins(QMarginsF(m, m, m, m));
    if (kind.fitToWidth)
        page.printer->setOptions(GridPrinter::FitToPageWidth);
    // printWith may set the plate text before a print; it is cleared afterwards so it never
    // carries over to a tab that prints without it.
    page.printer->afterPrint = [](GridPrinter &printer) { printer.setTextAboveGrid(QString()); };
}

// ---- state ------------------------------------------------------------------------

QString TFmclgl::plate() const { return m_plate->text().trimmed(); }

TFmclgl::Tab TFmclgl::currentTab() const { return Tab(m_tabs->currentIndex()); }

DataSet *TFmclgl::dataSetOf(Tab tab) const
{
    TDMVehicle &module = DMVehicle();
    switch (tab) {
    case Tab::Insurance: return module.ADOQrinsure();
    case Tab::Inspection: return module.ADOQ_audit();
    case Tab::Accident: return module.ADOaccident();
    case Tab::Repair: return module.ADOQrepair();
    case Tab::DailyCost: return module.ADOQdayout();
    }
    return nullptr;
}

// m_pages.value returns a default-constructed Page for an index that has no page.
DataGrid *TFmclgl::gridOf(Tab tab) const { return m_pages.value(int(tab)).grid; }
EntryForm *TFmclgl::entryOf(Tab tab) const { return m_pages.value(int(tab)).entry; }
GridPrinter *TFmclgl::printerOf(Tab tab) const { return m_pages.value(int(tab)).printer; }
QToolButton *TFmclgl::driverButton(Tab tab) const { return m_pages.value(int(tab)).driverButton; }

bool TFmclgl::isConfirmed() const
{
    const DataSet *records = mainDataSet();
    // With no active set, no rows or no current row, nothing counts as confirmed.
    if (!records || !records->isActive() || records->rowCount() == 0 || records->position() < 0)
        return false;
    // currentTab() is passed as the record kind to find the flag column.
    return records->value(VehicleCosts::tableOf(currentTab()).flag).toBool();
}

void TFmclgl::updateCommands()
{
    TFormMaintenance::updateCommands();
    DataSet *records = mainDataSet();
    // Returns while no page is built yet.
    if (!records || m_pages.isEmpty())
        return;
    const bool editing = records->isEditing();
    const bool rows = records->isActive() && records->rowCount() > 0;
    // An inactive set has no row to move to or change.
    if (!records->isActive())
        for (Command c : {Command::Edit, Command::Delete, Command::First, Command::Prior, Command::Next, Command::Last})
            action(c)->setEnabled(false);
    // Set after the base enabling, so Delete follows rows and the edit state whatever the base
    // decided.
    action(Command::Delete)->setEnabled(rows && !editing);
    // Confirm also works while editing, since confirmRecord saves first.
    m_confirm->setEnabled(rows || editing);
    // A confirmed row locks edit, delete, save, cancel and confirm, overriding the settings above.
    if (isConfirmed())
        for (QAction *a : {action(Command::Edit), action(Command::Delete), action(Command::Save),
                           action(Command::Cancel), m_confirm})
            a->setEnabled(false);
    // Each page's driver button follows its own set's edit state.
    for (const Page &page : std::as_const(m_pages))
        if (page.driverButton)
            page.driverButton->setEnabled(page.records->isEditing());
    // The vehicle cannot be changed in the middle of an edit.
    m_vehicleButton->setEnabled(!editing);
}

// ---- tabs and the vehicle ---------------------------------------------------------------

void TFmclgl::tabChanged(int index)
{
    // m_shownTab is the page whose set is loaded, so a repeated signal for that page does nothing.
    if (index == m_shownTab)
        return;
    for (const Page &page : std::as_const(m_pages)) {
        if (page.records->isEditing()) {
            // Blocking the widget's signals keeps the switch back from calling tabChanged again.
            const QSignalBlocker blocker(m_tabs);
            m_tabs->setCurrentIndex(m_shownTab);
            ShowInfo(QStringLiteral("请先保存当前所做的修改"));
            return;
        }
    }
    m_shownTab = index;
    loadTab(Tab(index));
}

void TFmclgl::loadTab(Tab tab)
{
    DataSet *records = dataSetOf(tab);
    // Closed and reopened so the new VehicleCode takes effect; an empty plate opens the set with
    // an empty code.
    records->close();
    records->setParam(QStringLiteral("VehicleCode"), plate());
    records->open();
    // The loaded set becomes the main data set, which the commands and isConfirmed act on.
    setMainDataSet(records);
}

void TFmclgl::chooseVehicle(const QString &plate, const QString &driver)
{
    m_plate->setText(plate);
    // Kept for new accident and repair records, into which addRecord copies it.
    m_driver = driver;
    loadTab(currentTab());
}

void TFmclgl::pickVehicle()
{
    if (mainDataSet() && mainDataSet()->isEditing()) {
        ShowInfo(QStringLiteral("请先保存当前所做的修改"));
        return;
    }
    auto picker = CreatePicker<TFmClzl>(this);
    if (!picker->execPicker())
        return;
    const DataSet *vehicles = picker->mainDataSet();
    // The driver is taken as the DriverID field displays it.
    chooseVehicle(vehicles->value(QStringLiteral("VehicleCode")).toString(),
                  vehicles->fieldByName(QStringLiteral("DriverID"))->displayText());
}

void TFmclgl::pickDriver()
{
    DataSet *records = mainDataSet();
    // Acts only while editing, and only on tabs whose records have a Driver field; otherwise the
    // click is ignored.
    if (!records || !records->isEditing() || !records->findField(QStringLiteral("Driver")))
        return;
    auto picker = CreatePicker<TFmSj>(this);
    if (!picker->execPicker())
        return;
    records->setValue(QStringLiteral("Driver"), picker->mainDataSet()->value(QStringLiteral("DriverName")));
}

// ---- commands ---------------------------------------------------------------------------

void TFmclgl::addRecord()
{
    const QString plate = this->plate();
    // Every record is filed under VehicleCode, so nothing is added without a plate.
    if (plate.isEmpty()) {
        ShowInfo(QStringLiteral("请先选择车辆牌号"));
        return;
    }
    TFormMaintenance::addRecord();
    DataSet *records = mainDataSet();
    const Tab tab = currentTab();
    records->setValue(QStringLiteral("VehicleCode"), plate);
    // A new record starts unconfirmed.
    records->setValue(VehicleCosts::tableOf(tab).flag, false);
    // Operator is filled for these three tabs only.
    if (tab == Tab::Insurance || tab == Tab::Repair || tab == Tab::DailyCost)
        records->setValue(QStringLiteral("Operator"), session().CurrentOperatorName);
    if (tab == Tab::Accident || tab == Tab::Repair)
        records->setValue(QStringLiteral("Driver"), m_driver);
    if (tab == Tab::DailyCost)
        records->setValue(QStringLiteral("OutDate"), QDateTime(QDate::currentDate(), QTime(0, 0)));
}

// A confirmed record is kept without a word; the others are asked about first (daily costs
// go at once), and a No keeps the record silently.
void TFmclgl::deleteRecord()
{
    DataSet *records = mainDataSet();
    // A confirmed record returns here before any question is asked.
    if (!records || !records->isActive() || records->isEmpty() || isConfirmed())
        return;
    const char *question = kindOf(currentTab()).deleteQuestion;
    // Any answer other than Yes keeps the record. A kind whose question is null is deleted at
    // once.
    if (question && PromptService::instance().question(this, QString::fromUtf8(question)) != PromptService::Answer::Yes)
        return;
    try {
        records->remove();
    } catch (const DbError &e) {
        // On failure the record stays, and the database's wording is shown.
        ShowInfo(QStringLiteral("删除失败！\n") + userMessage(e, records->database()));
    }
}

// The record is saved first; of two workstations confirming one record the second is told
// and books nothing. After a failure the tab shows the records as stored.
void TFmclgl::confirmRecord()
{
    if (plate().isEmpty())
        return;
    DataSet *records = mainDataSet();
    // An edit that fails to save stops the confirmation, so only stored values are booked.
    if (records->isEditing() && saveRecord() != SaveResult::Saved)
        return;
    // If nothing is left to confirm after the save, or the row is already confirmed, nothing is
    // booked from here.
    if (!records->isActive() || records->isEmpty() || isConfirmed())
        return;
    Database &db = *records->database();
    // A confirmation is a short transaction of its own, never part of another.
    if (db.inTransaction()) {
        ShowInfo(QStringLiteral("确认失败！\n另一项操作尚未完成，请稍后再确认。"));
        return;
    }
    // asRead holds the values this window shows; confirm books these amounts.
    QVariantMap asRead;
    for (const QString &column : VehicleCosts::columnsRead(currentTab()))
        asRead.insert(column, records->value(column));
    // The key is taken before confirming so the row can be found again after the requery.
    const QVariant key = asRead.value(VehicleCosts::tableOf(currentTab()).key);
    try {
        // Booked under the current operator with the workstation's date.
        VehicleCosts::confirm(db, currentTab(), asRead, plate(), session().CurrentOperatorName, QDate::currentDate());
    } catch (const DbError &e) {
        // The tab is reread after every error. For a Conflict, whether the key is still found
        // tells a deletion from a change.
        const bool stillThere = reread(records, key);
        if (e.kind() == DbError::Kind::InvalidValue)
            ShowInfo(QStringLiteral("确认失败！\n") + e.message());
        else if (e.kind() == DbError::Kind::DoneElsewhere)
            ShowInfo(e.message());
        else if (e.kind() != DbError::Kind::Conflict)
            ShowInfo(QStringLiteral("确认失败！"));
        else if (!stillThere)
            ShowInfo(QStringLiteral("该记录已被其他用户删除，未记账。"));
        else
            ShowInfo(QStringLiteral("该记录已被其他用户修改，请核对后再确认。"));
        return;
    }
    // The reread shows the new flag, and updateCommands then locks the record.
    reread(records, key);
}

bool TFmclgl::reread(DataSet *records, const QVariant &key)
{
    // After the requery, locate makes the row with the key current again if it still exists.
    records->requery();
    const bool found = records->locate(VehicleCosts::tableOf(currentTab()).key, key);
    updateCommands();
    return found;
}

void TFmclgl::printTab() { printWith(false); }

void TFmclgl::previewTab() { printWith(true); }

void TFmclgl::printWith(bool preview)
{
    // Prints the current tab's grid. The plate line is set only for kinds that ask for it, and the
    // afterPrint hook clears it again.
    const Page &page = m_pages[int(currentTab())];
    if (kindOf(currentTab()).plateAbove)
        page.printer->setTextAboveGrid(QStringLiteral("     车辆牌号：") + plate());
    preview ? page.printer->preview() : page.printer->print();
}
