#include "arrival_window.h"

#include "communion.h"
#include "data_grid.h"
#include "dataset.h"
#include "delivery_settlement.h"
#include "money.h"
#include "prompt_service.h"
#include "session.h"
#include "sql_condition.h"

#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>

namespace {

const QString CashOnDelivery = QStringLiteral("货到付款");
const QColor ConfirmedColor(192, 220, 192);

QPushButton *button(const QString &text, const char *name)
{
    auto *b = new QPushButton(text);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

} // namespace

TFmDhqr::TFmDhqr()
    : m_shipments(new DataSet(Database::shared(), this)), m_waybills(new DataSet(Database::shared(), this)),
      m_shipmentGrid(new DataGrid(this)), m_waybillGrid(new DataGrid(this)), m_date(new QDateEdit),
      m_shipmentCode(new QLineEdit), m_waybillCode(new QLineEdit), m_settle(button(QStringLiteral("结算"), "BtnSettle")),
      m_confirm(button(QStringLiteral("确认结算"), "BtnAffirm"))
{
    setObjectName(QStringLiteral("FmDhqr"));
    setWindowTitle(QStringLiteral("货到付款运费结算"));
    m_shipments->setObjectName(QStringLiteral("ADOQRBill"));
    m_shipments->setSql(QStringLiteral(
        "select distinct A.ConsignBillID, A.DriverID, d.DriverName, A.BillCode, "
        "(select count(*) from Work_SubmitBill where coalesce(AffirmOK, 0) = 0 and ConsignBillID = A.ConsignBillID "
        "and BalanceType = '货到付款') as s, "
        "(select count(*) from Work_SubmitBill where ConsignBillID = A.ConsignBillID and BalanceType = '货到付款') as n "
        "from Work_SubmitBill mast join Work_ConsignBill A on mast.ConsignBillID = A.ConsignBillID "
        "left join Info_Driver d on d.DriverID = A.DriverID "
        "where mast.BalanceType = '货到付款' and A.AffirmOK = 1 order by A.BillCode desc"));
    m_shipments->setReadOnly(true);
    m_waybills->setObjectName(QStringLiteral("ADOQrSubmitBill"));
    m_waybills->setSql(QStringLiteral(
        "select sb.*, c.CustomerName, co.OwnName from Work_SubmitBill sb left join Info_Customer c on c.CustomerID = "
        "sb.CustomerID left join Work_ChargeOwn co on co.OwnID = sb.OwnID where sb.ConsignBillID = :ConsignBillID and "
        "sb.BalanceType = '货到付款' order by sb.BillCode"));
    m_waybills->setUpdateTable(QStringLiteral("Work_SubmitBill"), {QStringLiteral("SubmitBillID")});
    m_waybills->setMaster(m_shipments, {{QStringLiteral("ConsignBillID"), QStringLiteral("ConsignBillID")}});
    // Only "确认结算" stores a waybill, through the booking that goes with it.
    m_waybills->beforePost = [](DataSet &) {
        showInfo(QStringLiteral("请确认结算！"));
        DataSet::abort();
    };

    m_shipmentGrid->setObjectName(QStringLiteral("DBGridBill"));
    m_shipmentGrid->setDataSet(m_shipments);
    m_shipmentGrid->setColumns({GridColumn("BillCode", QStringLiteral("发货单据号")), GridColumn("DriverName", QStringLiteral("司机"))});
    m_shipmentGrid->setReadOnly(true);
    m_shipmentGrid->setCellColorHook([](const GridCell &cell, CellColors &colors) {
        const int open = cell.value(QStringLiteral("s")).toInt();
        if (open == 0)
            colors.text = Qt::red;
        else if (open < cell.value(QStringLiteral("n")).toInt())
            colors.text = Qt::blue;
    });

    m_waybillGrid->setObjectName(QStringLiteral("DBGridSubmit"));
    m_waybillGrid->setDataSet(m_waybills);
    QList<GridColumn> columns{GridColumn("BillCode", QStringLiteral("托运单据号")), GridColumn("CustomerName", QStringLiteral("托运人")),
                              GridColumn("GoodsName"), GridColumn("TotalCharge"), GridColumn("SettleValue", QStringLiteral("已结费用")),
                              GridColumn("BalanceType", QStringLiteral("结算方式")), GridColumn("OwnName", QStringLiteral("款项归属")),
                              GridColumn("SettleOK", QStringLiteral("是否已结清")), GridColumn("SettleDate", QStringLiteral("结清日期"))};
    m_waybillGrid->setColumns(columns);
    for (const char *readOnly : {"BillCode", "CustomerName", "GoodsName", "TotalCharge", "OwnName"})
        m_waybillGrid->setColumnReadOnly(m_waybillGrid->columnIndex(QString::fromLatin1(readOnly)), true);
    m_waybillGrid->setCellColorHook([](const GridCell &cell, CellColors &colors) {
        if (cell.value(QStringLiteral("AffirmOK")).toInt() != 0)
            colors.background = ConfirmedColor;
    });

    m_date->setObjectName(QStringLiteral("DateSettle"));
    m_date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_date->setCalendarPopup(true);
    m_shipmentCode->setObjectName(QStringLiteral("EditShipment"));
    m_waybillCode->setObjectName(QStringLiteral("EditWaybill"));
    auto *findShipment = button(QStringLiteral("查询"), "BtnFindShipment");
    auto *findWaybill = button(QStringLiteral("查询"), "BtnFindWaybill");
    connect(findShipment, &QPushButton::clicked, this, [this] { guarded([this] { filterShipments(); }); });
    connect(findWaybill, &QPushButton::clicked, this, [this] { guarded([this] { this->findWaybill(); }); });
    connect(m_settle, &QPushButton::clicked, this, [this] { guarded([this] { settle(); }); });
    connect(m_confirm, &QPushButton::clicked, this, [this] { guarded([this] { confirmSettlement(); }); });
    connect(m_waybills, &DataSet::currentChanged, this, [this] { guarded([this] { updateCommands(); }); });
    connect(m_waybills, &DataSet::stateChanged, this, [this] { guarded([this] { updateCommands(); }); });

    auto *left = new QWidget;
    auto *leftLayout = new QVBoxLayout(left);
    auto *shipmentFilter = new QHBoxLayout;
    shipmentFilter->addWidget(new QLabel(QStringLiteral("查询发货单号")));
    shipmentFilter->addWidget(m_shipmentCode, 1);
    shipmentFilter->addWidget(findShipment);
    leftLayout->addLayout(shipmentFilter);
    leftLayout->addWidget(m_shipmentGrid, 1);
    auto *legend = new QLabel(QStringLiteral("红色记录表示货到付款已全部确认，蓝色记录表示部分确认"));
    legend->setWordWrap(true);
    leftLayout->addWidget(legend);

    auto *right = new QWidget;
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->addWidget(new QLabel(QStringLiteral("到货情况（绿色记录表示已确认结算）")));
    rightLayout->addWidget(m_waybillGrid, 1);
    auto *panel = new QHBoxLayout;
    panel->addWidget(new QLabel(QStringLiteral("结算日期")));
    panel->addWidget(m_date);
    auto *note = new QLabel(QStringLiteral("注意：确认已结费用后不能再修改"));
    note->setStyleSheet(QStringLiteral("color: red"));
    panel->addWidget(note);
    panel->addStretch();
    panel->addWidget(new QLabel(QStringLiteral("托运单号")));
    panel->addWidget(m_waybillCode);
    panel->addWidget(findWaybill);
    panel->addWidget(m_settle);
    panel->addWidget(m_confirm);
    rightLayout->addLayout(panel);

    auto *splitter = new QSplitter;
    splitter->addWidget(left);
    splitter->addWidget(right);
    splitter->setStretchFactor(1, 3);
    clientLayout()->addWidget(splitter, 1);
    openOnActivation(m_shipments);
    openOnActivation(m_waybills);
    setInitialSize(QSize(1000, 600));
}

void TFmDhqr::activated()
{
    TFormBaseChild::activated();
    m_date->setDate(Database::shared()->serverNow().date());
    updateCommands();
}

void TFmDhqr::updateCommands()
{
    const bool open = m_waybills->isActive() && !m_waybills->isEmpty() && m_waybills->value("AffirmOK").toInt() != 1;
    m_settle->setEnabled(open);
    m_confirm->setEnabled(open);
    m_waybillGrid->setReadOnly(!open);
}

void TFmDhqr::settle()
{
    if (!m_waybills->isActive() || m_waybills->isEmpty())
        return;
    m_waybills->edit();
    m_waybills->setValue("ReciveDATE", m_date->date());
    const bool byHeadOffice = m_waybills->value("BalanceType").toString() == QStringLiteral("未付") &&
                              Database::shared()->scalar("select OwnName from Work_ChargeOwn where OwnID = :id",
                                                         {{"id", m_waybills->value("OwnID")}}) == QStringLiteral("总公司");
    if (byHeadOffice) {
        m_waybills->setValue("SettleOK", 1);
        m_waybills->setValue("SettleDate", QVariant());
        return;
    }
    m_waybills->setValue("SettleValue", m_waybills->value("TotalCharge"));
    m_waybills->setValue("SettleDate", m_date->date());
    m_waybills->setValue("SettleOK", 0);
}

void TFmDhqr::confirmSettlement()
{
    if (!m_waybills->isActive() || m_waybills->isEmpty())
        return;
    m_waybillGrid->finishEditing(true);
    const QVariant shipment = m_shipments->value("ConsignBillID");
    const QString code = m_waybills->value("BillCode").toString();
    if (!PromptService::instance().confirm(this, QStringLiteral("是否确认托运单：") + code + QStringLiteral(" 的已结费用？"))) {
        m_waybills->cancel();
        return;
    }
    const QVariant value = m_waybills->value("SettleValue");
    const ArrivalSettlement settlement{m_waybills->value("SubmitBillID").toInt(),
                                       value.isNull() ? QString() : Money::format(value.toDouble()),
                                       m_waybills->value("BalanceType").toString(),
                                       m_waybills->value("OwnID"),
                                       m_date->date(),
                                       session().CurrentOperatorName};
    QString message;
    try {
        if (!confirmArrival(*Database::shared(), settlement))
            message = QStringLiteral("托运单%1已由其他用户确认结算。").arg(code);
    } catch (const DbError &e) {
        message = e.kind() == DbError::Kind::InvalidValue ? e.message() : QStringLiteral("确认失败！");
        if (e.kind() == DbError::Kind::InvalidValue)
            return showInfo(message, this);
    }
    m_waybills->cancel();
    m_shipments->requery();
    m_shipments->locate(QStringLiteral("ConsignBillID"), shipment);
    m_waybills->locate(QStringLiteral("BillCode"), code);
    if (!message.isEmpty())
        showInfo(message, this);
}

void TFmDhqr::filterShipments()
{
    const QString text = m_shipmentCode->text().trimmed();
    m_shipments->setCondition(text.isEmpty() ? SqlCondition()
                                             : SqlCondition(QStringLiteral("BillCode"), SqlCondition::Op::Contains, text));
}

void TFmDhqr::findWaybill()
{
    const QList<SqlRecord> found = Database::shared()->rows(
        "select cb.ConsignBillID, cb.AffirmOK, sb.BalanceType from Work_SubmitBill sb left join Work_ConsignBill cb on "
        "sb.ConsignBillID = cb.ConsignBillID where sb.BillCode = :code",
        {{"code", m_waybillCode->text().trimmed()}});
    if (found.isEmpty())
        return showInfo(QStringLiteral("无此托运单！"), this);
    const SqlRecord &w = found.first();
    if (w.value("ConsignBillID").isNull() || w.value("AffirmOK").toInt() != 1)
        return showInfo(QStringLiteral("此托运单未发货！"), this);
    if (w.value("BalanceType").toString() != CashOnDelivery)
        return showInfo(QStringLiteral("此托运单结算方式不为货到付款！"), this);
    m_shipments->setCondition({});
    m_shipments->locate(QStringLiteral("ConsignBillID"), w.value("ConsignBillID"));
    m_waybills->locate(QStringLiteral("BillCode"), m_waybillCode->text().trimmed());
}

bool TFmDhqr::queryClose()
{
    if (!m_waybills->isEditing())
        return true;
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
    return false;
}
