/*
 * Shows a dialog listing the distinct non-empty destination offices of one shipment's waybills;
 * printChosen prints one checklist per selected office. The grid is never shown; GridPrinter reads
 * it, and printChosen reopens its data set with each office's waybills in turn. The constructor
 * creates the data set, grid and printer before fillOffices runs, and the shipment id fixed at
 * construction drives both the office list and the printed rows.
 */
#include "checklist_window.h"

#include "communion.h"
#include "data_grid.h"
#include "dataset.h"
#include "grid_printer.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TFm_print_list::TFm_print_list(int consignBillId, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint),
      m_consignBillId(consignBillId), m_offices(new QListWidget), m_waybills(new DataSet(Database::shared(), this)),
      m_grid(new DataGrid(this)), m_printer(new GridPrinter(m_grid, this))
{
    setObjectName(QStringLiteral("Fm_print_list"));
    setWindowTitle(QStringLiteral("打印对货清单"));
    m_offices->setObjectName(QStringLiteral("ListBox1"));
    // MultiSelection toggles an item on each click, so several offices can be chosen without
    // modifier keys.
    m_offices->setSelectionMode(QAbstractItemView::MultiSelection);

    m_waybills->setObjectName(QStringLiteral("ADOQuery1"));
    // The "1=2" condition opens the table with no rows, so the grid's columns can be set up before
    // any office is chosen.
    m_waybills->setSql(QStringLiteral("select * from Work_SubmitBill where 1=2"));
    m_grid->setObjectName(QStringLiteral("DBGrid1"));
    m_grid->setDataSet(m_waybills);
    m_grid->setColumns({GridColumn("BillCode", QStringLiteral("托运单号")), GridColumn("SimpleAddress", QStringLiteral("到货地址")),
                        GridColumn("GoodsName", QStringLiteral("货名")), GridColumn("Amount", QStringLiteral("数量")),
                        GridColumn("Weight", QStringLiteral("重量")), GridColumn("DeliverCharge", QStringLiteral("送货费")),
                        GridColumn("TotalCharge", QStringLiteral("合计运费")),
                        GridColumn("BalanceType", QStringLiteral("结算方式"))});
    m_grid->hide();
    // Sets the margins and heading font once; every office's print job reuses them, and only the
    // two texts set in printChosen change.
    m_printer->setMargins({0.2, 0.2, 0.2, 0.2});
    QFont heading(QStringLiteral("宋体"));
    heading.setBold(true);
    heading.setPixelSize(19);
    m_printer->setHeaderFont(heading);

    auto *print = new QPushButton(QStringLiteral("打印"));
    print->setObjectName(QStringLiteral("BtnPrint"));
    auto *cancel = new QPushButton(QStringLiteral("取消"));
    cancel->setObjectName(QStringLiteral("BtnCancel"));
    connect(print, &QPushButton::clicked, this, &TFm_print_list::printChosen);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(print);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("选择需要打印的机构")));
    layout->addWidget(m_offices, 1);
    layout->addLayout(buttons);
    StyleWindow(this);
    setFixedSize(260, 300);
    // Runs last, after the list widget has been placed in the layout.
    fillOffices();
}

void TFm_print_list::fillOffices()
{
    const QList<SqlRecord> rows = Database::shared()->rows(
        QStringLiteral("select distinct office from Work_SubmitBill where ConsignBillID = :id"), {{"id", m_consignBillId}});
    for (const SqlRecord &row : rows)
        if (const QString office = row.value(0).toString(); !office.isEmpty())
            m_offices->addItem(office);
}

void TFm_print_list::printChosen()
{
    // The shipment code is read once for all the jobs; it is empty if the shipment row no longer
    // exists.
    const QString billCode = Database::shared()
                                 ->scalar(QStringLiteral("select BillCode from Work_ConsignBill where ConsignBillID = :id"),
                                          {{"id", m_consignBillId}})
                                 .toString();
    for (int i = 0; i < m_offices->count(); ++i) {
        QListWidgetItem *item = m_offices->item(i);
        if (!item->isSelected())
            continue;
        // The data set is closed before its SQL and parameters change, and reopened with only this
        // office's waybills.
        m_waybills->close();
        m_waybills->setSql(QStringLiteral("select * from Work_SubmitBill where ConsignBillID = :id and office = :office"));
        m_waybills->setParam(QStringLiteral("id"), m_consignBillId);
        m_waybills->setParam(QStringLiteral("office"), item->text());
        m_waybills->open();
        m_printer->setHeaderCenterText(item->text() + QStringLiteral("货物清点单"));
        m_printer->setTextAboveGrid(QStringLiteral("发货单号:  ") + billCode);
        // Each selected office becomes a separate print job, in the order the offices appear in
        // the list, not the order in which they were clicked.
        m_printer->print();
    }
}
