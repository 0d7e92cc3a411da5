/*
 * Builds the consignment-order window over the shared submit-bill dataset: a head row, consignor
 * and consignee group boxes and a goods and charges panel, above a read-only grid of every loaded
 * waybill. Each editor is bound to a column and registered in m_editors under its lower-cased
 * column name. The window filters events on the number boxes and the charge method list, so focus
 * leaving, mouse presses and key presses go through eventFilter to left, pressed and refuseKey,
 * which recompute freight, insurance and total or refuse the key. updateCommands switches the
 * number boxes and picker buttons with the edit state and disables Edit and Delete on a row whose
 * DeliveryOK is 0. Printing, labels and scanned codes act on the current row and refuse to run
 * while it is being edited.
 */
#include "registration_window.h"

#include "bill_printing.h"
#include "communion.h"
#include "company_window.h"
#include "consignees_window.h"
#include "consignors_window.h"
#include "data_grid.h"
#include "dataset.h"
#include "editor_binding.h"
#include "goods_window.h"
#include "master_data_module.h"
#include "money.h"
#include "session.h"
#include "waybill_data_module.h"
#include "waybill_scan.h"

#include <QApplication>
#include <QComboBox>
#include <QToolBar>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace {
// Weight and Volume are compared with the 计费方法 list's current text, so they must stay equal to the
// items buildForm fills that list with.
const QString Weight = QStringLiteral("重量");
const QString Volume = QStringLiteral("体积");
// Paid and Unpaid are compared with the stored BalanceType value in applySettlementType.
const QString Paid = QStringLiteral("已付");
const QString Unpaid = QStringLiteral("未付");
// Dynamic property on each number box holding its decimal count; refuseKey and checkLeftNumber
// read it back to choose their message.
const char *const DecimalsProperty = "freightDecimals";
// The most a quantity may hold: whole pieces fit the integer column, amounts stay exact to the cent.
constexpr int MostPieces = 99999999;

// Caption and editor pairs, `pairs` side by side; an editor may span several pairs.
class FormGrid
{
public:
    // Each pair takes two grid columns, caption at the even one and editor at the odd one; only
    // editor columns stretch, so with four pairs the editors share the width in columns 1, 3, 5
    // and 7.
    FormGrid(QWidget *page, int pairs) : m_grid(new QGridLayout(page)), m_pairs(pairs)
    {
        m_grid->setHorizontalSpacing(6);
        m_grid->setVerticalSpacing(4);
        m_grid->setContentsMargins(6, 6, 6, 6);
        for (int p = 0; p < pairs; ++p)
            m_grid->setColumnStretch(p * 2 + 1, 1);
    }

    void add(const QString &caption, QWidget *editor, int span = 1)
    {
        // m_next counts pair slots in row order; an editor too wide for the rest of its row starts
        // the next row. With four pairs, m_next 6 (row 1, slot 2) and span 4: 2 + 4 > 4, so m_next
        // becomes 8, row 2, column 0.
        if (m_next % m_pairs + span > m_pairs)
            m_next += m_pairs - m_next % m_pairs;
        auto *label = new QLabel(caption);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // The buddy makes the caption's mnemonic move focus to the editor.
        label->setBuddy(editor);
        const int row = m_next / m_pairs, column = (m_next % m_pairs) * 2;
        m_grid->addWidget(label, row, column);
        // An editor spanning n pairs takes 2n−1 columns, covering the caption columns of the pairs
        // it absorbs; span 4 covers columns 1 to 7.
        m_grid->addWidget(editor, row, column + 1, 1, span * 2 - 1);
        m_next += span;
    }

private:
    QGridLayout *m_grid;
    int m_pairs;
    int m_next = 0;
};

// An editor with a picker button or a unit beside it.
QWidget *withBeside(QWidget *editor, QWidget *beside)
{
    // The editor takes all the stretch and the button or unit keeps its size; zero margins let the
    // box line up with plain editors in the same grid.
    auto *box = new QWidget;
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    row->addWidget(editor, 1);
    row->addWidget(beside);
    return box;
}
} // namespace

TFmJddj::TFmJddj(QWidget *parent) : TFormMaintenance(parent)
{
    setObjectName(QStringLiteral("FmJddj"));
    setWindowTitle(QStringLiteral("接单登记"));
    setPermissionCommand(QStringLiteral("Ywcl_Jddj"));
    setCommands({Command::Add, Command::Edit, Command::Delete, Command::Save, Command::Cancel, Command::First,
                 Command::Prior, Command::Next, Command::Last, Command::Search, Command::Close});
    // The output commands stay enabled whatever the state; outputCurrent itself refuses while the
    // waybill is edited.
    addCommand(QStringLiteral("打印"), QStringLiteral("ToolButton6"), [this] { printBill(BillOutput::Print, WaybillForm::Plain); }, Enabling::Always,
               std::nullopt, iconOf(Command::Print));
    addCommand(QStringLiteral("预览"), QStringLiteral("ToolButton7"), [this] { printBill(BillOutput::Preview, WaybillForm::Plain); }, Enabling::Always,
               std::nullopt, iconOf(Command::Preview));
    addCommand(QStringLiteral("套打"), QStringLiteral("ToolButtonPrePrinted"), [this] { printBill(BillOutput::Print, WaybillForm::PrePrinted); }, Enabling::Always,
               std::nullopt, iconOf(Command::Print));
    addCommand(QStringLiteral("标签"), QStringLiteral("ToolButtonLabels"), [this] { printLabels(BillOutput::Print); },
               Enabling::Always, std::nullopt, iconOf(Command::Print));
    addCommand(QStringLiteral("标签预览"), QStringLiteral("ToolButtonLabelsPreview"),
               [this] { printLabels(BillOutput::Preview); }, Enabling::Always, std::nullopt, iconOf(Command::Preview));
    TDMYwcl &module = DMYwcl();
    DataSet *bills = module.ADOQrSubmitBill();
    setMainDataSet(bills);
    // The three lookup lists are opened before buildForm binds its lookup combos to them.
    for (DataSet *list : {module.ADOQrDrawType(), module.ADOQrBalanceType(), module.ADOQrChargeOwn()}) {
        if (!list->isActive())
            list->open();
        openOnActivation(list);
    }
    // The bills are open before the form and grid are bound to them.
    if (!bills->isActive())
        bills->open();
    setDeleteQuestion(QStringLiteral("是否确认要删除此托运单？"));
    buildForm();
    auto *scan = new ScanBox(this);
    toolBar()->addSeparator();
    toolBar()->addWidget(scan);
    // A scanned code runs showScanned through guarded, like every other handler in this window.
    connect(scan, &ScanBox::scanned, this, [this](const QString &code) { guarded([&] { showScanned(code); }); });

    auto *grid = new DataGrid(this);
    grid->setObjectName(QStringLiteral("DBGrid1"));
    grid->setDataSet(bills);
    QList<GridColumn> columns{GridColumn(QStringLiteral("BillCode")).withColor(MoneyGreen)};
    for (const char *name : {"SubmitDate", "CustomerID", "SimpleCustomer", "DrawNameID", "SimpleDrawMan", "DrawNameTel",
                             "DrawAddress", "SimpleAddress", "DrawType", "ChargeType", "GoodsName", "Amount", "Weight",
                             "WeightPrice", "Volume", "VolumePrice", "ShipCharge", "InsureTotal", "DeliverCharge",
                             "InsureCharge", "TotalCharge", "BalanceType", "OwnID", "OperatorMan", "GoodsValue", "Remark"})
        columns << GridColumn(QString::fromLatin1(name));
    grid->setColumns(columns);
    grid->setReadOnly(true);
    // Rows whose DeliveryOK is 1 are tinted with UnshippedColor.
    grid->setCellColorHook([](const GridCell &cell, CellColors &colors) {
        // The number column keeps its own colour.
        if (!colors.background.isValid() && cell.value(QStringLiteral("DeliveryOK")).toInt() == 1)
            colors.background = UnshippedColor;
    });
    clientLayout()->addWidget(grid, 1);
    setGrid(grid, GridRole::List);
    // Edit and Delete depend on the current row's DeliveryOK, so the commands are re-evaluated on
    // each row change.
    connect(bills, &DataSet::currentChanged, this, [this] { guarded([this] { updateCommands(); }); });
    setInitialSize(QSize(900, 680));
}

// Lookup is by lower-cased name, so any case of the column name works; an unknown column gives a
// null pointer.
QWidget *TFmJddj::editor(const QString &column) const { return m_editors.value(column.toLower()); }

QWidget *TFmJddj::bind(EditorBinding *binding)
{
    QWidget *e = binding->editor();
    // The object name becomes the bound field's name when there is one; left and pressed dispatch
    // on that name, and eventFilter looks editors up by it.
    e->setObjectName(binding->field() ? binding->field()->name() : e->objectName());
    m_editors.insert(e->objectName().toLower(), e);
    return e;
}

QLineEdit *TFmJddj::numberBox(const QString &column, int decimals)
{
    auto *box = new QLineEdit;
    box->setObjectName(column);
    // Registered directly instead of through bind, so the box keeps the column name set just
    // above.
    EditorBinding::number(box, mainDataSet(), column)->tagged(1);
    // Whole pieces take an integer validator from 0 to MostPieces; other boxes take a double
    // validator from 0 to Money::Limit.
    if (decimals == 0) {
        box->setValidator(new QIntValidator(0, MostPieces, box));
    } else {
        auto *validator = new QDoubleValidator(0, Money::Limit, decimals, box);
        // C locale and standard notation: the decimal separator is always '.', and exponent forms
        // are rejected.
        validator->setLocale(QLocale::c());
        validator->setNotation(QDoubleValidator::StandardNotation);
        box->setValidator(validator);
    }
    box->setProperty(DecimalsProperty, decimals);
    // The filter routes focus loss, presses and keys to left, pressed and refuseKey; m_numberBoxes
    // lets updateCommands switch the boxes' read-only state.
    box->installEventFilter(this);
    m_editors.insert(column.toLower(), box);
    m_numberBoxes << box;
    return box;
}

QToolButton *TFmJddj::pickerButton(const char *name, void (TFmJddj::*pick)())
{
    auto *button = new QToolButton;
    button->setObjectName(QString::fromLatin1(name));
    button->setText(QStringLiteral("…"));
    // The member pointer is called on this window inside guarded when the button is clicked.
    connect(button, &QToolButton::clicked, this, [this, pick] { guarded([this, pick] { (this->*pick)(); }); });
    return button;
}

void TFmJddj::buildForm()
{
    TDMYwcl &module = DMYwcl();
    DataSet *bills = mainDataSet();
    // textBox, lookupBox and listBox are editable and tagged; shownBox gives a read-only, untagged
    // box for values the window fills itself.
    const auto textBox = [&](const char *column) {
        return bind(EditorBinding::text(new QLineEdit, bills, QString::fromLatin1(column))->tagged(1));
    };
    const auto shownBox = [&](const char *column) {
        EditorBinding *binding = EditorBinding::text(new QLineEdit, bills, QString::fromLatin1(column));
        binding->setReadOnly(true);
        return bind(binding);
    };
    const auto lookupBox = [&](const char *column, DataSet *list, const char *key, const char *text) {
        return bind(EditorBinding::lookupList(new QComboBox, bills, QString::fromLatin1(column), list,
                                              QString::fromLatin1(key), QString::fromLatin1(text))
                        ->tagged(1));
    };
    const auto listBox = [&](const char *column, const QStringList &items) {
        return bind(EditorBinding::dropDown(new QComboBox, bills, QString::fromLatin1(column), items)->tagged(1));
    };

    auto *head = new QWidget;
    FormGrid top(head, 4);
    QWidget *code = shownBox("BillCode");
    QPalette green = code->palette();
    green.setColor(QPalette::Base, MoneyGreen);
    code->setPalette(green);
    top.add(QStringLiteral("托运单号"), code);
    // DeliveryOK is bound without bind, so it is registered by hand under its lower-cased name; it
    // shows the value in red on the window's background colour, without a frame, in the second
    // head slot with no caption.
    auto *delivered = new QLineEdit;
    EditorBinding::text(delivered, bills, QStringLiteral("DeliveryOK"));
    ControlConvention::setDisplayOnly(delivered);
    delivered->setReadOnly(true);
    delivered->setFrame(false);
    delivered->setObjectName(QStringLiteral("DeliveryOK"));
    QPalette red = delivered->palette();
    red.setColor(QPalette::Text, Qt::red);
    red.setColor(QPalette::Base, palette().color(QPalette::Window));
    delivered->setPalette(red);
    m_editors.insert(QStringLiteral("deliveryok"), delivered);
    top.add(QString(), delivered);
    top.add(QStringLiteral("开单人"), shownBox("OperatorMan"));
    top.add(QStringLiteral("托运日期"), bind(EditorBinding::date(new QDateEdit, bills, QStringLiteral("SubmitDate"))->tagged(1)));
    clientLayout()->addWidget(head);

    auto *parties = new QHBoxLayout;
    auto *consignor = new QGroupBox(QStringLiteral("托运人"));
    // The consignor box holds one pair per row and the consignee box three; they are stretched 1
    // to 3 in the same proportion.
    FormGrid consignorForm(consignor, 1);
    m_consignorButton = pickerButton("BtnConsignor", &TFmJddj::pickConsignor);
    consignorForm.add(QStringLiteral("托运人"), withBeside(shownBox("CustomerID"), m_consignorButton));
    consignorForm.add(QStringLiteral("简称"), textBox("SimpleCustomer"));
    auto *consignee = new QGroupBox(QStringLiteral("收货人"));
    FormGrid consigneeForm(consignee, 3);
    m_consigneeButton = pickerButton("BtnConsignee", &TFmJddj::pickConsignee);
    consigneeForm.add(QStringLiteral("收货人"), withBeside(shownBox("DrawNameID"), m_consigneeButton));
    consigneeForm.add(QStringLiteral("简称"), textBox("SimpleDrawMan"));
    consigneeForm.add(QStringLiteral("收货人电话"), textBox("DrawNameTel"));
    consigneeForm.add(QStringLiteral("收货地址"), textBox("DrawAddress"));
    consigneeForm.add(QStringLiteral("简要地址"), textBox("SimpleAddress"));
    consigneeForm.add(QStringLiteral("送货方式"), lookupBox("DrawType", module.ADOQrDrawType(), "DrawTypeID", "DrawType"));
    parties->addWidget(consignor, 1);
    parties->addWidget(consignee, 3);
    clientLayout()->addLayout(parties);

    auto *goods = new QFrame;
    goods->setObjectName(QStringLiteral("GoodsPanel"));
    goods->setFrameShape(QFrame::StyledPanel);
    FormGrid form(goods, 4);
    m_goodsButton = pickerButton("BtnGoods", &TFmJddj::pickGoods);
    form.add(QStringLiteral("物品"), withBeside(textBox("GoodsName"), m_goodsButton));
    // Decimals: pieces 0, weights, volumes and unit prices 4, money amounts 2.
    form.add(QStringLiteral("数量(件数)"), numberBox(QStringLiteral("Amount"), 0));
    form.add(QStringLiteral("合计重量"), numberBox(QStringLiteral("Weight"), 4));
    form.add(QStringLiteral("单价"), withBeside(numberBox(QStringLiteral("WeightPrice"), 4), new QLabel(QStringLiteral("元/千克"))));
    form.add(QStringLiteral("合计体积"), numberBox(QStringLiteral("Volume"), 4));
    form.add(QStringLiteral("单价"), withBeside(numberBox(QStringLiteral("VolumePrice"), 4), new QLabel(QStringLiteral("元/立方米"))));
    form.add(QStringLiteral("运费"), numberBox(QStringLiteral("ShipCharge"), 2));
    QWidget *method = listBox("ChargeType", {Weight, Volume, QStringLiteral("面议")});
    // The filter on the method list makes leaving it recompute the freight; 面议 is neither Weight
    // nor Volume, so freight() gives 0 for it.
    method->installEventFilter(this);
    form.add(QStringLiteral("计费方法"), method);
    form.add(QStringLiteral("投保价值"), numberBox(QStringLiteral("InsureTotal"), 2));
    form.add(QStringLiteral("保险费用"), numberBox(QStringLiteral("InsureCharge"), 2));
    form.add(QStringLiteral("送货费"), numberBox(QStringLiteral("DeliverCharge"), 2));
    form.add(QStringLiteral("合计费用"), numberBox(QStringLiteral("TotalCharge"), 2));
    // lookupBox builds a QComboBox, so the cast holds. activated fires only on the user's choice,
    // not when the row changes.
    auto *settlement = static_cast<QComboBox *>(
        lookupBox("BalanceType", module.ADOQrBalanceType(), "BalanceTypeName", "BalanceTypeName"));
    connect(settlement, &QComboBox::activated, this, [this] { guarded([this] { applySettlementType(); }); });
    form.add(QStringLiteral("结算方式"), settlement);
    form.add(QStringLiteral("运费归属"), lookupBox("OwnID", module.ADOQrChargeOwn(), "OwnID", "OwnName"));
    form.add(QStringLiteral("代结货款"), numberBox(QStringLiteral("GoodsValue"), 2));
    form.add(QStringLiteral("代结货款归属"), lookupBox("GoodsValueOwnID", module.ADOQrChargeOwn(), "OwnID", "OwnName"));
    auto *receipt = static_cast<QComboBox *>(listBox("Need_R_Code", {QStringLiteral("是"), QStringLiteral("否")}));
    connect(receipt, &QComboBox::activated, this, [this] { guarded([this] { applyReceiptNeed(); }); });
    form.add(QStringLiteral("需要回单"), receipt);
    QStringList organisations;
    // The feedback organisations are read once, when the form is built; later rows in
    // info_backcode_org appear only in a new window.
    for (const SqlRecord &r : bills->database()->rows(QStringLiteral("select * from info_backcode_org")))
        organisations << r.value(QStringLiteral("BackCodeOrg")).toString();
    form.add(QStringLiteral("回单反馈"), listBox("BackCodeorg", organisations));
    // The office list is owned by this window, read-only, and opened here rather than taken from
    // the data module.
    auto *offices = new DataSet(bills->database(), this);
    offices->setObjectName(QStringLiteral("ADOQrOffice"));
    offices->setSql(QStringLiteral("select * from info_office"));
    offices->setReadOnly(true);
    offices->open();
    form.add(QStringLiteral("目的地办事处"), lookupBox("office", offices, "office", "office"));
    // The remark spans all four pairs, so it always takes a row of its own.
    form.add(QStringLiteral("备注"), textBox("Remark"), 4);
    clientLayout()->addWidget(goods);
}

// False with no main dataset, so the checks that rely on it do nothing before one is set.
bool TFmJddj::editing() const { return mainDataSet() && mainDataSet()->isEditing(); }

double TFmJddj::value(const char *column) const { return mainDataSet()->value(QString::fromLatin1(column)).toDouble(); }

// Writing only what changes keeps a value typed earlier exactly as it was typed.
void TFmJddj::setIfChanged(const char *column, const QVariant &value)
{
    DataSet *bills = mainDataSet();
    const QString name = QString::fromLatin1(column);
    // Also writes when exactly one side is null, so a null column gets a value, or loses one, even
    // where the two compare equal.
    if (bills->value(name) != value || bills->value(name).isNull() != value.isNull())
        bills->setValue(name, value);
}

// ---- commands ------------------------------------------------------------------------

void TFmJddj::addRecord()
{
    DataSet *bills = mainDataSet();
    if (!bills->isActive())
        bills->open();
    // Without the company's record no waybill is added at all.
    const std::optional<SqlRecord> company = requireCompany(*bills->database());
    if (!company)
        return;
    TFormMaintenance::addRecord();
    // The base may not have entered insert mode; defaults are written only into a row being
    // inserted.
    if (bills->state() != DataSet::State::Insert)
        return;
    // The submit date is the server's date at midnight, not the local clock.
    bills->setValue(QStringLiteral("SubmitDate"), QDateTime(ServerNow().date(), QTime(0, 0)));
    bills->setValue(QStringLiteral("OperatorMan"), session().CurrentOperatorName);
    bills->setValue(QStringLiteral("ContactDesc"), company->value(QStringLiteral("ContactDesc")));
    bills->setValue(QStringLiteral("ShipNotice"), company->value(QStringLiteral("ShipNotice")));
    bills->setValue(QStringLiteral("Need_R_Code"), 1);
}

void TFmJddj::printBill(BillOutput output, WaybillForm form)
{
    // The chosen form is captured by value into the fill function.
    outputCurrent(output, [form](TFormEReportEditor &window, const DataSet &bills) {
        return FillWaybillReport(window, bills, form);
    });
}

// Bills print what is stored: a waybill being edited is saved first.
void TFmJddj::outputCurrent(BillOutput output, const std::function<bool(TFormEReportEditor &, const DataSet &)> &fill)
{
    if (editing()) {
        ShowInfo(QStringLiteral("该单据已更改，请先保存后再打印！"));
        return;
    }
    const DataSet *bills = mainDataSet();
    // An empty list prints nothing and shows no message.
    if (bills->rowCount() == 0)
        return;
    OutputBill(this, output, [bills, &fill](TFormEReportEditor &window) { return fill(window, *bills); });
}

void TFmJddj::printLabels(BillOutput output)
{
    outputCurrent(output, FillLabelReport);
}

void TFmJddj::showScanned(const QString &code)
{
    // Locating another row would move away from the waybill being edited.
    if (editing()) {
        ShowInfo(QStringLiteral("请先保存或取消正在编辑的托运单！"));
        return;
    }
    const std::optional<ScannedWaybill> waybill = findScannedWaybill(*mainDataSet()->database(), code);
    if (!waybill) {
        ShowInfo(unknownWaybillMessage(code));
        return;
    }
    // A code known to the database but not among the loaded rows leaves the list where it was.
    if (!mainDataSet()->locate(QStringLiteral("SubmitBillID"), waybill->id))
        ShowInfo(QStringLiteral("托运单“%1”不在当前列表中！").arg(waybill->billCode));
}

void TFmJddj::pickConsignor()
{
    if (!editing())
        return;
    auto picker = CreatePicker<TFmKhzl>(this);
    if (!picker->execPicker())
        return;
    const DataSet *consignors = picker->mainDataSet();
    // The consignor's charge method and unit prices become the waybill's; the freight is
    // recomputed only when a pricing box is next left or 运费 is pressed.
    for (const char *column : {"CustomerID", "SimpleCustomer", "ChargeType", "WeightPrice", "VolumePrice"})
        mainDataSet()->setValue(QString::fromLatin1(column), consignors->value(QString::fromLatin1(column)));
}

void TFmJddj::pickConsignee()
{
    if (!editing())
        return;
    auto picker = CreatePicker<TFmShrzl>(this);
    if (!picker->execPicker())
        return;
    const DataSet *consignees = picker->mainDataSet();
    DataSet *bills = mainDataSet();
    const QString handset = consignees->value(QStringLiteral("Handset")).toString();
    // The handset number is preferred; an empty handset falls back to the fixed telephone.
    bills->setValue(QStringLiteral("DrawNameTel"),
                    handset.isEmpty() ? consignees->value(QStringLiteral("Tel")) : QVariant(handset));
    // The consignee columns carry other names than the waybill's: DrawManID fills DrawNameID and
    // Address fills DrawAddress.
    bills->setValue(QStringLiteral("DrawNameID"), consignees->value(QStringLiteral("DrawManID")));
    bills->setValue(QStringLiteral("DrawAddress"), consignees->value(QStringLiteral("Address")));
    for (const char *column : {"SimpleDrawMan", "SimpleAddress"})
        bills->setValue(QString::fromLatin1(column), consignees->value(QString::fromLatin1(column)));
}

void TFmJddj::pickGoods()
{
    if (!editing())
        return;
    auto picker = CreatePicker<Tfmwpdy>(this);
    if (!picker->execPicker())
        return;
    // Only the goods name is copied; pieces, weight and volume stay as entered.
    mainDataSet()->setValue(QStringLiteral("GoodsName"), picker->mainDataSet()->value(QStringLiteral("Work_GoodsName")));
}

// ---- state ---------------------------------------------------------------------------

void TFmJddj::updateCommands()
{
    // The base runs first, so the Edit and Delete disabling below overrides whatever it enabled.
    TFormMaintenance::updateCommands();
    const bool isEditing = editing();
    // Number boxes are not switched by the window's state handling: typing into one would
    // start an edit of a waybill that may be on a shipment.
    for (QLineEdit *box : std::as_const(m_numberBoxes)) {
        EditorBinding::of(box)->setReadOnly(!isEditing);
        QPalette look = box->palette();
        // While not editing the boxes take ReadOnlyColor; while editing they take the
        // application's normal base colour.
        look.setColor(QPalette::Base, isEditing ? QApplication::palette().color(QPalette::Base) : ReadOnlyColor);
        box->setPalette(look);
    }
    // The buttons are null until buildForm has created them.
    for (QToolButton *button : {m_consignorButton, m_consigneeButton, m_goodsButton})
        if (button)
            button->setEnabled(isEditing);
    DataSet *bills = mainDataSet();
    // Nothing further while editing or without a current row.
    if (isEditing || !bills || !bills->isActive() || bills->isEmpty())
        return;
    // A waybill whose DeliveryOK is 0 can be neither edited nor deleted here.
    if (bills->value(QStringLiteral("DeliveryOK")).toInt() == 0)
        for (Command c : {Command::Edit, Command::Delete})
            action(c)->setEnabled(false);
}

// ---- pricing ---------------------------------------------------------------------------

QString TFmJddj::chargeMethod() const { return static_cast<QComboBox *>(editor(QStringLiteral("ChargeType")))->currentText(); }

// Weight pricing multiplies total weight by price per kilogram: 12.5 kg at 3.2 gives 40. Any other
// method gives 0.
double TFmJddj::freight() const
{
    const QString method = chargeMethod();
    if (method == Weight)
        return value("Weight") * value("WeightPrice");
    if (method == Volume)
        return value("Volume") * value("VolumePrice");
    return 0;
}

// A negotiated freight is typed by the clerk: the press that rounds it keeps it.
void TFmJddj::computeFreight(bool rounded)
{
    // With a negotiated or unknown method, a press only rounds the freight the clerk typed, and a
    // null freight stays null.
    const bool priced = chargeMethod() == Weight || chargeMethod() == Volume;
    if (rounded && !priced) {
        if (!mainDataSet()->value(QStringLiteral("ShipCharge")).isNull())
            setIfChanged("ShipCharge", Money::round(value("ShipCharge")));
        return;
    }
    // Leaving a pricing box writes the unrounded product; under 面议 that product is 0, which
    // replaces a typed freight.
    setIfChanged("ShipCharge", rounded ? Money::round(freight()) : freight());
}

void TFmJddj::computeInsurance()
{
    // The rate table is read on every call and only its first row counts; an empty table makes the
    // insurance 0.
    const QList<SqlRecord> rates = mainDataSet()->database()->rows(QStringLiteral("select * from Work_InsureRate"));
    const double rate = rates.isEmpty() ? 0 : rates.first().value(QStringLiteral("Rate")).toDouble();
    // Insured value times rate, unrounded: 10000 at 0.003 gives 30.
    setIfChanged("InsureCharge", value("InsureTotal") * rate);
}

void TFmJddj::computeTotal(bool rounded)
{
    // Null charges read as 0: freight 40, insurance 30, delivery 5 give a total of 75.
    const double sum = value("ShipCharge") + value("InsureCharge") + value("DeliverCharge");
    setIfChanged("TotalCharge", rounded ? Money::round(sum) : sum);
}

void TFmJddj::noteGoodsValue()
{
    DataSet *bills = mainDataSet();
    if (bills->value(QStringLiteral("GoodsValue")).isNull())
        return;
    // Replaces the whole remark, so text typed there is lost. 'g' with 15 digits drops trailing
    // zeros: 1500 gives "代结货款1500元", 12.5 gives "代结货款12.5元".
    setIfChanged("Remark", QStringLiteral("代结货款%1元").arg(QString::number(value("GoodsValue"), 'g', 15)));
}

void TFmJddj::applySettlementType()
{
    DataSet *bills = mainDataSet();
    if (!bills->isEditing())
        return;
    QWidget *owner = editor(QStringLiteral("OwnID"));
    const QString type = bills->value(QStringLiteral("BalanceType")).toString();
    // Any other settlement type clears the owner and lets the clerk choose it.
    if (type != Paid && type != Unpaid) {
        bills->setValue(QStringLiteral("OwnID"), QVariant());
        owner->setEnabled(true);
        return;
    }
    const QVariant headOffice = bills->database()->scalar(
        QStringLiteral("select OwnID from Work_ChargeOwn where OwnName = :name"), {{"name", ChargeOwner::HeadOffice}});
    // If no owner carries the head office name, the owner and its editor are left as they were.
    if (!headOffice.isValid() || headOffice.isNull())
        return;
    bills->setValue(QStringLiteral("OwnID"), headOffice);
    // For 已付 and 未付 the owner is the head office and cannot be changed.
    owner->setEnabled(false);
}

void TFmJddj::applyReceiptNeed()
{
    const auto *receipt = static_cast<QComboBox *>(editor(QStringLiteral("Need_R_Code")));
    // Feedback is enabled unless 否 is chosen; this runs only on the user's choice, not when moving
    // between rows.
    editor(QStringLiteral("BackCodeorg"))->setEnabled(receipt->currentText() != u"否");
}

// ---- input -----------------------------------------------------------------------------

// A key that would make the box's text no number of its kind is refused with a word why.
bool TFmJddj::refuseKey(QLineEdit *box, const QString &typed)
{
    // The text is rebuilt as it would read after the key: the selection removed first, then the
    // typed text inserted at the cursor.
    QString text = box->text();
    int position = box->cursorPosition();
    if (box->hasSelectedText()) {
        position = box->selectionStart();
        text.remove(position, box->selectedText().size());
    }
    text.insert(position, typed);
    // Only Invalid refuses; Intermediate text passes, since it may become valid. With 2 decimals,
    // typing 1 after "3.14" gives "3.141", which is refused.
    if (box->validator()->validate(text, position) != QValidator::Invalid)
        return false;
    const QString caption = EditorBinding::of(box)->field()->displayLabel();
    const int decimals = box->property(DecimalsProperty).toInt();
    ShowInfo(decimals == 0 ? QStringLiteral("%1只能输入整数！").arg(caption)
                           : QStringLiteral("%1只能输入数字，最多%2位小数！").arg(caption).arg(decimals));
    return true;
}

// A text left incomplete or too large is not taken: the box shows the waybill's value again.
void TFmJddj::checkLeftNumber(QLineEdit *box)
{
    QString text = box->text();
    int position = 0;
    // Only a text the user changed, not empty and not Acceptable is rejected; an empty box is left
    // to its binding.
    if (!box->isModified() || text.isEmpty() || box->validator()->validate(text, position) == QValidator::Acceptable)
        return;
    // Clearing the modified flag stops the same text from being reported again on the next focus
    // loss.
    box->setModified(false);
    const int decimals = box->property(DecimalsProperty).toInt();
    // The maximum named is MostPieces for whole pieces, otherwise Money::Limit with two decimals.
    const QString most = decimals == 0 ? QString::number(MostPieces) : QString::number(Money::Limit, 'f', 2);
    ShowInfo(QStringLiteral("%1的“%2”不是有效的数字，最大为%3！").arg(EditorBinding::of(box)->field()->displayLabel(), text, most));
    // Refreshing the binding puts the stored value back into the box.
    EditorBinding::of(box)->refresh();
}

void TFmJddj::left(QWidget *e)
{
    // The number check runs even outside editing, before any recomputation.
    if (auto *box = qobject_cast<QLineEdit *>(e))
        checkLeftNumber(box);
    if (!editing())
        return;
    const QString column = e->objectName();
    // Leaving 合计费用 or 保险费用 computes nothing; those are recomputed only by a press.
    if (QStringList{"Amount", "Weight", "WeightPrice", "Volume", "VolumePrice", "ChargeType"}.contains(column))
        computeFreight(false);
    else if (column == u"InsureTotal")
        computeInsurance();
    else if (column == u"ShipCharge" || column == u"DeliverCharge")
        computeTotal(false);
    else if (column == u"GoodsValue")
        noteGoodsValue();
}

void TFmJddj::pressed(QWidget *e)
{
    // A press outside editing computes nothing, so viewing a waybill never changes it.
    if (!editing())
        return;
    const QString column = e->objectName();
    if (column == u"ShipCharge")
        computeFreight(true);
    else if (column == u"InsureCharge")
        computeInsurance();
    else if (column == u"TotalCharge")
        computeTotal(true);
}

bool TFmJddj::eventFilter(QObject *watched, QEvent *event)
{
    auto *e = qobject_cast<QWidget *>(watched);
    // Only registered editors are handled here; every other object goes to the base filter.
    if (!e || !m_editors.contains(e->objectName().toLower()))
        return TFormMaintenance::eventFilter(watched, event);
    bool refused = false;
    guarded([&] {
        switch (event->type()) {
        case QEvent::FocusOut: left(e); break;
        case QEvent::MouseButtonPress: pressed(e); break;
        case QEvent::KeyPress: {
            auto *box = qobject_cast<QLineEdit *>(e);
            const QString typed = static_cast<QKeyEvent *>(event)->text();
            // Only printable text in an editable line edit is checked; keys such as Backspace or
            // the arrows carry no printable text and always pass, and the method list never
            // refuses a key.
            refused = box && !box->isReadOnly() && !typed.isEmpty() && typed.at(0).isPrint() && refuseKey(box, typed);
            break;
        }
        default: break;
        }
    });
    // Focus and mouse events are never consumed, so the box still gets its focus and the click;
    // only a refused key is swallowed.
    return refused;
}
