/*
 * Declares the five vehicle record tables as TableDef values built from small column helpers. Each
 * table starts with an identity key and names its vehicle by a plate column. Each ends with a
 * confirmed flag and has two non-unique indexes, and none lists a primary key.
 */
#include "schema.h"

namespace {
using T = ColumnType;

// Records name their vehicle by its plate text, as the vehicle file shows it.
ColumnDef plate(const QString &name, const QString &label)
{
    // Every plate column is 64-character text, so plates compare alike across all five tables.
    return ColumnDef{name, T::Text, 64}.labelled(label).requiredAs(QStringLiteral("请先选择车辆牌号"));
}

ColumnDef text(const QString &name, int size, const QString &label) { return ColumnDef{name, T::Text, size}.labelled(label); }

ColumnDef longText(const QString &name, const QString &label) { return ColumnDef{name, T::LongText}.labelled(label); }

ColumnDef money(const QString &name, const QString &label)
{
    return ColumnDef{name, T::Float}.labelled(label).holdingMoney();
}

ColumnDef day(const QString &name, const QString &label)
{
    // Dates are DateTime columns shown as the day only, yyyy-MM-dd.
    return ColumnDef{name, T::DateTime}.labelled(label).formatted(QStringLiteral("yyyy-MM-dd"));
}

// The column name is fixed, so a table can hold only one lead-days column; the insurance and audit
// tables use it.
ColumnDef leadDays() { return ColumnDef{"WakeLead", T::Integer}.labelled(QStringLiteral("提醒提前期")); }

// Entered unconfirmed; confirming books the cost to the ledger and locks the record.
ColumnDef confirmed(const QString &name) { return {name, T::Bit, 0, true, "0"}; }

// Always non-unique and case-sensitive, since ignoreCase keeps its default.
IndexDef index(const QString &name, const QStringList &columns) { return {name, columns, false}; }

} // namespace

// Each table has its plate indexed (the reminders take the latest end date per plate) and
// the date its statistics range over.
QList<TableDef> vehicleTables()
{
    // The insurance and audit tables put EndDate after the plate in their plate index, while the
    // accident, maintenance and daily-cost tables index the plate alone. The audit table spells
    // its plate column Vehiclecode, and its index uses that same spelling.
    return {
        {"Veh_InsureRecord",
         {{"RecordID", T::Identity}, plate("VehicleCode", "车辆牌号"), text("InsureName", 64, "险种"),
          money("InsureCharge", "投保费用"), day("BeginDate", "起始日期"), day("EndDate", "结束日期"),
          text("Operator", 64, "经办人"), leadDays(), confirmed("AffirmOK")},
         {},
         {index("IX_InsureRecord_Vehicle", {"VehicleCode", "EndDate"}), index("IX_InsureRecord_Begin", {"BeginDate"})}},
        {"Veh_AuditRecord",
         {{"AuditdID", T::Identity}, plate("Vehiclecode", "车辆牌号"), day("AuditDate", "年审日期"),
          day("EndDate", "年审有效期"), money("AuditCharge", "年审费用"), text("AuditMan", 64, "年审负责人"), leadDays(),
          longText("AuditDesc", "年审情况"), confirmed("AffirmOK")},
         {},
         {index("IX_AuditRecord_Vehicle", {"Vehiclecode", "EndDate"}), index("IX_AuditRecord_Date", {"AuditDate"})}},
        {"Veh_AccidentRecord",
         {{"AccidentID", T::Identity}, plate("VehicleCode", "车辆牌号"), text("Driver", 64, "司机"),
          day("AccidentDate", "事故发生日期"), text("Address", 128, "事故发生地"), text("Principal", 64, "主要负责人"),
          text("PeaceBreaker", 64, "肇事者"), money("AccidentCharge", "事故费用"), money("InsureCharge", "保险赔偿费用"),
          text("DisposeMan", 64, "事故处理人"), text("DisposeOrgan", 64, "事故处理机构"),
          text("DisposeResult", 64, "事故处理结果"), longText("AccidentDesc", "事故详细描述"), confirmed("AffirmOK")},
         {},
         {index("IX_AccidentRecord_Vehicle", {"VehicleCode"}), index("IX_AccidentRecord_Date", {"AccidentDate"})}},
        {"Veh_MainTainRecord",
         {{"MaintainID", T::Identity}, plate("VehicleCode", "车辆牌号"), text("Driver", 64, "司机"),
          day("MaintainDate", "维修日期"), text("MaintainOrgan", 64, "承修公司"), money("MaintainCharge", "维修费用"),
          text("Accessory", 64, "更换零件"), text("Operator", 64, "经办人"), longText("Remark", "备注"),
          confirmed("AffirmOK")},
         {},
         {index("IX_MainTainRecord_Vehicle", {"VehicleCode"}), index("IX_MainTainRecord_Date", {"MaintainDate"})}},
        // Daily costs get a key of their own, so that each is updated, deleted and booked once.
        {"Veh_DayOut",
         {{"DayOutID", T::Identity}, plate("VehicleCode", "车牌号"), day("OutDate", "支出日期"),
          text("IOType", 64, "支出类型"), money("Finance", "支出金额"), text("Operator", 64, "经办人"),
          text("Remark", 256, "说明"), confirmed("AffirmOk")},
         {},
         {index("IX_DayOut_Vehicle", {"VehicleCode"}), index("IX_DayOut_Date", {"OutDate"})}},
    };
}
