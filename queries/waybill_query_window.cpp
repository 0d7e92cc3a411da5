#include "waybill_query_window.h"

#include "busy_scope.h"
#include "consignees_window.h"
#include "consignors_window.h"
#include "data_grid.h"
#include "dataset.h"
#include "grid_export.h"
#include "grid_printer.h"
#include "prompt_service.h"
#include "statistics_queries.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolBar>

namespace {
const QString DateFormat = QStringLiteral("yyyy-MM-dd");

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

TFmYdcx::TFmYdcx(QWidget *parent)
    : TFormBaseChild(parent), m_rows(new DataSet(Database::shared(), this)), m_toolBar(new QToolBar),
      m_from(new QDateEdit), m_to(new QDateEdit), m_consignor(new QLineEdit), m_consignee(new QLineEdit),
      m_goods(new QLineEdit), m_address(new QLineEdit), m_settlement(new QComboBox),
      m_query(new QPushButton(QStringLiteral("查询"))), m_grid(new DataGrid)
{
    setObjectName(QStringLiteral("FmYdcx"));
    setWindowTitle(QStringLiteral("运单查询"));
    m_rows->setObjectName(QStringLiteral("ADODataSet"));
    m_rows->setReadOnly(true);
    buildToolBar();
    clientLayout()->addWidget(m_toolBar);
    clientLayout()->addWidget(buildConditions());

    m_grid->setObjectName(QStringLiteral("DBGridEh1"));
    m_grid->setDataSet(m_rows);
    m_grid->setColumns(waybillColumns());
    m_grid->setReadOnly(true);
    clientLayout()->addWidget(m_grid, 1);

    m_printer = new GridPrinter(m_grid, this);
    m_printer->setHeaderCenterText(QStringLiteral("运单查询"));
    m_printer->setOptions(GridPrinter::FitToPageWidth | GridPrinter::StretchRows | GridPrinter::OptimalColumnWidths);
    m_printer->setMargins(QMarginsF(1.0, 1.5, 1.0, 1.5));
    setInitialSize(QSize(900, 560));
}

void TFmYdcx::buildToolBar()
{
    m_toolBar->setObjectName(QStringLiteral("ToolBar1"));
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_toolBar->setIconSize(QSize(16, 16));
    const auto add = [this](QStyle::StandardPixmap icon, const QString &caption, auto run) {
        m_toolBar->addAction(style()->standardIcon(icon), caption, this, [this, run] { guarded(run); });
    };
    add(QStyle::SP_MediaSkipBackward, QStringLiteral("最前"), [this] { move(&DataSet::first); });
    add(QStyle::SP_MediaSeekBackward, QStringLiteral("上条"), [this] { move(&DataSet::prior); });
    add(QStyle::SP_MediaSeekForward, QStringLiteral("下条"), [this] { move(&DataSet::next); });
    add(QStyle::SP_MediaSkipForward, QStringLiteral("最后"), [this] { move(&DataSet::last); });
    m_toolBar->addSeparator();
    add(QStyle::SP_DialogApplyButton, QStringLiteral("打印"), [this] { m_printer->print(); });
    add(QStyle::SP_FileDialogInfoView, QStringLiteral("预览"), [this] { m_printer->preview(); });
    add(QStyle::SP_DialogSaveButton, QStringLiteral("导出"), [this] { exportRows(); });
    m_toolBar->addSeparator();
    add(QStyle::SP_DialogCloseButton, QStringLiteral("关闭"), [this] { close(); });
}

QWidget *TFmYdcx::buildConditions()
{
    auto *group = new QGroupBox(QStringLiteral("查询条件"));
    auto *grid = new QGridLayout(group);
    const QDate today = QDate::currentDate();
    m_from->setObjectName(QStringLiteral("DateTimePicker1"));
    m_to->setObjectName(QStringLiteral("DateTimePicker2"));
    for (QDateEdit *edit : {m_from, m_to}) {
        edit->setDisplayFormat(DateFormat);
        edit->setCalendarPopup(true);
    }
    m_from->setDate(today.addDays(-30));
    m_to->setDate(today);
    m_consignor->setObjectName(QStringLiteral("Editkh"));
    m_consignee->setObjectName(QStringLiteral("Editshr"));
    m_goods->setObjectName(QStringLiteral("Edithm"));
    m_address->setObjectName(QStringLiteral("Editdz"));
    m_settlement->setObjectName(QStringLiteral("ComboBox1"));
    m_settlement->setEditable(true);
    m_settlement->addItems({QString(), QStringLiteral("已付"), QStringLiteral("未付"), QStringLiteral("货到付款")});
    m_query->setObjectName(QStringLiteral("BitBtn1"));

    const auto picker = [this](const QString &name, void (TFmYdcx::*pick)()) {
        auto *button = new QPushButton(QStringLiteral("…"));
        button->setObjectName(name);
        button->setFixedWidth(28);
        connect(button, &QPushButton::clicked, this, [this, pick] { guarded([this, pick] { (this->*pick)(); }); });
        return button;
    };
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
    grid->addWidget(m_query, 1, 7);
    grid->setColumnStretch(8, 1);
    connect(m_query, &QPushButton::clicked, this, [this] { guarded([this] { runQuery(); }); });
    return group;
}

void TFmYdcx::move(void (DataSet::*step)())
{
    if (m_rows->isActive())
        (m_rows->*step)();
}

void TFmYdcx::runQuery()
{
    BusyScope busy;
    const StatisticsQuery query = StatisticsQueries::waybills(
        m_rows->database()->dialect(),
        {m_from->date(), m_to->date(), m_consignor->text(), m_consignee->text(), m_goods->text(), m_address->text(),
         m_settlement->currentText()});
    m_rows->close();
    m_rows->setSql(query.sql);
    for (auto it = query.params.begin(); it != query.params.end(); ++it)
        m_rows->setParam(it.key(), it.value());
    m_rows->open();
    m_printer->setTextAboveGrid(QStringLiteral("起始日期：") + m_from->date().toString(DateFormat) +
                                QStringLiteral("       终止日期：") + m_to->date().toString(DateFormat));
}

void TFmYdcx::exportRows()
{
    const QString file = PromptService::instance().saveFileName(
        this, QStringLiteral("导出"), QStringLiteral("Excel文件 (*.xls);;CSV文件 (*.csv)"));
    if (file.isEmpty())
        return;
    BusyScope busy;
    QString error;
    if (!GridExport::write(*m_grid, file, &error))
        PromptService::instance().error(this, error);
}

void TFmYdcx::pickConsignor()
{
    auto picker = CreatePicker<TFmKhzl>(this);
    if (picker->execPicker())
        m_consignor->setText(picker->mainDataSet()->value(QStringLiteral("CustomerNo")).toString());
}

void TFmYdcx::pickConsignee()
{
    auto picker = CreatePicker<TFmShrzl>(this);
    if (picker->execPicker())
        m_consignee->setText(picker->mainDataSet()->value(QStringLiteral("DrawManNo")).toString());
}
