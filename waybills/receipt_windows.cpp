/*
 * Manages the return receipts of waybills. The receipt list filters by a waybill or label code,
 * draws and stores a return receipt number through a small dialog, opens an overdue reminder list,
 * and attaches or shows a scanned receipt for each waybill. A scan comes from a file dialog or
 * from one local file dropped on the window. Its barcodes may name a different waybill than the
 * selected row, and then the clerk chooses which one to use. After a scan is stored, the list
 * moves to that waybill and filters again when it lies outside the current filter. The reminder
 * window lists the overdue receipts, with each delay counted against the server's date.
 */
#include "receipt_windows.h"

#include "barcode_reading.h"
#include "communion.h"
#include "data_grid.h"
#include "dataset.h"
#include "delivery_settlement.h"
#include "grid_printer.h"
#include "master_data_module.h"
#include "prompt_service.h"
#include "receipt_scan_viewer.h"
#include "receipt_scans.h"
#include "session.h"
#include "sql_condition.h"
#include "system_data_module.h"
#include "waybill_data_module.h"
#include "waybill_scan.h"

#include <QDialogButtonBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>

namespace {

// The one local file being dragged; empty for anything else.
QString droppedFile(const QMimeData *data)
{
    // Null mime data counts as no URLs. Two or more files, or a URL that is not a local file, give
    // an empty path, which both drag handlers take as nothing to handle.
    const QList<QUrl> urls = data ? data->urls() : QList<QUrl>();
    return urls.size() == 1 && urls.first().isLocalFile() ? urls.first().toLocalFile() : QString();
}

// The first code on the scan that names a waybill. A receipt is a page or two: a PDF's
// first pages are read, at a resolution a scanner's barcode decodes at.
std::optional<ScannedWaybill> waybillOnScan(Database &db, const ReceiptScans::Scan &scan)
{
    // A scan that is not a PDF is decoded as a single image page.
    const QList<QImage> pages = scan.isPdf() ? pdfPages(scan.content, 200, 3) : QList<QImage>{QImage::fromData(scan.content)};
    // Pages are read in order, and the codes on each page in the order found. The first code that
    // resolves to a waybill wins, so the later codes and pages are never searched.
    for (const QImage &page : pages)
        for (const QString &code : barcodesInImage(page))
            if (std::optional<ScannedWaybill> waybill = findScannedWaybill(db, code))
                return waybill;
    return std::nullopt;
}

QPushButton *button(const QString &text, const char *name)
{
    // The button is created without a parent; the layout or button box it is added to becomes its
    // owner.
    auto *b = new QPushButton(text);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

QList<GridColumn> receiptColumns()
{
    // The column order is: the two codes, the date and the feedback organisation first, then the
    // waybill fields under their own names, then the goods-value columns with titles of their own.
    QList<GridColumn> columns{GridColumn("BillCode").withColor(MoneyGreen), GridColumn("ReturnBillCode").withColor(MoneyGreen),
                              GridColumn("SubmitDate").withFormat(QStringLiteral("yyyy-mm-dd")),
                              GridColumn("BackCodeorg", QStringLiteral("回单反馈机构"))};
    for (const char *field : {"CustomerID", "CustomerTel", "DrawNameID", "DrawNameTel", "DrawAddress", "GoodsName", "Amount",
                              "Weight", "WeightPrice", "Volume", "VolumePrice", "ShipCharge", "DrawType", "ChargeType",
                              "InsureTotal", "InsureCharge", "TotalCharge", "BalanceType", "OwnID"})
        columns << GridColumn(QString::fromLatin1(field));
    columns << GridColumn("GoodsValue", QStringLiteral("代结货款额")) << GridColumn("GoodsValueOwnID", QStringLiteral("代货款归属"))
            << GridColumn("OperatorMan") << GridColumn("Remark");
    return columns;
}

} // namespace

TFmHdgl::TFmHdgl(QWidget *parent)
    : TFormMaintenance(parent), m_code(new QLineEdit), m_days(new QLineEdit(QStringLiteral("7"))),
      m_number(button(QStringLiteral("生成回单号"), "BtnNumber")), m_remind(button(QStringLiteral("提醒"), "BtnRemind"))
{
    setObjectName(QStringLiteral("FmHdgl"));
    setWindowTitle(QStringLiteral("回单管理"));
    setCommands({Command::First, Command::Prior, Command::Next, Command::Last, Command::Search, Command::Print,
                 Command::Preview, Command::Close});
    addCommand(QStringLiteral("刷新"), QStringLiteral("ToolButtonRefresh"), [this] { refresh(); },
               Enabling::WhileBrowsing, Command::Last);
    setCommandKey(addCommand(QStringLiteral("附加扫描件"), QStringLiteral("ToolButtonAttachScan"), [this] { attachScan(); },
                            Enabling::WhileBrowsing, std::nullopt, style()->standardIcon(QStyle::SP_DialogOpenButton)),
                  QKeySequence(Qt::CTRL | Qt::Key_O));
    setCommandKey(addCommand(QStringLiteral("查看扫描件"), QStringLiteral("ToolButtonViewScan"), [this] { viewScan(); },
                            Enabling::WhileBrowsing, std::nullopt, style()->standardIcon(QStyle::SP_FileDialogContentsView)),
                  QKeySequence(Qt::Key_F3));
    // Drops are accepted so that a scan file dragged onto the window is attached just like one
    // chosen with 附加扫描件.
    setAcceptDrops(true);
    setMainDataSet(DMYwcl().ADOQRReturnBillCode());

    auto *panel = new QHBoxLayout;
    auto *search = new QGroupBox(QStringLiteral("查询"));
    auto *searchLayout = new QHBoxLayout(search);
    auto *filterButton = button(QStringLiteral("过滤"), "BtnFilter");
    // The filter button is the default, and Return in the code box filters as well.
    filterButton->setDefault(true);
    m_code->setObjectName(QStringLiteral("EditBillCode"));
    searchLayout->addWidget(new QLabel(QStringLiteral("托运单号")));
    searchLayout->addWidget(m_code);
    searchLayout->addWidget(filterButton);
    auto *numbering = new QGroupBox(QStringLiteral("回单号"));
    auto *numberingLayout = new QHBoxLayout(numbering);
    m_days->setObjectName(QStringLiteral("EditDays"));
    m_days->setMaximumWidth(60);
    numberingLayout->addWidget(m_number);
    numberingLayout->addSpacing(16);
    numberingLayout->addWidget(new QLabel(QStringLiteral("逾期")));
    numberingLayout->addWidget(m_days);
    numberingLayout->addWidget(new QLabel(QStringLiteral("天的回单")));
    numberingLayout->addWidget(m_remind);
    panel->addWidget(search);
    panel->addWidget(numbering);
    panel->addStretch();
    clientLayout()->addLayout(panel);

    auto *grid = new DataGrid;
    grid->setObjectName(QStringLiteral("DBGridReturn"));
    grid->setDataSet(mainDataSet());
    grid->setColumns(receiptColumns());
    grid->setReadOnly(true);
    clientLayout()->addWidget(grid, 1);
    setGrid(grid);
    gridPrinter()->setHeaderCenterText(windowTitle());

    connect(filterButton, &QPushButton::clicked, this, [this] { guarded([this] { filter(); }); });
    connect(m_code, &QLineEdit::returnPressed, this, [this] {
        guarded([this] { filter(); });
        // Selecting the text after filtering lets the next code typed or scanned replace it.
        m_code->selectAll();
    });
    connect(m_number, &QPushButton::clicked, this, [this] { guarded([this] { numberReceipt(); }); });
    connect(m_remind, &QPushButton::clicked, this, [this] { guarded([this] { remind(); }); });
    setInitialSize(QSize(1000, 600));
}

void TFmHdgl::activated()
{
    // Consignors entered since the list was read show by name too; one being edited in
    // another window is left alone.
    if (DataSet *consignors = DMZldj().ADOQrCustomer(); consignors->isActive() && !consignors->isEditing())
        consignors->requery();
    TFormMaintenance::activated();
}

void TFmHdgl::filter()
{
    // A scanned label's code filters by its waybill's.
    const std::optional<ScannedWaybill> scanned = findScannedWaybill(*mainDataSet()->database(), m_code->text());
    // A label code resolves to its waybill's code. Otherwise the typed text is used, trimmed: "
    // SB12 " filters by "SB12".
    const QString text = scanned ? scanned->billCode : m_code->text().trimmed();
    // An empty box clears the condition and lists every receipt. Otherwise BillCode need only
    // contain the text, so part of a code can match several waybills.
    mainDataSet()->setCondition(text.isEmpty() ? SqlCondition()
                                               : SqlCondition(QStringLiteral("BillCode"), SqlCondition::Op::Contains, text));
}

void TFmHdgl::refresh()
{
    DataSet *list = mainDataSet();
    list->close();
    list->open();
}

void TFmHdgl::numberReceipt()
{
    DataSet *list = mainDataSet();
    // With no current waybill there is nothing to number.
    if (!list->isActive() || list->isEmpty())
        return;
    // The check here only spares the dialog. The dialog's store refuses again if a number was
    // stored in the meantime.
    if (!list->value("ReturnBillCode").toString().isEmpty())
        return showInfo(QStringLiteral("此托运单的回单号已生成！"), this);
    // Only a consignment whose AffirmOK is 1 counts as shipped. A missing row converts to 0 and is
    // refused as well.
    if (Database::shared()->scalar("select AffirmOK from Work_ConsignBill where ConsignBillID = :id",
                                   {{"id", list->value("ConsignBillID")}})
            .toInt() != 1)
        return showInfo(QStringLiteral("此托运单的还未发货！"), this);
    const QVariant waybill = list->value("SubmitBillID");
    // The dialog draws its number while it is being built. The list is re-read whatever the
    // outcome, and the cursor goes back to the same waybill by SubmitBillID, since the requery may
    // move it.
    TFmHdhsc dialog(waybill.toInt(), list->value("BillCode").toString(), this);
    dialog.exec();
    list->requery();
    list->locate(QStringLiteral("SubmitBillID"), waybill);
}

void TFmHdgl::remind()
{
    QString error;
    // An unparsable or refused day count shows the parser's own message and opens nothing.
    const std::optional<int> days = parseOverdueDays(m_days->text(), &error);
    if (!days)
        return showInfo(error, this);
    // Each click opens a new reminder window for the count that was parsed.
    ChildWindows::add(new TFmBackCode_Warning(*days));
}

void TFmHdgl::attachScan()
{
    const QString path = PromptService::instance().openFileName(
        this, QStringLiteral("附加回单扫描件"),
        QStringLiteral("图片或PDF文件 (*.png *.jpg *.jpeg *.bmp *.gif *.tif *.tiff *.pdf);;所有文件 (*)"));
    // Cancelling the file dialog gives an empty path, and nothing is attached.
    if (!path.isEmpty())
        attachFile(path);
}

void TFmHdgl::attachFile(const QString &path)
{
    QString refusal;
    // The file is read and checked before any database work; a refused file shows its reason.
    std::optional<ReceiptScans::Scan> scan = ReceiptScans::readFile(path, &refusal);
    if (!scan)
        return showInfo(refusal, this);
    Database &db = *mainDataSet()->database();
    DataSet *list = mainDataSet();
    std::optional<ScannedWaybill> waybill;
    // The selected row is the fallback target. With no row selected, only a barcode on the scan
    // can name the waybill.
    if (list->isActive() && !list->isEmpty())
        waybill = ScannedWaybill{list->value("SubmitBillID").toInt(), list->value("BillCode").toString()};
    if (const std::optional<ScannedWaybill> onScan = waybillOnScan(db, *scan)) {
        // If a barcode names a different waybill than the selected row, the clerk is asked which
        // to use. Choice 0 is the barcode's waybill, 1 is the selected one, and cancelling drops
        // the attach. A barcode for the selected waybill, or one found with no row selected, is
        // taken without asking.
        if (waybill && waybill->id != onScan->id) {
            const std::optional<int> choice = PromptService::instance().choose(
                this,
                QStringLiteral("扫描件上的条码是托运单“%1”，而选中的是托运单“%2”。附加到哪一张托运单？")
                    .arg(onScan->billCode, waybill->billCode),
                {onScan->billCode + QStringLiteral("（条码）"), waybill->billCode + QStringLiteral("（选中）")});
            if (!choice)
                return;
            if (*choice == 0)
                waybill = onScan;
        } else {
            waybill = onScan;
        }
    }
    if (!waybill)
        return showInfo(QStringLiteral("请先选择要附加回单扫描件的托运单。"), this);
    // An existing scan is replaced only after a Yes, and store is told whether one was already
    // attached.
    const std::optional<QString> attached = ReceiptScans::attachedName(db, waybill->id);
    if (attached && PromptService::instance().question(this, QStringLiteral("托运单“%1”已有回单扫描件“%2”，是否替换？")
                                                                 .arg(waybill->billCode, *attached)) !=
                        PromptService::Answer::Yes)
        return;
    // The scan is stamped with the operator and the server's time rather than the workstation
    // clock.
    scan->attachedBy = session().CurrentOperatorName;
    scan->attachedAt = db.serverNow();
    // Invalid values and conflicts are shown to the clerk as the database words them. Any other
    // database error is rethrown to the caller.
    try {
        ReceiptScans::store(db, waybill->id, *scan, attached.has_value());
    } catch (const DbError &e) {
        if (e.kind() != DbError::Kind::InvalidValue && e.kind() != DbError::Kind::Conflict)
            throw;
        return showInfo(e.message(), this);
    }
    // Moving to the waybill shows the clerk where the scan went, even when the barcode's waybill
    // won over the selected row.
    moveTo(*waybill);
    showInfo(QStringLiteral("回单扫描件已附加到托运单“%1”。").arg(waybill->billCode), this);
}

void TFmHdgl::moveTo(const ScannedWaybill &waybill)
{
    DataSet *list = mainDataSet();
    // locate succeeds when the waybill is in the current list, and then nothing else changes.
    if (list->locate(QStringLiteral("SubmitBillID"), waybill.id))
        return;
    // Outside the filter of the code box: shown by its own code.
    m_code->setText(waybill.billCode);
    // The code box now holds this waybill's code, so the filter narrows the list to codes
    // containing it before the second locate.
    filter();
    list->locate(QStringLiteral("SubmitBillID"), waybill.id);
}

void TFmHdgl::viewScan()
{
    DataSet *list = mainDataSet();
    if (!list->isActive() || list->isEmpty())
        return;
    showReceiptScan(this, *list->database(), list->value("SubmitBillID").toInt(), list->value("BillCode").toString());
}

void TFmHdgl::dragEnterEvent(QDragEnterEvent *event)
{
    // Only a single local file is accepted, so the drop cursor offers to take nothing else.
    if (!droppedFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void TFmHdgl::dropEvent(QDropEvent *event)
{
    const QString path = droppedFile(event->mimeData());
    if (path.isEmpty())
        return;
    // The drop is accepted before attaching, so a refusal shown during the attach still ends the
    // drag as handled.
    event->acceptProposedAction();
    guarded([&] { attachFile(path); });
}

TFmHdhsc::TFmHdhsc(int submitBillId, const QString &billCode, QWidget *parent)
    : QDialog(parent), m_submitBillId(submitBillId), m_number(new QLineEdit),
      m_confirm(button(QStringLiteral("确认"), "BtnOk")), m_cancel(button(QStringLiteral("取消"), "BtnCancel"))
{
    setObjectName(QStringLiteral("FmHdhsc"));
    setWindowTitle(QStringLiteral("回单号生成"));
    auto *code = new QLineEdit(billCode);
    code->setReadOnly(true);
    m_number->setObjectName(QStringLiteral("EditReturnBillCode"));
    m_number->setReadOnly(true);
    // Drawn now and shown: the number the clerk writes on the receipt is the one stored.
    m_number->setText(DMXtgl().GetNewBillNo(QStringLiteral("Work_SubmitBill.ReturnBillCode"), QStringLiteral("ReturnBillCode")));
    auto *form = new QFormLayout(this);
    form->addRow(QStringLiteral("托运单号"), code);
    form->addRow(QStringLiteral("回单号"), m_number);
    auto *buttons = new QDialogButtonBox;
    m_confirm->setDefault(true);
    buttons->addButton(m_confirm, QDialogButtonBox::AcceptRole);
    buttons->addButton(m_cancel, QDialogButtonBox::RejectRole);
    form->addRow(buttons);
    connect(m_confirm, &QPushButton::clicked, this, &TFmHdhsc::confirm);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(322, 214);
}

QString TFmHdhsc::number() const { return m_number->text(); }

void TFmHdhsc::confirm()
{
    QString message;
    try {
        // false from the store means a number was already stored for this waybill.
        if (!storeReturnBillCode(*Database::shared(), m_submitBillId, number()))
            message = QStringLiteral("此托运单的回单号已生成！");
    } catch (const DbError &e) {
        // Only an invalid-value error shows its own text; any other database error is reported as
        // a plain save failure.
        message = e.kind() == DbError::Kind::InvalidValue ? e.message() : QStringLiteral("保存失败！");
    }
    if (!message.isEmpty())
        showInfo(message, this);
    // The dialog accepts in every case, and the caller's requery then shows what was actually
    // stored.
    accept();
}

// The server's date is read once, when the window is built. The query and the delay column both
// measure from it, so they agree however long the window stays open.
TFmBackCode_Warning::TFmBackCode_Warning(int days, QWidget *parent)
    : TFormMaintenance(parent), m_overdue(new DataSet(Database::shared(), this)), m_today(Database::shared()->serverNow().date())
{
    setObjectName(QStringLiteral("FmBackCode_Warning"));
    setWindowTitle(QStringLiteral("回单逾期提醒"));
    setCommands({Command::Preview, Command::Print, Command::Close});
    m_overdue->setObjectName(QStringLiteral("ADOQuery"));
    // The overdue query arrives with its SQL and named parameters, and each parameter is bound by
    // its key.
    const OverdueQuery query = overdueReceiptsQuery(m_today, days);
    m_overdue->setSql(query.sql);
    for (auto it = query.params.cbegin(); it != query.params.cend(); ++it)
        m_overdue->setParam(it.key(), it.value());
    m_overdue->setReadOnly(true);
    // The delay runs in days from the consignment date to m_today. For example, shipped on the 3rd
    // with m_today on the 10th gives 7. A missing or invalid date leaves the cell null.
    m_overdue->addCalculatedField(QStringLiteral("WarningDate"), FieldType::Integer, [this](const DataSet &d, qsizetype row) {
        const QDate shipped = d.storeValue(row, QStringLiteral("ConsignDate")).toDate();
        return shipped.isValid() ? QVariant(shipped.daysTo(m_today)) : QVariant();
    });
    setMainDataSet(m_overdue);

    auto *grid = new DataGrid;
    grid->setObjectName(QStringLiteral("DBGridWarning"));
    grid->setDataSet(m_overdue);
    grid->setColumns({GridColumn("BillCode", QStringLiteral("托运单号")), GridColumn("BackCodeorg", QStringLiteral("回单反馈机构")),
                      GridColumn("WarningDate", QStringLiteral("延迟天数")),
                      GridColumn("ConsignDate", QStringLiteral("发货日期")).withFormat(QStringLiteral("yyyy-mm-dd")),
                      GridColumn("CustomerName", QStringLiteral("托运人")), GridColumn("DrawManName", QStringLiteral("收货人")),
                      GridColumn("GoodsName", QStringLiteral("物品")), GridColumn("Amount", QStringLiteral("数量")),
                      GridColumn("SubmitDate", QStringLiteral("托运日期")).withFormat(QStringLiteral("yyyy-mm-dd")),
                      GridColumn("DriverName", QStringLiteral("司机")), GridColumn("Mobile", QStringLiteral("司机电话"))});
    grid->setReadOnly(true);
    clientLayout()->addWidget(grid, 1);
    setGrid(grid);
    // The margins and the centred title apply to both 预览 and 打印 of the grid.
    gridPrinter()->setMargins(QMarginsF(0.1, 0.2, 0.1, 0.2));
    gridPrinter()->setHeaderCenterText(windowTitle());
    setInitialSize(QSize(1100, 500));
}
