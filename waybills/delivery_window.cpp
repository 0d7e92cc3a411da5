/*
 * Builds the shared frame of the two money-on-delivery windows: a read-only shipment list as
 * master, its waybills as detail, both from the SQL in DeliveryWindowSetup, plus the grids, search
 * boxes, settlement date and the two buttons. Subclasses supply settle, confirmSettlement,
 * findWaybill and pick; the frame routes button clicks, the scanner's Enter and the grid's "…"
 * buttons to them through guarded. The waybill list refuses to post on its own, so a row reaches
 * the database only through the subclass's confirmation, which then calls showConfirmed to re-read
 * and return to it. updateCommands runs on every waybill move and on activation, and allows the
 * buttons and grid editing only on a waybill not yet confirmed.
 */
#include "delivery_window.h"

#include "communion.h"
#include "data_grid.h"
#include "dataset.h"
#include "grid_printer.h"
#include "lookup_pickers.h"
#include "money.h"
#include "prompt_service.h"
#include "sql_condition.h"
#include "waybill_scan.h"
#include "waybill_data_module.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>

namespace {

// Creates a push button with its caption and an object name given as a Latin-1 literal.
QPushButton *button(const QString &text, const char *name)
{
    auto *b = new QPushButton(text);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

} // namespace

TDeliveryWindow::TDeliveryWindow(const DeliveryWindowSetup &setup, QWidget *parent)
    : TFormMaintenance(parent), m_confirmedField(setup.confirmedField), m_shipments(new DataSet(Database::shared(), this)),
      m_waybills(new DataSet(Database::shared(), this)), m_shipmentGrid(new DataGrid), m_waybillGrid(new DataGrid),
      m_date(new QDateEdit), m_shipmentCode(new QLineEdit), m_waybillCode(new QLineEdit),
      m_settle(button(QStringLiteral("结算"), "BtnSettle")), m_confirm(button(QStringLiteral("确认结算"), "BtnAffirm"))
{
    setObjectName(setup.objectName);
    setWindowTitle(setup.caption);
    setCommands({Command::First, Command::Prior, Command::Next, Command::Last, Command::Search, Command::Print,
                 Command::Preview, Command::Close});
    m_shipments->setObjectName(QStringLiteral("ADOQRBill"));
    m_shipments->setSql(setup.shipmentSql);
    m_shipments->setReadOnly(true);
    m_waybills->setObjectName(QStringLiteral("ADOQrSubmitBill"));
    m_waybills->setSql(setup.waybillSql);
    // Edits of the waybill list are written to Work_SubmitBill, with the row identified by
    // SubmitBillID.
    m_waybills->setUpdateTable(QStringLiteral("Work_SubmitBill"), {QStringLiteral("SubmitBillID")});
    // The waybill list follows the current shipment, matched on ConsignBillID; this supplies the
    // :ConsignBillID parameter that waybillSql expects.
    m_waybills->setMaster(m_shipments, {{QStringLiteral("ConsignBillID"), QStringLiteral("ConsignBillID")}});
    // Both the freight owner and the goods-payment owner are shown by the owner's name from
    // ADOQrChargeOwn, not by the stored id.
    for (const char *owner : {"OwnID", "GoodsValueOwnID"})
        m_waybills->showThrough(QString::fromLatin1(owner), DMYwcl().ADOQrChargeOwn(), QStringLiteral("OwnID"),
                                QStringLiteral("OwnName"));
    // Only "确认结算" stores a waybill, through the booking that goes with it.
    m_waybills->beforePost = [](DataSet &) {
        // DataSet::abort stops the post, so a row edited in the grid or by a picker is not written
        // at this point.
        showInfo(QStringLiteral("请确认结算！"));
        DataSet::abort();
    };
    // The shipments open each time the window is activated. The waybills become the main data set,
    // so the tool bar's navigation, search and print act on them.
    openOnActivation(m_shipments);
    setMainDataSet(m_waybills);

    m_shipmentGrid->setObjectName(QStringLiteral("DBGridBill"));
    m_shipmentGrid->setDataSet(m_shipments);
    m_shipmentGrid->setColumns({GridColumn("BillCode", QStringLiteral("发货单据号")), GridColumn("DriverName", QStringLiteral("司机"))});
    m_shipmentGrid->setReadOnly(true);
    // s counts the shipment's waybills not yet confirmed here, and n counts all of them. For
    // example, s 0 of n 5 gives red text because all five are confirmed, s 2 of 5 gives blue, and
    // s 5 of 5 keeps the default colour.
    m_shipmentGrid->setCellColorHook([](const GridCell &cell, CellColors &colors) {
        const int open = cell.value(QStringLiteral("s")).toInt();
        if (open == 0)
            colors.text = Qt::red;
        else if (open < cell.value(QStringLiteral("n")).toInt())
            colors.text = Qt::blue;
    });

    m_waybillGrid->setObjectName(QStringLiteral("DBGridSubmit"));
    m_waybillGrid->setDataSet(m_waybills);
    m_waybillGrid->setColumns(setup.waybillColumns);
    for (const QString &readOnly : setup.readOnlyColumns)
        m_waybillGrid->setColumnReadOnly(m_waybillGrid->columnIndex(readOnly), true);
    // Any nonzero value of the confirmed flag gives the money-green background. The grid pointer
    // is captured so the hook can look up which field the cell's column shows and paint the red
    // column's text.
    m_waybillGrid->setCellColorHook([field = setup.confirmedField, red = setup.redTextColumn,
                                      grid = m_waybillGrid](const GridCell &cell, CellColors &colors) {
        if (cell.value(field).toInt() != 0)
            colors.background = MoneyGreen;
        if (!red.isEmpty() && grid->column(cell.column).field == red)
            colors.text = Qt::red;
    });
    setGrid(m_waybillGrid);
    gridPrinter()->setHeaderCenterText(setup.caption);
    // The "…" button does nothing when no waybill is shown or when the shown one is already
    // confirmed. Otherwise the subclass picks a value for that column's field.
    connect(m_waybillGrid, &DataGrid::editButtonClicked, this, [this](int column) {
        guarded([this, column] {
            if (hasWaybill() && !isConfirmed())
                pick(m_waybillGrid->column(column).field);
        });
    });

    m_date->setObjectName(QStringLiteral("DateSettle"));
    m_date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_date->setCalendarPopup(true);
    m_shipmentCode->setObjectName(QStringLiteral("EditShipment"));
    m_waybillCode->setObjectName(QStringLiteral("EditWaybill"));
    // A whole waybill number shows: the longest prefix and number part the series allow.
    const int codeWidth = m_waybillCode->fontMetrics().horizontalAdvance(QStringLiteral("WWWW00000000")) + 12;
    m_waybillCode->setMinimumWidth(codeWidth);
    m_shipmentCode->setMinimumWidth(codeWidth);
    auto *findShipment = button(QStringLiteral("查询"), "BtnFindShipment");
    auto *findWaybill = button(QStringLiteral("查询"), "BtnFindWaybill");
    connect(findShipment, &QPushButton::clicked, this, [this] { guarded([this] { filterShipments(); }); });
    // The `this->` qualifier is needed because the local button pointer named findWaybill hides
    // the member function of the same name.
    connect(findWaybill, &QPushButton::clicked, this, [this] { guarded([this] { this->findWaybill(); }); });
    // A scanner ends with Enter; the code stays selected so the next scan replaces it.
    connect(m_waybillCode, &QLineEdit::returnPressed, this, [this] {
        guarded([this] { this->findWaybill(); });
        // The code is selected after the search, whatever its outcome.
        m_waybillCode->selectAll();
    });
    connect(m_settle, &QPushButton::clicked, this, [this] { guarded([this] { settle(); }); });
    connect(m_confirm, &QPushButton::clicked, this, [this] { guarded([this] { confirmSettlement(); }); });
    // Each move to another waybill re-evaluates whether the buttons and grid editing are allowed.
    connect(m_waybills, &DataSet::currentChanged, this, [this] { guarded([this] { updateCommands(); }); });

    auto *left = new QWidget;
    auto *leftLayout = new QVBoxLayout(left);
    auto *shipmentFilter = new QHBoxLayout;
    shipmentFilter->addWidget(new QLabel(QStringLiteral("查询发货单号")));
    shipmentFilter->addWidget(m_shipmentCode, 1);
    shipmentFilter->addWidget(findShipment);
    leftLayout->addLayout(shipmentFilter);
    leftLayout->addWidget(m_shipmentGrid, 1);
    auto *legend = new QLabel(setup.legend);
    legend->setWordWrap(true);
    leftLayout->addWidget(legend);

    auto *right = new QWidget;
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->addWidget(new QLabel(QStringLiteral("到货情况（绿色记录表示已确认结算）")));
    rightLayout->addWidget(m_waybillGrid, 1);
    auto *dateRow = new QHBoxLayout;
    dateRow->addWidget(new QLabel(setup.dateLabel));
    dateRow->addWidget(m_date);
    auto *note = new QLabel(setup.note);
    note->setStyleSheet(QStringLiteral("color: red"));
    dateRow->addWidget(note);
    dateRow->addStretch();
    rightLayout->addLayout(dateRow);
    auto *commandRow = new QHBoxLayout;
    commandRow->addWidget(new QLabel(setup.waybillLabel));
    commandRow->addWidget(m_waybillCode);
    commandRow->addWidget(findWaybill);
    commandRow->addStretch();
    commandRow->addWidget(m_settle);
    commandRow->addWidget(m_confirm);
    rightLayout->addLayout(commandRow);

    auto *splitter = new QSplitter;
    splitter->addWidget(left);
    splitter->addWidget(right);
    // Extra width goes mostly to the waybill side, and the window opens split 260 to 740.
    splitter->setStretchFactor(1, 3);
    splitter->setSizes({260, 740});
    clientLayout()->addWidget(splitter, 1);
    setInitialSize(QSize(1000, 600));
}

void TDeliveryWindow::activated()
{
    TFormMaintenance::activated();
    // On each activation the date box is reset to the database server's date, not the
    // workstation's clock.
    m_date->setDate(Database::shared()->serverNow().date());
    updateCommands();
}

bool TDeliveryWindow::hasWaybill() const { return m_waybills->isActive() && !m_waybills->isEmpty(); }

// Only a flag value of exactly 1 counts as confirmed here.
bool TDeliveryWindow::isConfirmed() const { return m_waybills->value(m_confirmedField).toInt() == 1; }

void TDeliveryWindow::updateCommands()
{
    TFormMaintenance::updateCommands();
    const bool open = hasWaybill() && !isConfirmed();
    m_settle->setEnabled(open);
    m_confirm->setEnabled(open);
    // The grid is read-only when no waybill is shown or the shown one is confirmed, matching the
    // two buttons.
    m_waybillGrid->setReadOnly(!open);
}

void TDeliveryWindow::pickOwner(const QString &field)
{
    // If the picker is cancelled or returns no value, the waybill is left untouched. Otherwise the
    // row enters editing and stays there, because its own post is refused, until the confirmation
    // stores it or it is cancelled.
    auto picker = CreatePicker<TFmYfgsxz>(this);
    if (!picker->execPicker() || !picker->chosenValue().isValid())
        return;
    m_waybills->edit();
    m_waybills->setValue(field, picker->chosenValue());
}

void TDeliveryWindow::showConfirmed(const QVariant &shipment, const QString &code, const QString &message)
{
    // The pending edit is dropped first; only the confirmation's booking stores waybills. The
    // shipments are then re-read so the s and n counts, and with them the colours, reflect the new
    // state.
    m_waybills->cancel();
    m_shipments->requery();
    // The shipment is located before the waybill because the waybill list follows the current
    // shipment and is refilled when it changes.
    m_shipments->locate(QStringLiteral("ConsignBillID"), shipment);
    m_waybills->locate(QStringLiteral("BillCode"), code);
    if (!message.isEmpty())
        showInfo(message, this);
}

void TDeliveryWindow::goToWaybill(const QVariant &shipment)
{
    // The shipment filter is cleared first so the shipment that holds the waybill is in the list
    // even if the search box had excluded it.
    m_shipments->setCondition({});
    m_shipments->locate(QStringLiteral("ConsignBillID"), shipment);
    m_waybills->locate(QStringLiteral("BillCode"), searchedWaybillCode());
}

QString TDeliveryWindow::searchedWaybillCode() const
{
    // A scanned label resolves to its waybill's code. Anything unrecognised is used as the typed
    // text, trimmed.
    const std::optional<ScannedWaybill> waybill = findScannedWaybill(*Database::shared(), m_waybillCode->text());
    return waybill ? waybill->billCode : m_waybillCode->text().trimmed();
}

QDate TDeliveryWindow::dateOf(const QString &field) const
{
    const QVariant typed = m_waybills->value(field);
    // A null field falls back to the date box, so a waybill with no date typed and no "结算" applied
    // uses the settlement date shown.
    return typed.isNull() ? m_date->date() : typed.toDate();
}

void TDeliveryWindow::filterShipments()
{
    const QString text = m_shipmentCode->text().trimmed();
    // An empty box removes the filter and lists every shipment. Otherwise only shipments whose
    // BillCode contains the text are listed.
    m_shipments->setCondition(text.isEmpty() ? SqlCondition()
                                             : SqlCondition(QStringLiteral("BillCode"), SqlCondition::Op::Contains, text));
}

bool TDeliveryWindow::queryClose()
{
    // With no waybill in editing there is nothing to lose, so the window may close.
    if (!m_waybills->isEditing())
        return true;
    // Yes tries the confirmation and lets the window close only if no edit remains afterwards. No
    // drops the edit and closes. Cancel keeps the window open.
    switch (PromptService::instance().question(this, QStringLiteral("是否确认所做的修改？"), true)) {
    case PromptService::Answer::Yes:
        confirmSettlement();
        return !m_waybills->isEditing();
    case PromptService::Answer::No:
        m_waybills->cancel();
        return true;
    case PromptService::Answer::Cancel:
        return false;
    }
    // Reached only for an answer outside the three handled above; the window stays open.
    return false;
}

void TDeliveryWindow::keyPressEvent(QKeyEvent *event)
{
    // The boxes leave Enter to their window; a grid keeps it for its own editing. The waybill
    // box keeps the focus: the scanner's next code goes there too.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (focusWidget() != m_waybillCode)
            focusNextChild();
        return;
    }
    TFormMaintenance::keyPressEvent(event);
}
