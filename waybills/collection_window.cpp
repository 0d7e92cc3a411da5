/*
 * Runs the goods-payment collection window on top of TDeliveryWindow. The constructor gives it the
 * shipment query, the waybill query, the confirmation flag field, grid columns and texts. settle
 * fills the current waybill's date and collected amount into its edit buffer; confirmSettlement
 * checks the entry with refusalOf, asks the clerk, and books it through confirmGoodsPayment.
 * findWaybill jumps to a waybill's shipment by its code.
 */
#include "collection_window.h"

#include "data_grid.h"
#include "dataset.h"
#include "delivery_settlement.h"
#include "money.h"
#include "prompt_service.h"
#include "session.h"

#include <QDateEdit>
#include <QLineEdit>

namespace {

} // namespace

// In the shipment query, s counts the waybills with a goods payment that are not yet confirmed and
// n counts all waybills with a goods payment. With three such waybills all confirmed, s is 0 and n
// is 3.
TFmWtjh::TFmWtjh()
    : TDeliveryWindow({QStringLiteral("FmWtjh"), QStringLiteral("代结货款"),
                       QStringLiteral(
                           "select distinct A.ConsignBillID, A.AffirmOK, A.DriverID, d.DriverName, A.BillCode, "
                           "(select count(*) from Work_SubmitBill where coalesce(GoodsValueAffirmOK, 0) = 0 and "
                           "ConsignBillID = A.ConsignBillID and GoodsValue is not null) as s, "
                           "(select count(*) from Work_SubmitBill where ConsignBillID = A.ConsignBillID and GoodsValue is "
                           "not null) as n "
                           "from Work_SubmitBill mast join Work_ConsignBill A on mast.ConsignBillID = A.ConsignBillID "
                           "left join Info_Driver d on d.DriverID = A.DriverID "
                           "where mast.GoodsValue is not null order by A.ConsignBillID desc"),
                       QStringLiteral("select * from Work_SubmitBill where GoodsValue is not null and ConsignBillID = "
                                      ":ConsignBillID order by BillCode"),
                       QStringLiteral("GoodsValueAffirmOK"),
                       {GridColumn("BillCode", QStringLiteral("托运单据号")), GridColumn("SimpleCustomer"),
                        GridColumn("GoodsName"), GridColumn("GoodsValue", QStringLiteral("代结货款")),
                        GridColumn("GoodsValueHave", QStringLiteral("代结货款(实结)")),
                        GridColumn("GoodsValueOwnID", QStringLiteral("代结货款归属")).withEditButton(),
                        GridColumn("GoodsValuedate", QStringLiteral("代结日期"))},
                       {QStringLiteral("BillCode"), QStringLiteral("SimpleCustomer"), QStringLiteral("GoodsName"),
                        QStringLiteral("GoodsValue"), QStringLiteral("GoodsValueOwnID")},
                       QStringLiteral("红色记录表示代结货款已全部确认，蓝色记录表示部分确认"), QStringLiteral("结货日期"),
                       QStringLiteral("注意：确认代结货后不能再修改"), QStringLiteral("托运单"),
                       QStringLiteral("GoodsValuedate")})
{
}

void TFmWtjh::pick(const QString &field)
{
    // Only GoodsValueOwnID is given an edit button among the columns, so any other field name is
    // ignored.
    if (field == u"GoodsValueOwnID")
        pickOwner(field);
}

void TFmWtjh::settle()
{
    if (!hasWaybill())
        return;
    // Both actions check the shipment's AffirmOK first, so waybills of a shipment not yet
    // confirmed can be neither filled in nor booked.
    if (shipments()->value("AffirmOK").toInt() != 1)
        return showInfo(QStringLiteral("该发货单还未确认发货！"), this);
    waybills()->edit();
    waybills()->setValue("GoodsValuedate", settleDate()->date());
    // The collected amount starts at the registered GoodsValue; the clerk can change it in the
    // grid before confirming.
    waybills()->setValue("GoodsValueHave", waybills()->value("GoodsValue"));
}

void TFmWtjh::confirmSettlement()
{
    if (!hasWaybill())
        return;
    if (shipments()->value("AffirmOK").toInt() != 1)
        return showInfo(QStringLiteral("该发货单还未确认发货！"), this);
    // The grid's open edit is ended first, so the values read below include what the clerk typed
    // last.
    waybillGrid()->finishEditing(true);
    const QVariant shipment = shipments()->value("ConsignBillID");
    const QString code = waybills()->value("BillCode").toString();
    const QVariant value = waybills()->value("GoodsValueHave");
    const GoodsPaymentCollection collection{waybills()->value("SubmitBillID").toInt(),
                                            value.isNull() ? QString() : Money::format(value.toDouble()),
                                            waybills()->value("GoodsValueOwnID"), dateOf("GoodsValuedate"),
                                            session().CurrentOperatorName};
    // Refusals are shown before the question, so the clerk is never asked to confirm an entry that
    // cannot be booked.
    if (const QString refusal = refusalOf(collection); !refusal.isEmpty())
        return showInfo(refusal, this);
    if (!PromptService::instance().confirm(this, QStringLiteral("是否确认托运单：") + code + QStringLiteral(" 的代结货款？"))) {
        // Declining discards the waybill's unsaved edits.
        waybills()->cancel();
        return;
    }
    QString message;
    try {
        // A false result means the waybill's GoodsValueAffirmOK was already set when the command
        // read it, so another user is reported as having confirmed it.
        if (!confirmGoodsPayment(*Database::shared(), collection))
            message = QStringLiteral("托运单%1的代结货款已由其他用户确认。").arg(code);
    } catch (const DbError &e) {
        // Refusals of kind InvalidValue are shown as they are and showConfirmed is skipped; any
        // other database error becomes the general failure message.
        if (e.kind() == DbError::Kind::InvalidValue)
            return showInfo(e.message(), this);
        message = QStringLiteral("确认失败！");
    }
    showConfirmed(shipment, code, message);
}

void TFmWtjh::findWaybill()
{
    // The left join still finds a waybill that has no shipment, so "未发货" can be told apart from an
    // unknown code.
    const QList<SqlRecord> found = Database::shared()->rows(
        "select cb.ConsignBillID, sb.GoodsValue from Work_SubmitBill sb left join Work_ConsignBill cb on "
        "sb.ConsignBillID = cb.ConsignBillID where sb.BillCode = :code",
        {{"code", searchedWaybillCode()}});
    if (found.isEmpty())
        return showInfo(QStringLiteral("无此托运单！"), this);
    const SqlRecord &w = found.first();
    if (w.value("ConsignBillID").isNull())
        return showInfo(QStringLiteral("此托运单未发货！"), this);
    if (w.value("GoodsValue").isNull())
        return showInfo(QStringLiteral("此托运单无代结货款！"), this);
    goToWaybill(w.value("ConsignBillID"));
}

