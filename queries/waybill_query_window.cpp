/*
 * Lists waybills in a read-only grid whose columns cover order taking, shipping and the return
 * receipt. Two paths fill the grid. The conditions panel calls runQuery, and the tool-bar scan box
 * calls showScanned. Both build a WaybillFilters and pass it to showWaybills, which reloads the
 * one data set behind the grid, the move, print and export actions and the receipt viewer. Each
 * path also rewrites the printer's text above the grid, so a print shows the conditions of the
 * last query that ran.
 */
#include "waybill_query_window.h"

#include "busy_scope.h"
#include "consignees_window.h"
#include "consignors_window.h"
#include "data_grid.h"
#include "dataset.h"
#include "grid_export.h"
#include "grid_printer.h"
#include "prompt_service.h"
#include "receipt_scan_viewer.h"
#include "scan_box.h"
#include "statistics_pieces.h"
#include "statistics_queries.h"
#include "waybill_codes.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolBar>

using StatisticsSupport::DateFormat;

namespace {
// Titles use the form group|caption with the groups 接单, 发货 and 回单, and both date columns are shown
// with DateFormat.
QList<GridColumn> waybillColumns()
{
    const auto centred = [](const char *field, const char *title, int width) {
        return GridColumn(QString::fromLatin1(field), QString::fromUtf8(title), width).withAlignment(Qt::AlignCenter);
    };
    const auto plain = [](const char *field, const char *title, int width = 0) {
        return GridColumn(QString::fromLatin1(field), QString::fromUtf8(title), width);
    };
    return {centred("BillCode", "接单|托运单", 84),
            plain("CustomerName", "接单|托运人", 150),
            plain("DrawManName", "接单|收货人", 120),
            centred("SubmitDate", "接单|托运日期", 80).withFormat(DateFormat),
            plain("GoodsName", "接单|物品", 64),
            plain("DrawAddress", "接单|地址", 170),
            plain("BalanceType", "接单|结算方式", 60),
            plain("Weight", "接单|重量", 56),
            plain("Amount", "接单|数量", 44),
            plain("TotalCharge", "接单|合计费用", 64),
            centred("BillCode_1", "发货|发货单号", 84),
            centred("ConsignDate", "发货|发货日期", 80).withFormat(DateFormat),
            plain("VehicleCode", "发货|车号", 70),
            plain("DriverName", "发货|司机", 60),
            plain("Mobile", "发货|司机手机", 90),
            plain("ReturnBillCode", "回单|回单号", 70)};
}
} // namespace

// The grid is built on m_rows with the columns above, so m_rows must exist before readOnlyGrid
// runs.
TFmYdcx::TFmYdcx(QWidget *parent)
    : TFormBaseChild(parent), m_rows(new DataSet(Database::shared(), this)), m_toolBar(makeToolBar()),
      m_from(StatisticsSupport::datePicker(QStringLiteral("DateTimePicker1"), 30)),
      m_to(StatisticsSupport::datePicker(QStringLiteral("DateTimePicker2"), 0)), m_consignor(new QLineEdit), m_consignee(new QLineEdit),
      m_goods(new QLineEdit), m_address(new QLineEdit), m_settlement(new QComboBox),
      m_query(new QPushButton(QStringLiteral("查询"))),
      m_grid(StatisticsSupport::readOnlyGrid(m_rows, waybillColumns(), QStringLiteral("DBGridEh1")))
{
    setObjectName(QStringLiteral("FmYdcx"));
    setWindowTitle(QStringLiteral("运单查询"));
    m_rows->setObjectName(QStringLiteral("ADODataSet"));
    // The data set is only for display; nothing here edits a row.
    m_rows->setReadOnly(true);
    buildToolBar();
    clientLayout()->addWidget(m_toolBar);
    clientLayout()->addWidget(buildConditions());

    // Stretch factor 1 gives the grid all the height left under the tool bar and the conditions.
    clientLayout()->addWidget(m_grid, 1);

    // The printer is created once the grid exists. Its text above the grid stays empty until the
    // first query sets it.
    m_printer = new GridPrinter(m_grid, this);
    m_printer->setHeaderCenterText(QStringLiteral("运单查询"));
    m_printer->setOptions(GridPrinter::FitToPageWidth | GridPrinter::StretchRows | GridPrinter::OptimalColumnWidths);
    m_printer->setMargins(QMarginsF(1.0, 1.5, 1.0, 1.5));
    setInitialSize(QSize(900, 560));
}

void TFmYdcx::buildToolBar()
{
    addMoveActions(m_toolBar, m_rows);
    m_toolBar->addSeparator();
    // One handler serves both actions: preview when the flag is true, direct print otherwise.
    addPrintActions(m_toolBar, [this](bool preview) { preview ? m_printer->preview() : m_printer->print(); });
    addToolAction(m_toolBar, QStyle::SP_DialogSaveButton, QStringLiteral("导出"), [this] { exportRows(); });
    // F3 runs the same receipt lookup as the tool button.
    setCommandKey(addToolAction(m_toolBar, QStyle::SP_FileDialogContentsView, QStringLiteral("查看回单"), [this] { viewReceipt(); }),
                  QKeySequence(Qt::Key_F3));
    addCloseAction(m_toolBar);
    auto *scan = new ScanBox(this);
    m_toolBar->addSeparator();
    m_toolBar->addWidget(scan);
    // The scanned code goes through guarded, like the buttons, so a failing lookup or query is
    // handled there rather than escaping the signal.
    connect(scan, &ScanBox::scanned, this, [this](const QString &code) { guarded([&] { showScanned(code); }); });
}

QWidget *TFmYdcx::buildConditions()
{
    auto *group = new QGroupBox(QStringLiteral("查询条件"));
    auto *grid = new QGridLayout(group);
    m_consignor->setObjectName(QStringLiteral("Editkh"));
    m_consignee->setObjectName(QStringLiteral("Editshr"));
    m_goods->setObjectName(QStringLiteral("Edithm"));
    m_address->setObjectName(QStringLiteral("Editdz"));
    m_settlement->setObjectName(QStringLiteral("ComboBox1"));
    m_settlement->setEditable(true);
    // The leading empty item is the initial selection, so the settlement text starts blank.
    // Because the box is editable, any typed text is also passed on.
    m_settlement->addItems({QString(), QStringLiteral("已付"), QStringLiteral("未付"), QStringLiteral("货到付款")});
    m_query->setObjectName(QStringLiteral("BitBtn1"));

    // Makes a small "…" button that calls the given member picker through guarded. Consignor and
    // consignee reuse it with different targets.
    const auto picker = [this](const QString &name, void (TFmYdcx::*pick)()) {
        auto *button = new QPushButton(QStringLiteral("…"));
        button->setObjectName(name);
        button->setFixedWidth(28);
        connect(button, &QPushButton::clicked, this, [this, pick] { guarded([this, pick] { (this->*pick)(); }); });
        return button;
    };
    // Each condition takes two grid columns: the label at `column` and the editor with its
    // optional button at column+1. This is why the conditions are placed at columns 0, 2, 4 and 6.
    const auto labelled = [grid](int row, int column, const QString &label, QWidget *editor, QWidget *button = nullptr) {
        grid->addWidget(new QLabel(label), row, column);
        auto *box = new QHBoxLayout;
        box->setSpacing(2);
        box->addWidget(editor, 1);
        if (button)
            box->addWidget(button);
        grid->addLayout(box, row, column + 1);
    };
    labelled(0, 0, QStringLiteral("起始日期"), m_from);
    labelled(0, 2, QStringLiteral("托运人编号"), m_consignor, picker(QStringLiteral("Button1"), &TFmYdcx::pickConsignor));
    labelled(0, 4, QStringLiteral("货名"), m_goods);
    labelled(0, 6, QStringLiteral("结算方式"), m_settlement);
    labelled(1, 0, QStringLiteral("终止日期"), m_to);
    labelled(1, 2, QStringLiteral("收货人编号"), m_consignee, picker(QStringLiteral("Button2"), &TFmYdcx::pickConsignee));
    labelled(1, 4, QStringLiteral("地址"), m_address);
    // The query button sits in row 1 under the settlement box, and column 8 absorbs the spare
    // width so the fields stay packed to the left.
    grid->addWidget(m_query, 1, 7);
    grid->setColumnStretch(8, 1);
    connect(m_query, &QPushButton::clicked, this, [this] { guarded([this] { runQuery(); }); });
    return group;
}

void TFmYdcx::runQuery()
{
    // Passes the current text of every condition, and the trailing filter member stays
    // default-constructed.
    showWaybills({m_from->date(), m_to->date(), m_consignor->text(), m_consignee->text(), m_goods->text(), m_address->text(),
          m_settlement->currentText(), {}});
    // The dates are written only after showWaybills returns, so if the query throws, the text from
    // the previous query stays in place.
    m_printer->setTextAboveGrid(QStringLiteral("起始日期：") + m_from->date().toString(DateFormat) +
                                QStringLiteral("       终止日期：") + m_to->date().toString(DateFormat));
}

void TFmYdcx::showScanned(const QString &code)
{
    // An unknown code only shows a message, and the grid keeps its current rows.
    const std::optional<ScannedWaybill> waybill = findScannedWaybill(*m_rows->database(), code);
    if (!waybill) {
        PromptService::instance().information(this, unknownWaybillMessage(code));
        return;
    }
    // Only billCode is set. Every other filter keeps its default, so the grid shows just the
    // scanned waybill.
    StatisticsQueries::WaybillFilters filters;
    filters.billCode = waybill->billCode;
    showWaybills(filters);
    m_printer->setTextAboveGrid(QStringLiteral("托运单号：") + waybill->billCode);
}

void TFmYdcx::showWaybills(const StatisticsQueries::WaybillFilters &filters)
{
    BusyScope busy;
    const StatisticsQuery query = StatisticsQueries::waybills(m_rows->database()->dialect(), filters);
    // The data set is closed before its SQL and parameters change and reopened afterwards, because
    // the query text depends on the database dialect and on which filters are set.
    m_rows->close();
    m_rows->setSql(query.sql);
    for (auto it = query.params.begin(); it != query.params.end(); ++it)
        m_rows->setParam(it.key(), it.value());
    m_rows->open();
}

void TFmYdcx::exportRows()
{
    const QString file = PromptService::instance().saveFileName(
        this, QStringLiteral("导出"), QStringLiteral("Excel文件 (*.xls);;CSV文件 (*.csv)"));
    // An empty name means the save dialog was cancelled, so nothing is written.
    if (file.isEmpty())
        return;
    BusyScope busy;
    QString error;
    // On failure GridExport fills `error`, and that text is shown to the user.
    if (!GridExport::write(*m_grid, file, &error))
        PromptService::instance().error(this, error);
}

void TFmYdcx::viewReceipt()
{
    // Does nothing when no query has run yet or the result is empty.
    if (!m_rows->isActive() || m_rows->isEmpty())
        return;
    // The current row's BillCode is looked up again to get the waybill id for the scan viewer. If
    // the code is not found, nothing is shown.
    const QString code = m_rows->value(QStringLiteral("BillCode")).toString();
    if (const std::optional<ScannedWaybill> waybill = findScannedWaybill(*m_rows->database(), code))
        showReceiptScan(this, *m_rows->database(), waybill->id, code);
}

void TFmYdcx::pickConsignor()
{
    // The picker's current row supplies CustomerNo. A cancelled picker leaves the field unchanged.
    auto picker = CreatePicker<TFmKhzl>(this);
    if (picker->execPicker())
        m_consignor->setText(picker->mainDataSet()->value(QStringLiteral("CustomerNo")).toString());
}

void TFmYdcx::pickConsignee()
{
    // Same as pickConsignor, but fills the consignee field from DrawManNo.
    auto picker = CreatePicker<TFmShrzl>(this);
    if (picker->execPicker())
        m_consignee->setText(picker->mainDataSet()->value(QStringLiteral("DrawManNo")).toString());
}
