/*
 * Holds the rules of the waybill record: creation defaults, ordered checks before a store, and
 * display conversions of key and coded columns. install attaches the defaults to the set's
 * afterInsert hook and the checks to rowRefusal. It adds BillNumbering's retry for a duplicate
 * code and then the display conversions. The checks share isEmpty, which treats a null value and a
 * blank string alike.
 */
#include "waybill_records.h"

#include "bill_numbering.h"
#include "dataset.h"
#include "master_data_module.h"
#include "money.h"
#include "waybill_data_module.h"

#include <functional>

namespace WaybillRecords {

namespace {
const QString Table = QStringLiteral("Work_SubmitBill");
const QString Code = QStringLiteral("BillCode");

// A string of spaces counts as empty; a numeric 0 is a value, not empty.
bool isEmpty(const DataSet &bills, const QString &column)
{
    const QVariant v = bills.value(column);
    return v.isNull() || (v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty());
}

// fails returns true when the row must be refused, and message is what the clerk sees.
struct Check
{
    std::function<bool(const DataSet &)> fails;
    QString message;
};

std::function<bool(const DataSet &)> missing(const char *column)
{
    // The column name is converted once and captured, so each check call reuses it.
    return [name = QString::fromLatin1(column)](const DataSet &bills) { return isEmpty(bills, name); };
}

// In the order the clerk is told of them.
const QList<Check> &checks()
{
    // Built on first use. Order matters: a row lacking both BillCode and GoodsName is told only
    // 请输入单据号！. The two GoodsValue checks pass when both columns are filled or both are empty, and
    // refuse either one alone.
    static const QList<Check> all = {
        {missing("BillCode"), QStringLiteral("请输入单据号！")},
        {missing("DrawType"), QStringLiteral("请输入送货方式！")},
        {missing("ChargeType"), QStringLiteral("请输入计费方法！")},
        {missing("GoodsName"), QStringLiteral("请输入物品！")},
        {missing("Amount"), QStringLiteral("请输入数量（件数）！")},
        {missing("TotalCharge"), QStringLiteral("合计费用不能为空！")},
        {missing("BalanceType"), QStringLiteral("请输入结算方式！")},
        // As it will be stored: an amount that rounds to nothing is no charge.
        {[](const DataSet &b) { return !(Money::round(b.value(QStringLiteral("TotalCharge")).toDouble()) > 0); },
         QStringLiteral("请正确输入合计费用！")},
        {[](const DataSet &b) { return !isEmpty(b, QStringLiteral("GoodsValueOwnID")) && isEmpty(b, QStringLiteral("GoodsValue")); },
         QStringLiteral("请输入代结货款额！")},
        {[](const DataSet &b) { return isEmpty(b, QStringLiteral("GoodsValueOwnID")) && !isEmpty(b, QStringLiteral("GoodsValue")); },
         QStringLiteral("请输入代结货款归属！")},
        {missing("CustomerID"), QStringLiteral("请输入托运人！")},
        {missing("DrawNameID"), QStringLiteral("请输入收货人！")},
    };
    return all;
}
} // namespace

void setCreationDefaults(DataSet &bills)
{
    // The number is drawn when the row is created; if another workstation stores the same code
    // first, the retry set up in install draws a fresh one.
    bills.setValue(Code, BillNumbering::getNewBillNo(*bills.database(), Table, Code));
    // 1 marks the waybill as open: not on a shipment (DeliveryOK), not arrived (ReciveOK), not
    // settled.
    for (const char *open : {"SettleOK", "DeliveryOK", "ReciveOK"})
        bills.setValue(QString::fromLatin1(open), 1);
    for (const char *notYet : {"SubmitAffirmOK", "AffirmOK", "GoodsValueCompanyOK", "GoodsValueAffirmOK"})
        bills.setValue(QString::fromLatin1(notYet), 0);
}

std::optional<QString> refusal(const DataSet &bills)
{
    // Stops at the first failing check, so later checks may assume the earlier columns are filled.
    for (const Check &check : checks())
        if (check.fails(bills))
            return check.message;
    return std::nullopt;
}

void installDisplay(DataSet &bills, TDMYwcl &module)
{
    bills.showThrough(QStringLiteral("CustomerID"), DMZldj().ADOQrCustomer(), QStringLiteral("CustomerID"),
                      QStringLiteral("CustomerName"));
    bills.showThrough(QStringLiteral("DrawNameID"), DMZldj().ADOQrDrawMan(), QStringLiteral("DrawManID"),
                      QStringLiteral("DrawManName"));
    for (const char *owner : {"OwnID", "GoodsValueOwnID"})
        bills.showThrough(QString::fromLatin1(owner), module.ADOQrChargeOwn(), QStringLiteral("OwnID"),
                          QStringLiteral("OwnName"));
    bills.showThrough(QStringLiteral("DrawType"), module.ADOQrDrawType(), QStringLiteral("DrawTypeID"),
                      QStringLiteral("DrawType"));
    Field *needsReceipt = bills.addField(QStringLiteral("Need_R_Code"), FieldType::Unknown);
    // Any nonzero value shows 是 and 0 shows 否.
    needsReceipt->onGetText = [](const Field &, const QVariant &v) {
        return v.isNull() ? QString() : v.toBool() ? QStringLiteral("是") : QStringLiteral("否");
    };
    needsReceipt->onSetText = [](const Field &, const QString &text) {
        // Other text, including an empty box, stores null.
        return text == u"是" ? QVariant(1) : text == u"否" ? QVariant(0) : QVariant();
    };
}

void install(DataSet &bills, TDMYwcl &module)
{
    bills.afterInsert = setCreationDefaults;
    bills.rowRefusal = refusal;
    // The retry is keyed to the unique constraint on the waybill code.
    BillNumbering::retryOnCodeCollision(bills, QStringLiteral("UQ_SubmitBillCode"), Table, Code);
    installDisplay(bills, module);
}

} // namespace WaybillRecords
