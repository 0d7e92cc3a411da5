/*
 * Qt windows for the party accounts. TAccountListWindow lists the parties of one kind, ordered by
 * balance, and filters them by number or name. A double click opens a modal TAccountPaymentsWindow
 * for the current party, and afterwards the list is requeried and the same party located again.
 * The payments window shows the party's entries and switches between browsing and adding with
 * setAdding. It books through Settlement::pay and Settlement::adjust, and every handler runs
 * inside guarded, so a DbError becomes a prompt. TFmYfsjzeqk extends the driver list with a grid
 * of the current driver's unconfirmed collections and colours the drivers that have any.
 */
#include "settlement_windows.h"

#include "communion.h"
#include "data_grid.h"
#include "dataset.h"
#include "finance_data_module.h"
#include "grid_printer.h"
#include "money.h"
#include "prompt_service.h"
#include "session.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

using Settlement::Party;

namespace {

const QColor InfoYellow = QColor(0xFF, 0xFF, 0xE1);

GridColumn money(const QString &field, const QString &title = {})
{
    // Money columns show two decimals, and their footer sums the column in the same format.
    return GridColumn(field, title).withFormat("0.00").withFooter(GridFooter::sum("0.00"));
}

GridColumn day(const QString &field, const QString &title = {})
{
    return GridColumn(field, title).withFormat("yyyy-mm-dd");
}

// A default-constructed QColor is invalid, so the base colour is only changed when a colour is
// passed.
QLineEdit *displayBox(const QString &text, const QColor &color = {})
{
    auto *box = new QLineEdit(text);
    box->setReadOnly(true);
    if (color.isValid()) {
        QPalette p = box->palette();
        p.setColor(QPalette::Base, color);
        box->setPalette(p);
    }
    return box;
}

// Key columns show what their table's description looks them up in (an owner's name for
// FromChargeOwnID), as the entry areas do.
void showLookups(DataSet *rows)
{
    // Each field whose column definition names a lookup gets its own lookup DataSet, owned by
    // rows. The field then displays the lookup's result column instead of the raw key. It is
    // called after the entries are opened.
    for (int i = 0; i < rows->fieldCount(); ++i) {
        const ColumnDef *c = rows->field(i)->definition();
        if (!c || !c->lookup.isValid())
            continue;
        auto *list = new DataSet(rows->database(), rows);
        list->setSql(QStringLiteral("select %1, %2 from %3").arg(c->lookup.keyColumn, c->lookup.resultColumn, c->lookup.table));
        rows->showThrough(rows->field(i)->name(), list, c->lookup.keyColumn, c->lookup.resultColumn);
    }
}

// idField, numberField and nameField name the columns that applyFilter filters on and that
// openAccount reads from the current row.
struct ListTexts
{
    QString caption;
    QString sql;
    QString idField;
    QString numberField;
    QString nameField;
    QString numberLabel;
    QString nameLabel;
    QList<GridColumn> columns;
    QSize size;
};

// Every kind other than Consignor and Driver gets the carrier texts. The statics are built once,
// on first use.
const ListTexts &listTextsOf(Party party)
{
    static const ListTexts consignors{
        QStringLiteral("托运人当前欠款情况"),
        QStringLiteral("select * from Info_Customer order by NowBalance desc"),
        "CustomerID", "CustomerNo", "CustomerName", QStringLiteral("托运人编号"), QStringLiteral("托运人名称"),
        {GridColumn("CustomerName", QStringLiteral("托运人名称")).withColor(MoneyGreen).withFooter(GridFooter::label(QStringLiteral("客户欠款总金额："))),
         GridColumn("CustomerNo", QStringLiteral("托运人编号")), GridColumn("SimpleCustomer", QStringLiteral("托运人简称")),
         GridColumn("NowBalance", QStringLiteral("欠款金额")).withColor(InfoYellow).withFormat("0.00")
             .withFooter(GridFooter::sum("0.00", Qt::red))},
        {608, 518}};
    static const ListTexts drivers{
        QStringLiteral("应付司机总额情况"),
        QStringLiteral("select * from Info_Driver order by TotalChargeDriver desc"),
        "DriverID", "DriverNO", "DriverName", QStringLiteral("司机编号"), QStringLiteral("司机姓名"),
        {GridColumn("DriverName", QStringLiteral("司机姓名")).withFooter(GridFooter::label(QStringLiteral("应付司机总金额："))),
         GridColumn("DriverNO", QStringLiteral("司机编号")), GridColumn("Mobile", QStringLiteral("手机")),
         GridColumn("TotalChargeDriver", QStringLiteral("应付司机金额")).withColor(InfoYellow).withFormat("0.00")
             .withFooter(GridFooter::sum("0.00"))},
        {608, 518}};
    static const ListTexts carriers{
        QStringLiteral("外包单位帐务"),
        QStringLiteral("select * from Info_Mid_Client order by NowBalance desc"),
        "ID", "Mid_Namecode", "Mid_C", QStringLiteral("外包单位编号"), QStringLiteral("外包单位名称"),
        {GridColumn("Mid_C", QStringLiteral("外包单位名称")).withColor(MoneyGreen).withFooter(GridFooter::label(QStringLiteral("单位应付款总金额："))),
         GridColumn("Mid_Namecode", QStringLiteral("单位编号")), GridColumn("Mid_SName", QStringLiteral("单位简称")),
         GridColumn("NowBalance", QStringLiteral("应付款")).withColor(InfoYellow).withFormat("0.00")
             .withFooter(GridFooter::sum("0.00"))},
        {608, 518}};
    return party == Party::Consignor ? consignors : party == Party::Driver ? drivers : carriers;
}

} // namespace

// The per-party captions, prompts, entry query and grid columns of the payments window. An empty
// booked means no message follows a payment.
struct TAccountPaymentsWindow::Texts
{
    QString caption;
    QString question;
    QString emptyAmount;
    QString adjustWarning;
    QString dateLabel;
    QString amountLabel;
    QString payerLabel;
    QString nameLabel;
    QString numberLabel;
    QString sql;
    QString booked; // shown after a payment is booked; empty: nothing
    QList<GridColumn> columns;
    QSize size;
};

const TAccountPaymentsWindow::Texts &TAccountPaymentsWindow::textsOf(Party party)
{
    static const Texts consignor{
        QStringLiteral("托运人交款"), QStringLiteral("是否确认要交款？"), QStringLiteral("请输入交款额！"),
        QStringLiteral("调整将改变当前托运人财务信息，确认执行此操作吗？"), QStringLiteral("交款日期"),
        QStringLiteral("交款额"), QStringLiteral("交款人"), QStringLiteral("托运人名称"), QStringLiteral("托运人编号"),
        QStringLiteral("select * from Finace_ChargeCustomer where CustomerID = :id order by ChargeDate, ChargeID"), {},
        {day("ChargeDate", QStringLiteral("发生日期")).withFooter(GridFooter::label(QStringLiteral("合计："))),
         money("ChargeDue", QStringLiteral("应付金额")), money("ChargHas", QStringLiteral("已付金额")),
         GridColumn("ChargeMan", QStringLiteral("交款人")), GridColumn("Operator", QStringLiteral("收款人")),
         GridColumn("Remark", QStringLiteral("说明"))},
        {640, 480}};
    static const Texts driver{
        QStringLiteral("司机运费结算"), QStringLiteral("是否确认支付运费？"), QStringLiteral("请输入支付运费金额！"),
        QStringLiteral("调整将改变当前司机财务信息，确认执行此操作吗？"), QStringLiteral("资金发生日期"),
        QStringLiteral("支付运费金额"), {}, QStringLiteral("司机名称"), QStringLiteral("司机编号"),
        QStringLiteral("select * from Finace_ChargeDriver where DriverID = :id order by FinanceDate, ChargeID"), {},
        {day("FinanceDate", QStringLiteral("资金发生日期")).withFooter(GridFooter::label(QStringLiteral("合计："))),
         money("ShipChargeDriver", QStringLiteral("应付金额")), money("ChargeToDriver", QStringLiteral("支付运费")),
         GridColumn("FromChargeOwnID", QStringLiteral("资金来源")), GridColumn("Operator", QStringLiteral("经办人")),
         GridColumn("ConsignBillCode", QStringLiteral("发货单号")), GridColumn("Remark", QStringLiteral("说明")),
         GridColumn("SubmitBillCode", QStringLiteral("托运单号"))},
        {772, 450}};
    static const Texts carrier{
        QStringLiteral("外包单位结款"), QStringLiteral("是否确认要交款？"), QStringLiteral("请输入结款额！"),
        QStringLiteral("调整将改变当前外包单位财务信息，确认执行此操作吗？"), QStringLiteral("结款日期"),
        QStringLiteral("结款额"), QStringLiteral("结款人"), QStringLiteral("外包单位名称"), QStringLiteral("单位编号"),
        QStringLiteral("select * from Finace_Mid_Client where Mid_ID = :id order by Ndate, MidPayID"),
        QStringLiteral("确认成功！"),
        {day("Ndate", QStringLiteral("发生日期")), money("WillPay", QStringLiteral("应付款")),
         money("Paid", QStringLiteral("已付款")), GridColumn("PayMan", QStringLiteral("付款人")),
         GridColumn("BillCode", QStringLiteral("发货单号")).withFooter(GridFooter::label(QStringLiteral("合计"))),
         GridColumn("Remark", QStringLiteral("说明"))},
        {700, 480}};
    return party == Party::Consignor ? consignor : party == Party::Driver ? driver : carrier;
}

// Only DbError is caught, and its message is shown to the clerk; any other exception passes
// through. The handler stops at the throw, so any steps after it, such as leaving adding mode, do
// not run.
template <typename F> void TAccountPaymentsWindow::guarded(F &&handler)
{
    try {
        handler();
    } catch (const DbError &e) {
        PromptService::instance().information(this, e.message());
    }
}

TAccountPaymentsWindow::TAccountPaymentsWindow(Party party, qint64 partyId, const QString &number, const QString &name,
                                               QWidget *parent)
    : QDialog(parent), m_party(party), m_texts(textsOf(party)), m_partyId(partyId), m_name(name),
      m_entries(new DataSet(Database::shared(), this)), m_grid(new DataGrid), m_date(new QDateEdit),
      m_amount(new QLineEdit), m_operator(new QLineEdit), m_remark(new QPlainTextEdit),
      m_adjustCheck(new QCheckBox(QStringLiteral("应付调整"))), m_adjustAmount(new QLineEdit),
      m_adjustButton(new QPushButton(QStringLiteral("调整")))
{
    setWindowTitle(m_texts.caption);
    using Command = TFormMaintenance::Command;
    auto *toolBar = new QToolBar;
    toolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    toolBar->setIconSize(QSize(16, 16));
    // Each action is kept in m_commands so that command() can find it again by its caption.
    const auto addAction = [&](const QIcon &icon, const QString &caption, auto run) {
        m_commands << toolBar->addAction(icon, caption, this, [this, run] { guarded(run); });
    };
    // Standard commands take TFormMaintenance's icon and caption. setAdding looks the actions up
    // by caption literals, so those literals must match the captions produced here.
    const auto standard = [&](Command c, auto run) { addAction(TFormMaintenance::iconOf(c), TFormMaintenance::captionOf(c), run); };
    standard(Command::Add, [this] { addPayment(); });
    toolBar->addSeparator();
    addAction(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("确认"), [this] { confirmPayment(); });
    standard(Command::Cancel, [this] { cancelPayment(); });
    toolBar->addSeparator();
    standard(Command::First, [this] { m_entries->first(); });
    standard(Command::Prior, [this] { m_entries->prior(); });
    standard(Command::Next, [this] { m_entries->next(); });
    standard(Command::Last, [this] { m_entries->last(); });
    toolBar->addSeparator();
    standard(Command::Search, [this] { SearchWindow::open(this, m_texts.caption, *m_entries); });
    toolBar->addSeparator();
    standard(Command::Print, [this] { m_printer->print(); });
    standard(Command::Preview, [this] { m_printer->preview(); });
    toolBar->addSeparator();
    standard(Command::Close, [this] { close(); });

    m_date->setDisplayFormat("yyyy-MM-dd");
    m_date->setCalendarPopup(true);
    m_remark->setFixedHeight(48);
    auto *entry = new QGridLayout;
    entry->addWidget(new QLabel(m_texts.nameLabel), 0, 0);
    entry->addWidget(displayBox(name, MoneyGreen), 0, 1);
    entry->addWidget(new QLabel(m_texts.numberLabel), 0, 2);
    entry->addWidget(displayBox(number), 0, 3);
    entry->addWidget(new QLabel(m_texts.dateLabel), 1, 0);
    entry->addWidget(m_date, 1, 1);
    entry->addWidget(new QLabel(m_texts.amountLabel), 1, 2);
    entry->addWidget(m_amount, 1, 3);
    // Only one of m_source and m_payer is created here. The code further on tests which one exists
    // rather than testing the party.
    if (party == Party::Driver) {
        m_source = new QComboBox;
        for (const SqlRecord &owner : Database::shared()->rows(
                 "select OwnID, OwnName from Work_ChargeOwn where OwnName <> '司机' order by OwnID"))
            m_source->addItem(owner.value(1).toString(), owner.value(0));
        // No owner is preselected, so confirmPayment refuses until the clerk picks one.
        m_source->setCurrentIndex(-1);
        entry->addWidget(new QLabel(QStringLiteral("资金来源")), 2, 0);
        entry->addWidget(m_source, 2, 1);
    } else {
        m_payer = new QLineEdit;
        entry->addWidget(new QLabel(m_texts.payerLabel), 2, 0);
        entry->addWidget(m_payer, 2, 1);
    }
    entry->addWidget(new QLabel(party == Party::Consignor ? QStringLiteral("收款人") : QStringLiteral("经办人")), 2, 2);
    entry->addWidget(m_operator, 2, 3);
    entry->addWidget(new QLabel(QStringLiteral("说明")), 3, 0);
    entry->addWidget(m_remark, 3, 1, 1, 3);

    auto *adjustment = new QHBoxLayout;
    auto *adjustLabel = new QLabel(QStringLiteral("调整金额"));
    adjustment->addWidget(m_adjustCheck);
    adjustment->addWidget(adjustLabel);
    adjustment->addWidget(m_adjustAmount);
    adjustment->addWidget(m_adjustButton);
    adjustment->addStretch();
    // The adjustment label, box and button start disabled and then follow the check box's toggled
    // signal.
    for (QWidget *w : {static_cast<QWidget *>(adjustLabel), static_cast<QWidget *>(m_adjustAmount),
                       static_cast<QWidget *>(m_adjustButton)}) {
        w->setEnabled(false);
        connect(m_adjustCheck, &QCheckBox::toggled, w, &QWidget::setEnabled);
    }
    connect(m_adjustButton, &QPushButton::clicked, this, [this] { guarded([this] { adjust(); }); });

    // The entries are bound to this party through :id and ordered by date, then by entry id.
    m_entries->setSql(m_texts.sql);
    m_entries->setParam("id", partyId);
    m_grid->setDataSet(m_entries);
    m_grid->setColumns(m_texts.columns);
    m_grid->setReadOnly(true);
    m_printer = new GridPrinter(m_grid, this);
    m_printer->setHeaderCenterText(m_texts.caption);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(toolBar);
    layout->addWidget(m_grid, 1);
    layout->addLayout(entry);
    layout->addLayout(adjustment);
    StyleWindow(this);
    resize(m_texts.size);
    m_entries->open();
    showLookups(m_entries);
    // Starts in browsing mode: navigation is on and the editors are off.
    setAdding(false);
}

// A linear search by action text. It returns nullptr when no action has that caption.
QAction *TAccountPaymentsWindow::command(const QString &caption) const
{
    for (QAction *a : m_commands)
        if (a->text() == caption)
            return a;
    return nullptr;
}

// While adding, the editors are enabled and the navigation commands and grid are disabled. The
// adjustment check box is unchecked first, and through its toggled signal that also disables the
// adjustment widgets; it is then itself disabled. Leaving adding mode reverses all of this and
// leaves the box unchecked.
void TAccountPaymentsWindow::setAdding(bool adding)
{
    m_adding = adding;
    command(QStringLiteral("增加"))->setEnabled(!adding);
    command(QStringLiteral("确认"))->setEnabled(adding);
    command(QStringLiteral("取消"))->setEnabled(adding);
    for (const QString &move : {QStringLiteral("最前"), QStringLiteral("上条"), QStringLiteral("下条"), QStringLiteral("最后")})
        command(move)->setEnabled(!adding);
    for (QWidget *editor : {static_cast<QWidget *>(m_date), static_cast<QWidget *>(m_amount),
                            static_cast<QWidget *>(m_operator), static_cast<QWidget *>(m_remark)})
        editor->setEnabled(adding);
    if (m_payer)
        m_payer->setEnabled(adding);
    if (m_source)
        m_source->setEnabled(adding);
    m_grid->setEnabled(!adding);
    if (adding)
        m_adjustCheck->setChecked(false);
    m_adjustCheck->setEnabled(!adding);
}

void TAccountPaymentsWindow::addPayment()
{
    // A new entry defaults to the server's day and the current operator. A carrier's payer
    // defaults to the operator, while a consignor's payer starts empty.
    m_date->setDate(ServerNow().date());
    m_amount->clear();
    m_remark->clear();
    m_operator->setText(session().CurrentOperatorName);
    if (m_payer)
        m_payer->setText(m_party == Party::Carrier ? session().CurrentOperatorName : QString());
    if (m_source)
        m_source->setCurrentIndex(-1);
    setAdding(true);
    m_amount->setFocus();
}

void TAccountPaymentsWindow::cancelPayment() { setAdding(false); }

void TAccountPaymentsWindow::confirmPayment()
{
    // The confirm action can still fire while browsing, so the call is ignored unless an entry is
    // being typed.
    if (!m_adding)
        return;
    PromptService &prompts = PromptService::instance();
    // Answering anything but Yes drops the whole entry and returns to browsing, not only this
    // prompt.
    if (prompts.question(this, m_texts.question) != PromptService::Answer::Yes) {
        cancelPayment();
        return;
    }
    // The checks run in this order: empty amount, unreadable amount, missing funding source
    // (drivers only), then overpayment. Each failure keeps the entry open for correction.
    if (m_amount->text().trimmed().isEmpty()) {
        prompts.information(this, m_texts.emptyAmount);
        return;
    }
    QString error;
    const std::optional<double> amount = Money::parse(m_amount->text(), &error);
    if (!amount) {
        prompts.information(this, error);
        return;
    }
    if (m_source && m_source->currentIndex() < 0) {
        prompts.information(this, QStringLiteral("请输入资金来源！"));
        return;
    }
    Database &db = *Database::shared();
    const double owed = Settlement::balance(db, m_party, m_partyId);
    // The overpayment question is asked only for a positive rounded amount; zero or negative
    // amounts go on to pay(), which refuses them. For example, with 50.00 owed and 80 typed the
    // clerk is asked, and a No keeps the entry open.
    if (Money::round(*amount) > 0 && Settlement::isOverpayment(db, m_party, m_partyId, *amount) &&
        prompts.question(this, QStringLiteral("金额%1超过了当前余额%2，多出的部分将留作余额。是否继续？")
                                   .arg(Money::format(*amount), Money::format(owed))) != PromptService::Answer::Yes)
        return;
    // The fields follow Payment's declaration order. If pay() throws, guarded shows the message
    // and the window stays in adding mode, because the steps below are skipped.
    Settlement::pay(db, {m_party, m_partyId, m_date->date(), *amount, m_payer ? m_payer->text().trimmed() : QString(),
                         m_operator->text().trimmed(), m_remark->toPlainText().trimmed(),
                         m_source ? m_source->currentData().toLongLong() : 0});
    setAdding(false);
    reload();
    if (!m_texts.booked.isEmpty())
        prompts.information(this, m_texts.booked);
}

void TAccountPaymentsWindow::adjust()
{
    PromptService &prompts = PromptService::instance();
    // The warning prompt is the only guard here; parsing and the refusal of 0 happen in
    // Settlement::adjust. On a refusal the typed text stays in the box, because clear() is not
    // reached.
    if (prompts.question(this, m_texts.adjustWarning, false, QStringLiteral("警告")) != PromptService::Answer::Yes)
        return;
    Settlement::adjust(*Database::shared(), m_party, m_partyId, m_adjustAmount->text(), session().CurrentOperatorName);
    m_adjustAmount->clear();
    reload();
}

// After the requery the cursor moves to the last row, which under the date and id ordering is
// normally the newest entry.
void TAccountPaymentsWindow::reload()
{
    m_entries->requery();
    m_entries->last();
}

void TAccountPaymentsWindow::closeEvent(QCloseEvent *event)
{
    // An entry being typed is kept until it is booked with "确认" or dropped with "No".
    if (m_adding) {
        if (PromptService::instance().question(this, QStringLiteral("是否保存所做的修改？"), true) !=
            PromptService::Answer::No) {
            event->ignore();
            return;
        }
        cancelPayment();
    }
    QDialog::closeEvent(event);
}

// The list layout sits inside the body layout, so a subclass can place widgets above the list or
// beside it, as TFmYfsjzeqk does.
TAccountListWindow::TAccountListWindow(Party party, QWidget *parent)
    : TFormMaintenance(parent), m_party(party), m_numberFilter(new QLineEdit), m_nameFilter(new QLineEdit),
      m_bodyLayout(new QHBoxLayout), m_listLayout(new QVBoxLayout)
{
    const ListTexts &texts = listTextsOf(party);
    setWindowTitle(texts.caption);
    setCommands({Command::First, Command::Prior, Command::Next, Command::Last, Command::Search, Command::Print,
                 Command::Preview, Command::Close});
    auto *parties = new DataSet(Database::shared(), this);
    parties->setSql(texts.sql);
    setMainDataSet(parties);

    auto *filters = new QHBoxLayout;
    auto *query = new QPushButton(QStringLiteral("查询"));
    query->setDefault(true);
    filters->addWidget(new QLabel(texts.numberLabel));
    filters->addWidget(m_numberFilter);
    filters->addWidget(new QLabel(texts.nameLabel));
    filters->addWidget(m_nameFilter);
    filters->addWidget(query);
    filters->addStretch();
    m_listLayout->addLayout(filters);
    for (QLineEdit *box : {m_numberFilter, m_nameFilter})
        connect(box, &QLineEdit::returnPressed, this, [this] { guarded([this] { applyFilter(); }); });
    connect(query, &QPushButton::clicked, this, [this] { guarded([this] { applyFilter(); }); });

    auto *grid = new DataGrid;
    grid->setColumns(texts.columns);
    grid->setReadOnly(true);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_listLayout->addWidget(grid, 1);
    m_bodyLayout->addLayout(m_listLayout, 1);
    clientLayout()->addLayout(m_bodyLayout, 1);
    setGrid(grid);
    connect(grid, &DataGrid::doubleClicked, this, [this] { guarded([this] { openAccount(); }); });
    gridPrinter()->setHeaderCenterText(texts.caption);
    setInitialSize(texts.size);
}

// Each non-empty filter box adds a Contains term on its column, and the terms are combined with
// allOf. Surrounding spaces are trimmed first.
void TAccountListWindow::applyFilter()
{
    const ListTexts &texts = listTextsOf(m_party);
    QList<SqlCondition> terms;
    if (const QString number = m_numberFilter->text().trimmed(); !number.isEmpty())
        terms << SqlCondition(texts.numberField, SqlCondition::Op::Contains, number);
    if (const QString name = m_nameFilter->text().trimmed(); !name.isEmpty())
        terms << SqlCondition(texts.nameField, SqlCondition::Op::Contains, name);
    mainDataSet()->setCondition(SqlCondition::allOf(terms));
}

// Does nothing without an open, non-empty list. The id is read before the dialog opens because the
// requery moves the cursor. The dialog is scoped so it is destroyed before the requery, and locate
// then returns to the same party with its balance refreshed.
void TAccountListWindow::openAccount()
{
    DataSet *parties = mainDataSet();
    if (!parties->isActive() || parties->isEmpty())
        return;
    const ListTexts &texts = listTextsOf(m_party);
    const QVariant id = parties->value(texts.idField);
    {
        TAccountPaymentsWindow account(m_party, id.toLongLong(), parties->value(texts.numberField).toString(),
                                       parties->value(texts.nameField).toString(), this);
        account.exec();
    }
    parties->requery();
    parties->locate(texts.idField, id);
}

namespace {

// The waybills whose freight or goods payment the driver collects and that are not yet
// confirmed as received.
const QString UnconfirmedCollections = QStringLiteral(
    "from Work_SubmitBill sb inner join Work_ConsignBill cb on sb.ConsignBillID = cb.ConsignBillID "
    "left outer join Work_ChargeOwn freightOwner on sb.OwnID = freightOwner.OwnID "
    "left outer join Work_ChargeOwn goodsOwner on sb.GoodsValueOwnID = goodsOwner.OwnID "
    "where ((freightOwner.OwnName = '司机' and coalesce(sb.AffirmOK, 0) <> 1) "
    "or (goodsOwner.OwnName = '司机' and coalesce(sb.GoodsValueAffirmOK, 0) <> 1))");

QLabel *titleLabel(const QString &text)
{
    auto *label = new QLabel(text);
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    return label;
}

} // namespace

// The driver list gains a second grid of the current driver's unconfirmed collections, placed to
// the right of the list.
TFmYfsjzeqk::TFmYfsjzeqk(QWidget *parent)
    : TAccountListWindow(Party::Driver, parent), m_bills(new DataSet(Database::shared(), this)),
      m_billsGrid(new DataGrid)
{
    listLayout()->insertWidget(0, titleLabel(QStringLiteral("应付司机总额情况")));
    listLayout()->insertWidget(1, new QLabel(QStringLiteral("浅蓝色表示该司机还有未确认的到货单据")));

    m_bills->setSql(QStringLiteral("select cb.DriverID, cb.BillCode as fhd, sb.BillCode as tyd, sb.TotalCharge, "
                                   "goodsOwner.OwnName as ON1, sb.GoodsValue, freightOwner.OwnName as ON2 ") +
                    UnconfirmedCollections + QStringLiteral(" and cb.DriverID = :driver order by cb.BillCode, sb.BillCode"));
    // Driver 0 is bound as a placeholder until a driver is current; showBillsOfDriver replaces it.
    m_bills->setParam(QStringLiteral("driver"), 0);
    m_bills->setReadOnly(true);
    m_billsGrid->setObjectName(QStringLiteral("UnconfirmedBills"));
    m_billsGrid->setDataSet(m_bills);
    m_billsGrid->setColumns({GridColumn("fhd", QStringLiteral("发货单号")), GridColumn("tyd", QStringLiteral("托运单号")),
                             GridColumn("ON2", QStringLiteral("运费归属")),
                             GridColumn("TotalCharge", QStringLiteral("合计费用")).withFormat("#0.00"),
                             GridColumn("GoodsValue", QStringLiteral("代结货款")).withFormat("#0.00"),
                             GridColumn("ON1", QStringLiteral("代结货款归属"))});
    m_billsGrid->setReadOnly(true);
    auto *bills = new QVBoxLayout;
    bills->addWidget(titleLabel(QStringLiteral("货到付款未确认 或 委托结货款未确认")));
    bills->addWidget(m_billsGrid, 1);
    // The bills have more columns than the drivers.
    bodyLayout()->setStretch(0, 2);
    // The stretches give the list 2 parts and the bills 3 parts of the width.
    bodyLayout()->addLayout(bills, 3);

    // The colour comes from m_withUnconfirmed, not from the row data. A driver whose DriverID is
    // in the set is painted blue.
    grid()->setCellColorHook([this](const GridCell &cell, CellColors &colors) {
        if (m_withUnconfirmed.contains(cell.value(QStringLiteral("DriverID")).toLongLong()))
            colors.background = UnconfirmedBlue;
    });
    // A reset of the driver list recomputes the set of drivers with unconfirmed collections, and a
    // change of current driver refreshes the bills grid.
    connect(mainDataSet(), &DataSet::reset, this, [this] { guarded([this] { readUnconfirmed(); }); });
    connect(mainDataSet(), &DataSet::currentChanged, this, [this] { guarded([this] { showBillsOfDriver(); }); });
    setInitialSize({1180, 518});
}

// Collects the distinct drivers that have any unconfirmed collection across all drivers,
// independent of the filter. The viewport is repainted because the colour hook reads the set
// rather than the data, and then the bills grid is refreshed.
void TFmYfsjzeqk::readUnconfirmed()
{
    m_withUnconfirmed.clear();
    for (const SqlRecord &row : Database::shared()->rows(QStringLiteral("select distinct cb.DriverID ") + UnconfirmedCollections))
        m_withUnconfirmed.insert(row.value(0).toLongLong());
    grid()->viewport()->update();
    showBillsOfDriver();
}

// With no current driver the placeholder 0 is bound. The bills set is opened on first use and
// requeried after that.
void TFmYfsjzeqk::showBillsOfDriver()
{
    DataSet *drivers = mainDataSet();
    const bool some = drivers->isActive() && !drivers->isEmpty();
    m_bills->setParam(QStringLiteral("driver"), some ? drivers->value(QStringLiteral("DriverID")).toLongLong() : 0);
    if (m_bills->isActive())
        m_bills->requery();
    else
        m_bills->open();
}
