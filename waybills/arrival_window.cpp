/*
 * Confirms the freight of cash-on-delivery waybills on top of TDeliveryWindow. It lists shipped
 * consignments that hold such waybills, with the count of unconfirmed ones (s) and of all such
 * waybills (n), and shows the cash-on-delivery waybills of the consignment selected. pick serves
 * the edit buttons of the settlement type and the charge owner. settle fills in the settlement
 * fields of the current waybill, and confirmSettlement checks them, asks the user and books them
 * through confirmArrival. findWaybill moves to a consignment by waybill code.
 */
#include "arrival_window.h"

#include "data_grid.h"
#include "dataset.h"
#include "delivery_settlement.h"
#include "money.h"
#include "prompt_service.h"
#include "session.h"
#include "lookup_pickers.h"
#include "waybill_data_module.h"

#include <QDateEdit>
#include <QLineEdit>

namespace {

// Must match the '货到付款' literal in the list queries, or findWaybill would turn away waybills that
// the list shows.
const QString CashOnDelivery = QStringLiteral("货到付款");

} // namespace

// A.AffirmOK = 1 keeps only consignments already shipped. In the subqueries a null AffirmOK counts
// as unconfirmed.
TFmDhqr::TFmDhqr()
    : TDeliveryWindow({QStringLiteral("FmDhqr"), QStringLiteral("货到付款运费结算"),
                       QStringLiteral(
                           "select distinct A.ConsignBillID, A.DriverID, d.DriverName, A.BillCode, "
                           "(select count(*) from Work_SubmitBill where coalesce(AffirmOK, 0) = 0 and ConsignBillID = "
                           "A.ConsignBillID and BalanceType = '货到付款') as s, "
                           "(select count(*) from Work_SubmitBill where ConsignBillID = A.ConsignBillID and BalanceType = "
                           "'货到付款') as n "
                           "from Work_SubmitBill mast join Work_ConsignBill A on mast.ConsignBillID = A.ConsignBillID "
                           "left join Info_Driver d on d.DriverID = A.DriverID "
                           "where mast.BalanceType = '货到付款' and A.AffirmOK = 1 order by A.BillCode desc"),
                       QStringLiteral("select sb.*, c.CustomerName from Work_SubmitBill sb left join Info_Customer c on "
                                      "c.CustomerID = sb.CustomerID where sb.ConsignBillID = :ConsignBillID and "
                                      "sb.BalanceType = '货到付款' order by sb.BillCode"),
                       QStringLiteral("AffirmOK"),
                       {GridColumn("BillCode", QStringLiteral("托运单据号")), GridColumn("CustomerName", QStringLiteral("托运人")),
                        GridColumn("GoodsName"), GridColumn("TotalCharge"), GridColumn("SettleValue", QStringLiteral("已结费用")),
                        GridColumn("BalanceType", QStringLiteral("结算方式")).withEditButton(),
                        GridColumn("OwnID", QStringLiteral("款项归属")).withEditButton(),
                        GridColumn("SettleOK", QStringLiteral("是否已结清")), GridColumn("SettleDate", QStringLiteral("结清日期"))},
                       {QStringLiteral("BillCode"), QStringLiteral("CustomerName"), QStringLiteral("GoodsName"),
                        QStringLiteral("TotalCharge"), QStringLiteral("OwnID")},
                       QStringLiteral("红色记录表示货到付款已全部确认，蓝色记录表示部分确认"), QStringLiteral("结算日期"),
                       QStringLiteral("注意：确认已结费用后不能再修改"), QStringLiteral("托运单号")})
{
}

void TFmDhqr::pick(const QString &field)
{
    // Only the owner and settlement-type buttons do anything; any other field is ignored.
    if (field == u"OwnID")
        return pickOwner(field);
    if (field != u"BalanceType")
        return;
    auto picker = CreatePicker<TFmJsfs>(this);
    if (picker->execPicker() && picker->chosenValue().isValid()) {
        waybills()->edit();
        waybills()->setValue("BalanceType", picker->chosenValue());
    }
    // Paid or unpaid freight is the head office's affair, whatever was picked.
    const QString type = waybills()->value("BalanceType").toString();
    if (type != QStringLiteral("未付") && type != QStringLiteral("已付"))
        return;
    // If no charge owner has the head office's name, OwnID keeps whatever it held.
    const QVariant headOffice = Database::shared()->scalar("select OwnID from Work_ChargeOwn where OwnName = :name",
                                                           {{"name", ChargeOwner::HeadOffice}});
    if (!headOffice.isValid())
        return;
    waybills()->edit();
    waybills()->setValue("OwnID", headOffice);
}

void TFmDhqr::settle()
{
    // ReciveDATE is set on every path below; the settlement fields depend on who collects the
    // money.
    if (!hasWaybill())
        return;
    waybills()->edit();
    waybills()->setValue("ReciveDATE", settleDate()->date());
    const bool byHeadOffice = waybills()->value("BalanceType").toString() == QStringLiteral("未付") &&
                              Database::shared()->scalar("select OwnName from Work_ChargeOwn where OwnID = :id",
                                                         {{"id", waybills()->value("OwnID")}}) == QStringLiteral("总公司");
    // Unpaid freight owned by the head office is marked settled with no settle date, and
    // SettleValue is left as it was.
    if (byHeadOffice) {
        waybills()->setValue("SettleOK", 1);
        waybills()->setValue("SettleDate", QVariant());
        return;
    }
    // In every other case the whole charge counts as settled on the picker's date, while SettleOK
    // stays 0.
    waybills()->setValue("SettleValue", waybills()->value("TotalCharge"));
    waybills()->setValue("SettleDate", settleDate()->date());
    waybills()->setValue("SettleOK", 0);
}

void TFmDhqr::confirmSettlement()
{
    if (!hasWaybill())
        return;
    // Ends any cell edit in progress first, so that the values read below include it.
    waybillGrid()->finishEditing(true);
    const QVariant shipment = shipments()->value("ConsignBillID");
    const QString code = waybills()->value("BillCode").toString();
    const QVariant value = waybills()->value("SettleValue");
    const QVariant settleOk = waybills()->value("SettleOK");
    // A null SettleValue becomes an empty text and a null SettleOK becomes nullopt, so refusalOf
    // can tell "not filled in" apart from zero.
    const ArrivalSettlement settlement{waybills()->value("SubmitBillID").toInt(),
                                       value.isNull() ? QString() : Money::format(value.toDouble()),
                                       waybills()->value("BalanceType").toString(),
                                       waybills()->value("OwnID"),
                                       settleDate()->date(),
                                       session().CurrentOperatorName,
                                       settleOk.isNull() ? std::nullopt : std::optional<int>(settleOk.toInt()),
                                       dateOf("SettleDate")};
    if (const QString refusal = refusalOf(settlement); !refusal.isEmpty())
        return showInfo(refusal, this);
    if (!PromptService::instance().confirm(this, QStringLiteral("是否确认托运单：") + code + QStringLiteral(" 的已结费用？"))) {
        // Declining discards the unsaved changes that settle or pick made to the waybill.
        waybills()->cancel();
        return;
    }
    QString message;
    try {
        // A false result means another workstation confirmed this waybill first. That is reported,
        // and the window still refreshes.
        if (!confirmArrival(*Database::shared(), settlement))
            message = QStringLiteral("托运单%1已由其他用户确认结算。").arg(code);
    } catch (const DbError &e) {
        // An InvalidValue error shows its own text and leaves the window as it is. Any other
        // database error becomes a generic failure message, which showConfirmed shows after
        // refreshing.
        message = e.kind() == DbError::Kind::InvalidValue ? e.message() : QStringLiteral("确认失败！");
        if (e.kind() == DbError::Kind::InvalidValue)
            return showInfo(message, this);
    }
    showConfirmed(shipment, code, message);
}

void TFmDhqr::findWaybill()
{
    // The left join keeps waybills that have no consignment. Their null ConsignBillID is then
    // reported as not shipped, and only the first match is used.
    const QList<SqlRecord> found = Database::shared()->rows(
        "select cb.ConsignBillID, cb.AffirmOK, sb.BalanceType from Work_SubmitBill sb left join Work_ConsignBill cb on "
        "sb.ConsignBillID = cb.ConsignBillID where sb.BillCode = :code",
        {{"code", searchedWaybillCode()}});
    if (found.isEmpty())
        return showInfo(QStringLiteral("无此托运单！"), this);
    const SqlRecord &w = found.first();
    if (w.value("ConsignBillID").isNull() || w.value("AffirmOK").toInt() != 1)
        return showInfo(QStringLiteral("此托运单未发货！"), this);
    if (w.value("BalanceType").toString() != CashOnDelivery)
        return showInfo(QStringLiteral("此托运单结算方式不为货到付款！"), this);
    goToWaybill(w.value("ConsignBillID"));
}

