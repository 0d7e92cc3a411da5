#include "schema.h"

namespace {
using T = ColumnType;

ColumnDef text(const char *name, int size, const char *label = "")
{
    return ColumnDef{name, T::Text, size}.labelled(QString::fromUtf8(label));
}

ColumnDef money(const char *name, const char *label = "")
{
    return ColumnDef{name, T::Float}.labelled(QString::fromUtf8(label)).holdingMoney();
}

ColumnDef day(const char *name, const char *label = "")
{
    return ColumnDef{name, T::DateTime}.labelled(QString::fromUtf8(label)).formatted(QStringLiteral("yyyy-mm-dd"));
}

ColumnDef owner(const char *name, const char *label = "")
{
    return ColumnDef{name, T::Integer}.labelled(QString::fromUtf8(label)).lookingUp("Work_ChargeOwn", "OwnID", "OwnName");
}

// Entries are typed first and become final when confirmed.
ColumnDef unconfirmed(const char *name) { return ColumnDef{name, T::Integer}.defaulting("0"); }

// Every account and the ledger are read by party and by date range.
IndexDef byColumn(const QString &table, const QString &column)
{
    return {QStringLiteral("IX_%1_%2").arg(table, column), {column}, false};
}

TableDef consignorEntries()
{
    const QString t = QStringLiteral("ChargeCustomer");
    return {"Finace_ChargeCustomer",
            {{"ChargeID", T::Identity},
             ColumnDef{"CustomerID", T::Integer}.labelled("客户名称").lookingUp("Info_Customer", "CustomerID", "CustomerName"),
             text("CustomerNo", 64, "客户编号"),
             text("CustomerName", 64, "客户名称"),
             text("ChargeMan", 64, "交款人"),
             text("Operator", 64, "收款人"),
             text("Remark", 256, "说明"),
             unconfirmed("AffirmOK"),
             money("ChargeDue", "应付金额"),
             money("ChargHas", "已付金额"),
             day("ChargeDate", "发生日期")},
            {},
            // The statistics read a consignor's entries by number over a range of days.
            {byColumn(t, "CustomerID"), byColumn(t, "ChargeDate"),
             IndexDef{"IX_ChargeCustomer_CustomerNo", {"CustomerNo", "ChargeDate"}, false}}};
}

TableDef driverEntries()
{
    const QString t = QStringLiteral("ChargeDriver");
    return {"Finace_ChargeDriver",
            {{"ChargeID", T::Identity},
             ColumnDef{"DriverID", T::Integer}.labelled("司机姓名").lookingUp("Info_Driver", "DriverID", "DriverName"),
             text("DriverNo", 64, "司机编号"),
             text("DriverName", 64, "司机姓名"),
             ColumnDef{"ConsignBillID", T::Integer}.labelled("发货单号"),
             text("ConsignBillCode", 64, "发货单号"),
             text("SubmitBillCode", 64, "托运单号"),
             day("FinanceDate", "资金发生日期"),
             money("ShipChargeDriver", "应付司机的全程运费"),
             money("ChargeToDriver", "支付运费"),
             owner("FromChargeOwnID", "资金来源"),
             ColumnDef{"SettleOK", T::Integer}.labelled("是否已结清").coded({{0, "结清"}, {1, "未结清"}}).defaulting("1"),
             day("SettleDate", "结清日期"),
             text("Operator", 64, "经办人"),
             text("Remark", 256, "说明"),
             unconfirmed("AffirmOK")},
            {},
            {byColumn(t, "DriverID"), byColumn(t, "ConsignBillID"), byColumn(t, "FinanceDate")}};
}

TableDef ledger()
{
    const QString t = QStringLiteral("ChargeOwnItems");
    return {"Finace_ChargeOwnItems",
            {{"ItemsID", T::Identity},
             owner("OwnID"),
             text("OwnName", 64, "公司各机构名称"),
             day("FinanceDate", "资金发生日期"),
             money("FinanceIn", "收入"),
             money("FinanceOut", "支出"),
             text("ConsignBillCode", 64, "发货单号"),
             text("SubmitBillCode", 64, "托运单号"),
             text("Operator", 64, "经办人"),
             text("Remark", 256, "说明"),
             {"AffirmOK", T::Integer},
             text("IO", 64),
             text("IOType", 64, "收支类型")},
            {},
            // The ledger query reads an owner's rows in date order, ties by key.
            {byColumn(t, "OwnID"), IndexDef{"IX_ChargeOwnItems_FinanceDate", {"FinanceDate", "ItemsID"}, false},
             IndexDef{"IX_ChargeOwnItems_IOType", {"IO", "IOType"}, false}}};
}

// Owners, date and amount are checked in this order before a transfer is stored; without
// its date a booked transfer would fall out of every ledger range.
TableDef transfers()
{
    return {"Finace_ChargeOwnFlow",
            {{"FlowID", T::Identity},
             owner("FromOwnID", "资金流出的机构").requiredAs("请选择资金流出的机构！"),
             owner("ToOwnID", "资金流入的机构").requiredAs("请选择资金流入的机构！"),
             day("FinanceDate", "资金发生日期").requiredOnEntry("请输入资金发生日期！"),
             money("ChargeFlow", "资金发生额").requiredAs("请输入资金发生额！"),
             text("Remark", 256, "说明"),
             text("Operator", 64, "经办人"),
             unconfirmed("AffirmOK")},
            {},
            {byColumn("ChargeOwnFlow", "FinanceDate")}};
}

// A key of its own, so that each entry is updated, deleted and booked once.
TableDef dailyEntries()
{
    const QString t = QStringLiteral("dayIO");
    return {"finace_dayIO",
            {{"DayIOID", T::Identity},
             owner("OwnID", "公司机构ID"),
             text("OwnName", 64, "公司机构"),
             text("IO", 64, "收支类型"),
             text("IOType", 64, "收支分类"),
             day("FinanceDate", "发生日期").requiredOnEntry(),
             money("Finance", "金额"),
             text("Remark", 256, "说明"),
             text("Operator", 64, "经办人").requiredOnEntry(),
             ColumnDef{"AffirmOK", T::Bit}.labelled("是否确认").defaulting("0")},
            {},
            {byColumn(t, "OwnID"), byColumn(t, "FinanceDate")}};
}

TableDef carrierEntries()
{
    const QString t = QStringLiteral("MidClientAccount");
    return {"Finace_Mid_Client",
            {{"MidPayID", T::Identity},
             {"Mid_ID", T::Integer},
             text("Mid_NameCode", 64, "单位编号"),
             text("Mid_C", 128, "外包单位名称"),
             money("WillPay", "应付款"),
             money("Paid", "已付款"),
             day("Ndate", "发生日期"),
             text("PayMan", 64, "付款人"),
             unconfirmed("AOK"),
             text("Remark", 256, "说明"),
             text("BillCode", 64, "发货单号")},
            {},
            {byColumn(t, "Mid_ID"), byColumn(t, "Ndate"), byColumn(t, "BillCode")}};
}

// The categories a new database comes with, rows 1 to 15, which cannot be deleted. They
// include every category the program books by itself.
const QList<QPair<const char *, const char *>> InitialCategories = {
    {"收", "运费"},       {"收", "代收货款"},   {"收", "内部转帐"},   {"收", "保险赔偿费"}, {"收", "其他收入"},
    {"支", "司机运费"},   {"支", "外包运费"},   {"支", "代收货款"},   {"支", "内部转帐"},   {"支", "车辆投保费"},
    {"支", "车辆年审费"}, {"支", "车辆事故费"}, {"支", "车辆维修费"}, {"支", "油费"},       {"支", "其他支出"},
};

} // namespace

QList<TableDef> financeTables()
{
    return {
        consignorEntries(),
        driverEntries(),
        ledger(),
        transfers(),
        dailyEntries(),
        {"Finace_IOType",
         {{"ID", T::Identity}, text("IO", 64, "收支类型").requiredAs(), text("IOType", 64, "收支分类").requiredAs()},
         {},
         {IndexDef{"UQ_IOType", {"IO", "IOType"}, true}.refusing("您已输入此分类！")}},
        carrierEntries(),
    };
}

void insertFinanceRows(Database &db)
{
    // Inserted in order into the new table, they take the keys 1 to 15 and the key series
    // goes on from 16.
    for (const auto &[io, type] : InitialCategories)
        db.execute("insert into Finace_IOType (IO, IOType) values (:io, :type)",
                   {{"io", QString::fromUtf8(io)}, {"type", QString::fromUtf8(type)}});
}
