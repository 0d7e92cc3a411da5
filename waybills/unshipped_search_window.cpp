/*
 * Dialog for choosing a waybill not yet shipped (DeliveryOK 1), filtered by delivery address. The
 * constructor opens the dataset on all such waybills, shows customer and DrawManName through
 * master-data lookups, and lays out two address filters, a read-only grid and OK/Cancel buttons.
 * runQuery narrows the dataset by whichever filter is selected. chosenBillCode reads the current
 * row after the dialog is accepted by button or by double click.
 */
#include "unshipped_search_window.h"

#include "communion.h"
#include "data_grid.h"
#include "dataset.h"
#include "master_data_module.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

// The dataset is parented to the dialog; the grid and other widgets are owned by it once they are
// placed in its layouts.
TFmCxwfh::TFmCxwfh(QWidget *parent)
    : QDialog(parent), m_waybills(new DataSet(Database::shared(), this)), m_grid(new DataGrid),
      m_bySimple(new QRadioButton(QStringLiteral("按简要地址"))), m_byAddress(new QRadioButton(QStringLiteral("按具体地址"))),
      m_simpleBox(new QLineEdit), m_addressBox(new QLineEdit)
{
    setObjectName(QStringLiteral("FmCxwfh"));
    setWindowTitle(QStringLiteral("按收货地址查询未发货"));
    m_waybills->setObjectName(QStringLiteral("ADOQuery1"));
    m_waybills->setSql(QStringLiteral("select * from Work_SubmitBill where DeliveryOK = 1"));
    m_waybills->showThrough(QStringLiteral("CustomerID"), DMZldj().ADOQrCustomer(), QStringLiteral("CustomerID"),
                            QStringLiteral("CustomerName"));
    m_waybills->showThrough(QStringLiteral("DrawNameID"), DMZldj().ADOQrDrawMan(), QStringLiteral("DrawManID"),
                            QStringLiteral("DrawManName"));
    // Opened at once, so the grid lists every unshipped waybill until a filter is applied.
    m_waybills->open();

    m_bySimple->setChecked(true);
    m_simpleBox->setObjectName(QStringLiteral("EditSimpleAddress"));
    m_addressBox->setObjectName(QStringLiteral("EditAddress"));
    auto *query = new QPushButton(QStringLiteral("查询"));
    query->setObjectName(QStringLiteral("BtnQuery"));
    connect(query, &QPushButton::clicked, this, &TFmCxwfh::runQuery);
    auto *filters = new QGridLayout;
    filters->addWidget(m_bySimple, 0, 0);
    filters->addWidget(m_simpleBox, 0, 1);
    filters->addWidget(m_byAddress, 1, 0);
    filters->addWidget(m_addressBox, 1, 1);
    filters->addWidget(query, 0, 2, 2, 1);

    m_grid->setObjectName(QStringLiteral("DBGrid1"));
    m_grid->setReadOnly(true);
    m_grid->setDataSet(m_waybills);
    // Footers total pieces, weight and volume over the rows shown, weight and volume to two
    // decimals.
    m_grid->setColumns({GridColumn("BillCode", QStringLiteral("托运单号")).withFooter(GridFooter::label(QStringLiteral("合计："))),
                        GridColumn("GoodsName"),
                        GridColumn("Amount", QStringLiteral("数量(件数)")).withFooter(GridFooter::sum()),
                        GridColumn("Weight").withFooter(GridFooter::sum(QStringLiteral("0.00"))),
                        GridColumn("Volume").withFooter(GridFooter::sum(QStringLiteral("0.00"))),
                        GridColumn("DrawAddress", QStringLiteral("收货地址")),
                        GridColumn("SimpleAddress", QStringLiteral("收货简要地址")), GridColumn("CustomerID"),
                        GridColumn("DrawNameID")});
    // A double click accepts just as OK does, leaving the clicked row current for chosenBillCode.
    connect(m_grid, &DataGrid::doubleClicked, this, &QDialog::accept);

    auto *ok = new QPushButton(QStringLiteral("确定"));
    ok->setObjectName(QStringLiteral("BtnOk"));
    auto *cancel = new QPushButton(QStringLiteral("取消"));
    cancel->setObjectName(QStringLiteral("BtnCancel"));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addWidget(m_grid, 1);
    layout->addLayout(buttons);
    StyleWindow(this);
    resize(518, 487);
}

void TFmCxwfh::runQuery()
{
    const bool simple = m_bySimple->isChecked();
    // Only the text box of the selected radio button is read.
    const QString text = (simple ? m_simpleBox : m_addressBox)->text().trimmed();
    // Blank text clears the condition, so every unshipped waybill shows again.
    if (text.isEmpty()) {
        m_waybills->setCondition({});
        return;
    }
    // Otherwise a Contains condition is set on the selected address column.
    m_waybills->setCondition(SqlCondition(simple ? QStringLiteral("SimpleAddress") : QStringLiteral("DrawAddress"),
                                          SqlCondition::Op::Contains, text));
}

QString TFmCxwfh::chosenBillCode() const
{
    // With no rows this returns an empty string, which the caller must check before using the
    // code.
    return m_waybills->isEmpty() ? QString() : m_waybills->value(QStringLiteral("BillCode")).toString();
}
