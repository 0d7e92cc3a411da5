/*
 * Lists the consignors that still have waybills whose collected goods payment the company has not
 * yet paid out, and shows those waybills beside them. The consignor list narrows through filter().
 * A double click on a waybill runs payOut(). payOut() checks that the waybill's payment has been
 * settled and confirmed, shows the TFmZfkh dialog with the consignor's current balance, and on
 * acceptance calls payGoodsPayment. Afterwards it requeries the consignors and moves back to the
 * same consignor and bill code, since a paid waybill drops out of both queries.
 */
#include "goods_payout_window.h"

#include "communion.h"
#include "data_grid.h"
#include "dataset.h"
#include "goods_payout.h"
#include "money.h"
#include "prompt_service.h"
#include "session.h"
#include "sql_condition.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>

namespace {

// The owner preselected as the paying source in TFmZfkh. It is the same name that
// Ledger::headOffice looks up in Work_ChargeOwn.
const QString HeadOffice = QStringLiteral("总公司");

// Builds a read-only box tinted MoneyGreen. The dialog uses it for the values the clerk may not
// change: the amount, the operator and the balance.
QLineEdit *readOnlyBox(const QString &text)
{
    auto *box = new QLineEdit(text);
    box->setReadOnly(true);
    box->setStyleSheet(QStringLiteral("background: %1").arg(MoneyGreen.name()));
    return box;
}

} // namespace

// The grid and the two filter boxes are created without a parent. Adding them to the splitter and
// form layout below gives them their owner.
TFmKhwtjkjs::TFmKhwtjkjs(QWidget *parent)
    : TFormMaintenance(parent), m_consignors(new DataSet(Database::shared(), this)),
      m_waybills(new DataSet(Database::shared(), this)), m_waybillGrid(new DataGrid), m_number(new QLineEdit),
      m_name(new QLineEdit)
{
    setObjectName(QStringLiteral("FmKhwtjkjs"));
    setWindowTitle(QStringLiteral("支付托运人货款"));
    setCommands({Command::First, Command::Prior, Command::Next, Command::Last, Command::Close});
    m_consignors->setObjectName(QStringLiteral("ADOQrCustomer"));
    // Uses "distinct" because the join yields one row per open waybill, and a consignor with three
    // open waybills would otherwise appear three times. coalesce makes a null GoodsValueCompanyOK
    // count as not yet paid out.
    m_consignors->setSql(QStringLiteral(
        "select distinct A.CustomerID, A.CustomerNo, A.CustomerName, A.SimpleCustomer from Info_Customer A "
        "join Work_SubmitBill B on A.CustomerID = B.CustomerID "
        "where B.GoodsValue is not null and coalesce(B.GoodsValueCompanyOK, 0) = 0 order by A.CustomerNo"));
    m_consignors->setReadOnly(true);
    m_waybills->setObjectName(QStringLiteral("ADOQrSubmitBill"));
    // Uses the same two conditions as the consignor query, so each listed consignor has at least
    // one listed waybill. The left join keeps waybills that have no owner; their GoodsValueOwnName
    // is null.
    m_waybills->setSql(QStringLiteral(
        "select sb.*, co.OwnName as GoodsValueOwnName from Work_SubmitBill sb left join Work_ChargeOwn co on "
        "co.OwnID = sb.GoodsValueOwnID where sb.CustomerID = :CustomerID and sb.GoodsValue is not null and "
        "coalesce(sb.GoodsValueCompanyOK, 0) = 0 order by sb.BillCode"));
    m_waybills->setReadOnly(true);
    // Links the waybills' :CustomerID parameter to the consignor's CustomerID column, so the
    // right-hand grid follows the consignor row.
    m_waybills->setMaster(m_consignors, {{QStringLiteral("CustomerID"), QStringLiteral("CustomerID")}});
    setMainDataSet(m_consignors);
    openOnActivation(m_waybills);

    auto *consignorGrid = new DataGrid;
    consignorGrid->setObjectName(QStringLiteral("DBGridCustomer"));
    consignorGrid->setDataSet(m_consignors);
    consignorGrid->setColumns({GridColumn("CustomerNo", QStringLiteral("托运人编号")),
                               GridColumn("CustomerName", QStringLiteral("托运人名称")),
                               GridColumn("SimpleCustomer", QStringLiteral("托运人简称"))});
    consignorGrid->setReadOnly(true);
    setGrid(consignorGrid);
    m_waybillGrid->setObjectName(QStringLiteral("DBGridSubmit"));
    m_waybillGrid->setDataSet(m_waybills);
    m_waybillGrid->setColumns({GridColumn("BillCode", QStringLiteral("单据号")), GridColumn("GoodsName", QStringLiteral("物品")),
                               GridColumn("GoodsValue", QStringLiteral("代结货款")),
                               GridColumn("GoodsValueHave", QStringLiteral("代结货款(实结)")),
                               GridColumn("GoodsValueOwnName", QStringLiteral("代结货款归属"))});
    m_waybillGrid->setReadOnly(true);
    // Paints in MoneyGreen the waybills whose payment is still unconfirmed (GoodsValueAffirmOK 0).
    // These are exactly the rows that payOut refuses with "还未确认代结货款结算！".
    m_waybillGrid->setCellColorHook([](const GridCell &cell, CellColors &colors) {
        if (cell.value(QStringLiteral("GoodsValueAffirmOK")).toInt() == 0)
            colors.background = MoneyGreen;
    });
    // Double-clicking any cell pays out the waybill on the current row.
    connect(m_waybillGrid, &DataGrid::doubleClicked, this, [this] { guarded([this] { payOut(); }); });

    m_number->setObjectName(QStringLiteral("EditCustomerNo"));
    m_name->setObjectName(QStringLiteral("EditCustomerName"));
    auto *find = new QPushButton(QStringLiteral("查询"));
    find->setObjectName(QStringLiteral("BtnFind"));
    find->setDefault(true);
    connect(find, &QPushButton::clicked, this, [this] { guarded([this] { filter(); }); });
    auto *left = new QWidget;
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    auto *filters = new QFormLayout;
    filters->addRow(QStringLiteral("托运人编号"), m_number);
    filters->addRow(QStringLiteral("托运人名称"), m_name);
    filters->addRow(QString(), find);
    leftLayout->addLayout(filters);
    leftLayout->addWidget(consignorGrid, 1);
    auto *splitter = new QSplitter;
    splitter->addWidget(left);
    splitter->addWidget(m_waybillGrid);
    // The waybill side gets the larger stretch. The starting split is 340 pixels for the
    // consignors and 660 for the waybills.
    splitter->setStretchFactor(1, 2);
    splitter->setSizes({340, 660});
    clientLayout()->addWidget(splitter, 1);
    setInitialSize(QSize(1000, 560));
}

// Each filter box that is non-empty after trimming adds a "contains" term, and the terms are
// combined with allOf. For example, number "C0" with a blank name gives one term on CustomerNo.
// Two blank boxes give an empty SqlCondition.
void TFmKhwtjkjs::filter()
{
    QList<SqlCondition> terms;
    if (const QString no = m_number->text().trimmed(); !no.isEmpty())
        terms << SqlCondition(QStringLiteral("CustomerNo"), SqlCondition::Op::Contains, no);
    if (const QString name = m_name->text().trimmed(); !name.isEmpty())
        terms << SqlCondition(QStringLiteral("CustomerName"), SqlCondition::Op::Contains, name);
    m_consignors->setCondition(terms.isEmpty() ? SqlCondition() : SqlCondition::allOf(terms));
}

// Does nothing when there is no waybill row. A null GoodsValueHave converts to 0, so it is
// reported as not yet settled.
void TFmKhwtjkjs::payOut()
{
    if (!m_waybills->isActive() || m_waybills->isEmpty())
        return;
    const double amount = Money::round(m_waybills->value("GoodsValueHave").toDouble());
    if (amount == 0)
        return showInfo(QStringLiteral("还没有实结代结货款！"), this);
    if (m_waybills->value("GoodsValueAffirmOK").toInt() == 0)
        return showInfo(QStringLiteral("还未确认代结货款结算！"), this);
    Database &db = *Database::shared();
    // Both values are read before the dialog and the requery, because they are what relocates the
    // rows afterwards.
    const QVariant consignor = m_consignors->value("CustomerID");
    const QString code = m_waybills->value("BillCode").toString();
    // The balance is only shown in the dialog. When the consignor's row is gone, the invalid
    // result converts to 0.
    const double balance =
        db.scalar("select NowBalance from Info_Customer where CustomerID = :id", {{"id", consignor}}).toDouble();
    // The payment date defaults to the database server's clock, not the workstation's.
    TFmZfkh dialog(amount, db.serverNow().date(), session().CurrentOperatorName, balance, this);
    if (dialog.exec() == QDialog::Accepted) {
        QString message;
        try {
            // A false result is reported as a payment already made by another user. An
            // InvalidValue DbError shows its own text, and any other kind shows "支付失败！".
            if (!payGoodsPayment(db, {m_waybills->value("SubmitBillID").toInt(), dialog.sourceBox()->currentText(),
                                      dialog.dateBox()->date(), session().CurrentOperatorName}))
                message = QStringLiteral("托运单%1的代结货款已由其他用户支付。").arg(code);
        } catch (const DbError &e) {
            message = e.kind() == DbError::Kind::InvalidValue ? e.message() : QStringLiteral("支付失败！");
        }
        if (!message.isEmpty())
            showInfo(message, this);
    }
    // Requeries even when the dialog was cancelled. When the consignor's last open waybill was
    // just paid, the consignor leaves the list.
    m_consignors->requery();
    m_consignors->locate(QStringLiteral("CustomerID"), consignor);
    m_waybills->locate(QStringLiteral("BillCode"), code);
}

// The source box lists every Work_ChargeOwn name except "司机", in OwnID order. It is editable, so a
// name outside the list can also be typed.
TFmZfkh::TFmZfkh(double amount, const QDate &date, const QString &operatorName, double balance, QWidget *parent)
    : QDialog(parent), m_date(new QDateEdit(date)), m_source(new QComboBox), m_confirm(new QPushButton(QStringLiteral("确认"))),
      m_cancel(new QPushButton(QStringLiteral("取消")))
{
    setObjectName(QStringLiteral("FmZfkh"));
    setWindowTitle(QStringLiteral("支付托运人货款"));
    m_date->setObjectName(QStringLiteral("DateFinance"));
    m_date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_date->setCalendarPopup(true);
    m_source->setObjectName(QStringLiteral("ComboOwner"));
    m_source->setEditable(true);
    for (const SqlRecord &owner : Database::shared()->rows("select OwnName from Work_ChargeOwn where OwnName <> '司机' "
                                                           "order by OwnID"))
        m_source->addItem(owner.value("OwnName").toString());
    m_source->setCurrentText(HeadOffice);
    auto *form = new QFormLayout(this);
    form->addRow(QStringLiteral("金额"), readOnlyBox(Money::format(amount)));
    form->addRow(QStringLiteral("日期"), m_date);
    form->addRow(QStringLiteral("支付来源"), m_source);
    form->addRow(QStringLiteral("经办人"), readOnlyBox(operatorName));
    form->addRow(QStringLiteral("当前余额"), readOnlyBox(Money::format(balance)));
    auto *buttons = new QDialogButtonBox;
    m_confirm->setObjectName(QStringLiteral("BtnOk"));
    m_cancel->setObjectName(QStringLiteral("BtnCancel"));
    m_confirm->setDefault(true);
    buttons->addButton(m_confirm, QDialogButtonBox::AcceptRole);
    buttons->addButton(m_cancel, QDialogButtonBox::RejectRole);
    form->addRow(buttons);
    // The buttons call accept and reject directly. exec() then returns Accepted only through "确认".
    connect(m_confirm, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Fixes the dialog to the layout's size hint, so it cannot be resized.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}
