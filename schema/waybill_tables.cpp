/*
 * Declares the waybill, shipment and lookup tables as TableDef values and seeds the rows a new
 * database needs. Helpers fix each column's type and display format, flags get an SQL default, and
 * owner columns look up Work_ChargeOwn. waybillTables returns the tables; insertWaybillRows fills
 * Work_ChargeOwn, Work_BalanceType, Work_DrawType and Work_InsureRate, so those must be created
 * first.
 */
#include "schema.h"

namespace {
using T = ColumnType;

// Display format shared by every day() column in this file.
const QString Day = QStringLiteral("yyyy-mm-dd");

// Labels are UTF-8 char literals decoded here; the label defaults to empty for columns shown
// without one, such as ChargeHas or GoodsValuedate.
ColumnDef money(const char *name, const char *label = "")
{
    return ColumnDef{name, T::Float}.labelled(QString::fromUtf8(label)).holdingMoney();
}

// Weights and volumes: shown to two decimals, stored as typed.
ColumnDef quantity(const char *name, const char *label)
{
    return ColumnDef{name, T::Float}.labelled(QString::fromUtf8(label)).formatted(QStringLiteral("0.00"));
}

// Prices per kilogram or cubic metre keep the decimals they are given (0.653 yuan/kg).
ColumnDef unitPrice(const char *name, const char *label)
{
    return ColumnDef{name, T::Float}.labelled(QString::fromUtf8(label));
}

ColumnDef day(const char *name, const char *label = "")
{
    return ColumnDef{name, T::DateTime}.labelled(QString::fromUtf8(label)).formatted(Day);
}

// Status flags start in the state a new record has, also for rows written by statements.
ColumnDef flag(const char *name, const char *label, const char *initial)
{
    // The column is Integer, not Bit, and initial is the SQL literal given as text. Waybills use
    // "1" for DeliveryOK, ReciveOK and SettleOK and "0" for the confirmation flags.
    return ColumnDef{name, T::Integer}.labelled(QString::fromUtf8(label)).defaulting(QString::fromLatin1(initial));
}

ColumnDef owner(const char *name, const char *label = "")
{
    // Holds an OwnID of Work_ChargeOwn, looked up and shown by OwnName; waybills carry three such
    // columns: OwnID, GoodsValueOwnID and PaymentOwnID.
    return ColumnDef{name, T::Integer}.labelled(QString::fromUtf8(label)).lookingUp("Work_ChargeOwn", "OwnID", "OwnName");
}

IndexDef byColumn(const QString &table, const QString &column)
{
    // For example byColumn("SubmitBill", "DrawType") gives the non-unique index
    // IX_SubmitBill_DrawType on (DrawType).
    return {QStringLiteral("IX_%1_%2").arg(table, column), {column}, false};
}

TableDef submitBill()
{
    // Name stem of the single-column indexes, without the Work_ prefix the table name carries.
    const QString t = QStringLiteral("SubmitBill");
    // SubmitBillID is the identity key, so the primary-key list stays empty. UQ_SubmitBillCode is
    // the only unique index, which keeps a BillCode lookup such as findScannedWaybill to at most
    // one row. CustomerID is indexed together with SubmitDate, and the unshipped index leads with
    // the two status flags dispatch filters on.
    return {"Work_SubmitBill",
            {{"SubmitBillID", T::Identity},
             ColumnDef{"BillCode", T::Text, 64}.labelled("托运单号").requiredAs("请输入单据号！"),
             day("SubmitDate", "托运日期"),
             ColumnDef{"CustomerID", T::Integer}.labelled("托运人").lookingUp("Info_Customer", "CustomerID", "CustomerName"),
             ColumnDef{"CustomerTel", T::Text, 64}.labelled("托运人电话"),
             ColumnDef{"DrawNameID", T::Integer}.labelled("收货人").lookingUp("Info_DrawMan", "DrawManID", "DrawManName"),
             ColumnDef{"DrawNameTel", T::Text, 64}.labelled("收货人电话"),
             ColumnDef{"DrawAddress", T::Text, 128}.labelled("收货地址"),
             ColumnDef{"DrawType", T::Integer}.labelled("提货方式").lookingUp("Work_DrawType", "DrawTypeID", "DrawType"),
             ColumnDef{"ChargeType", T::Integer}.labelled("计费方法").coded({{0, "重量"}, {1, "体积"}, {2, "面议"}}),
             ColumnDef{"GoodsName", T::Text, 64}.labelled("物品"),
             ColumnDef{"Amount", T::Integer}.labelled("数量(件数)"),
             quantity("Weight", "重量"),
             unitPrice("WeightPrice", "重量单价"),
             quantity("Volume", "体积"),
             unitPrice("VolumePrice", "体积单价"),
             money("ShipCharge", "运费"),
             money("InsureTotal", "投保价值"),
             money("InsureCharge", "保险费用"),
             money("TotalCharge", "合计费用"),
             ColumnDef{"OperatorMan", T::Text, 64}.labelled("开单人"),
             ColumnDef{"ReciveMan", T::Text, 64}.labelled("收货人"),
             ColumnDef{"CustomerMan", T::Text, 64}.labelled("托运人"),
             money("GoodsValue", "委托结货款额"),
             ColumnDef{"ShipNotice", T::LongText}.labelled("货运须知"),
             ColumnDef{"ContactDesc", T::LongText}.labelled("表单中的公司联系信息"),
             flag("DeliveryOK", "是否已发货", "1").coded({{0, "已发货"}, {1, "未发货"}}),
             ColumnDef{"ConsignBillID", T::Integer}.labelled("发货单ID"),
             // The client never writes it when it creates a waybill; dispatch lists only 1.
             flag("ReciveOK", "是否到货", "1"),
             day("ReciveDATE", "到货日期"),
             money("GoodsValueHave", "委托结货款额（实结）"),
             money("SettleValue", "已结费用"),
             flag("SettleOK", "是否已结清", "1").coded({{0, "结清"}, {1, "未结清"}}),
             day("SettleDate", "结清日期"),
             ColumnDef{"ReturnBillCode", T::Text, 64}.labelled("回单号"),
             ColumnDef{"BalanceType", T::Text, 64}.labelled("结算方式").lookingUp("Work_BalanceType", "BalanceTypeName", "BalanceTypeName"),
             owner("OwnID", "运费归属"),
             flag("AffirmOK", "", "0"),
             ColumnDef{"Remark", T::Text, 256}.labelled("备注"),
             money("DeliverCharge", "送货费"),
             ColumnDef{"SimpleCustomer", T::Text, 64}.labelled("托运人简称"),
             ColumnDef{"SimpleDrawMan", T::Text, 64}.labelled("收货人简称"),
             owner("GoodsValueOwnID", "委托结货款额归属"),
             flag("GoodsValueAffirmOK", "", "0"),
             day("GoodsValuedate"),
             flag("SubmitAffirmOK", "", "0"),
             flag("GoodsValueCompanyOK", "", "0"),
             day("GoodsValueCompanydate"),
             owner("PaymentOwnID"),
             ColumnDef{"SimpleAddress", T::Text, 128}.labelled("收货简要地址"),
             ColumnDef{"BackCodeorg", T::Text, 64}.labelled("回单反馈").lookingUp("Info_BackCode_org", "BackCodeOrg", "BackCodeOrg"),
             ColumnDef{"office", T::Text, 64}.labelled("目的地办事处").lookingUp("info_office", "office", "office"),
             ColumnDef{"Need_R_Code", T::Bit}.labelled("需要回单").defaulting("1"),
             // The workstation session that put the waybill on a shipment not saved yet.
             {"LoadSessionID", T::Integer}},
            {},
            {IndexDef{"UQ_SubmitBillCode", {"BillCode"}, true}.refusing("托运单号已存在，不能重复输入！").repairedByWriter(),
             byColumn(t, "SubmitDate"),
             // A consignor's waybills over a range of days: goods payments, statements.
             IndexDef{"IX_SubmitBill_CustomerID", {"CustomerID", "SubmitDate"}, false}, byColumn(t, "DrawNameID"),
             byColumn(t, "DrawType"),
             byColumn(t, "ConsignBillID"), byColumn(t, "OwnID"), byColumn(t, "GoodsValueOwnID"),
             byColumn(t, "PaymentOwnID"), byColumn(t, "ReturnBillCode"), byColumn(t, "office"),
             // The unshipped list of dispatch: its filter, then its order.
             IndexDef{"IX_SubmitBill_Unshipped", {"DeliveryOK", "ReciveOK", "DrawAddress"}, false}}};
}

TableDef consignBill()
{
    // Same stem convention as in submitBill.
    const QString t = QStringLiteral("ConsignBill");
    // The shipment a waybill is loaded on: each waybill's ConsignBillID holds this identity key,
    // and the statistics join the two tables on it. Its own BillCode is unique, and Transfer
    // starts at 0, the first of its two codes.
    return {"Work_ConsignBill",
            {{"ConsignBillID", T::Identity},
             ColumnDef{"BillCode", T::Text, 64}.labelled("单据号").requiredAs("请输入发货单据号！"),
             day("ConsignDate", "发货日期"),
             ColumnDef{"VehicleCode", T::Text, 64}.labelled("车辆牌号").lookingUp("Info_Vehicle", "VehicleCode", "VehicleCode"),
             ColumnDef{"DriverID", T::Integer}.labelled("司机").lookingUp("Info_Driver", "DriverID", "DriverName"),
             ColumnDef{"OperatorMan", T::Text, 64}.labelled("开单人"),
             ColumnDef{"ContactDesc", T::LongText}.labelled("表单中的公司联系信息"),
             money("ShipChargeTotal", "合计运费"),
             money("ShipChargeDriver", "全程运费"),
             money("ChargeDriverRec", "司机待结的运费"),
             money("ChargeToDriver", "预付司机金额"),
             money("ProfitCoarse", "毛利润"),
             day("PlanConsignDate", "预计到货日期"),
             flag("AffirmOK", "", "0"),
             flag("SettleOK", "", "1"),
             day("SettleDate"),
             money("ChargeHas"),
             quantity("TotalWeight", "总重量"),
             quantity("TotalVolume", "总体积"),
             ColumnDef{"Mid_C", T::Text, 64}.lookingUp("Info_Mid_Client", "Mid_C", "Mid_C"),
             ColumnDef{"Mid_BType", T::Text, 64},
             money("Mid_balance"),
             {"Mid_ID", T::Integer},
             {"Mid_OK", T::Bit},
             day("Mid_OKDate"),
             money("Mid_Paid"),
             flag("Transfer", "发货类型", "0").coded({{0, "自送"}, {1, "外包"}})},
            {},
            {IndexDef{"UQ_ConsignBillCode", {"BillCode"}, true}.refusing("发货单据号已存在，不能重复输入！").repairedByWriter(),
             byColumn(t, "ConsignDate"), byColumn(t, "DriverID"), byColumn(t, "VehicleCode"), byColumn(t, "Mid_C")}};
}
} // namespace

QList<TableDef> waybillTables()
{
    // Work_BalanceType has no identity column, so its name is listed as its primary key.
    // Work_ReceiptScan keys on SubmitBillID, and all its columns but AttachedBy are not null.
    // Work_DrawType declares its identity column second, so DrawTypeID comes after DrawType in its
    // create statement.
    return {
        submitBill(),
        consignBill(),
        // One row: the insurance rate. The key lets the row be written back.
        {"Work_InsureRate",
         {{"InsureRateID", T::Identity}, ColumnDef{"Rate", T::Float}.labelled("保险率").requiredAs()},
         {},
         {}},
        {"Work_DrawType",
         {ColumnDef{"DrawType", T::Text, 64}.labelled("提货方式").requiredAs(), {"DrawTypeID", T::Identity}},
         {},
         {IndexDef{"UQ_DrawType", {"DrawType"}, true}.refusing("您已输入此提货方式！")}},
        {"Work_ChargeOwn",
         {{"OwnID", T::Identity}, ColumnDef{"OwnName", T::Text, 64}.labelled("运费归属").requiredAs()},
         {},
         {IndexDef{"UQ_ChargeOwnName", {"OwnName"}, true}.refusing("您已输入此款项归属！")}},
        {"Work_BalanceType",
         {ColumnDef{"BalanceTypeName", T::Text, 64}.labelled("结算方式").requiredAs()},
         {"BalanceTypeName"},
         {}},
        {"Info_BackCode_org",
         {{"ID", T::Identity}, ColumnDef{"BackCodeOrg", T::Text, 64}.labelled("回单反馈机构").requiredAs()},
         {},
         {IndexDef{"UQ_BackCodeOrg", {"BackCodeOrg"}, true}.refusing("您已输入此机构！")}},
        // The scan of a waybill's signed return receipt, one per waybill (receipt_scans.h).
        {"Work_ReceiptScan",
         {{"SubmitBillID", T::Integer, 0, true}, {"FileName", T::Text, 255, true}, {"Kind", T::Text, 64, true},
          {"FileSize", T::Integer, 0, true}, {"Content", T::Binary, 0, true}, {"AttachedBy", T::Text, 64},
          {"AttachedAt", T::DateTime, 0, true}},
         {"SubmitBillID"},
         {}},
    };
}

// Meant for a new, empty database: on a second run the unique indexes on OwnName and DrawType and
// the primary key on BalanceTypeName reject the repeated names.
void insertWaybillRows(Database &db)
{
    // The head office comes first: other commands write OwnID 1 for it.
    for (const QString &name : {QStringLiteral("总公司"), QStringLiteral("司机")})
        db.execute("insert into Work_ChargeOwn (OwnName) values (:n)", {{"n", name}});
    // The third name is the literal the statistics queries compare BalanceType with as cash on
    // delivery, so the two must stay equal.
    for (const QString &name : {QStringLiteral("已付"), QStringLiteral("未付"), QStringLiteral("货到付款")})
        db.execute("insert into Work_BalanceType (BalanceTypeName) values (:n)", {{"n", name}});
    // A waybill needs its 送货方式; these two let the first one be saved.
    for (const QString &name : {QStringLiteral("送货上门"), QStringLiteral("自提")})
        db.execute("insert into Work_DrawType (DrawType) values (:n)", {{"n", name}});
    // No insurance is charged until the office sets its rate.
    db.execute("insert into Work_InsureRate (Rate) values (0)");
}
