/*
 * Describes the system-management tables, from operators and their permissions to sessions, the
 * schema version and the number series. It also fills a new database's system rows: the ADMIN
 * super user, one permission per catalogue entry (all granted to ADMIN), the edition, an optional
 * company and three number series.
 */
#include "schema.h"

#include "password_hash.h"
#include "permission_catalogue.h"

namespace {
using T = ColumnType;
}

QList<TableDef> systemTables()
{
    // Sys_LoginFailures and Sys_SchemaVersion have the shapes the version 1 upgrade step gives
    // them. UQ_OperatorName, ignoring case, matches the unique index on lower(OperatorName) that
    // step creates, so new and upgraded databases agree.
    return {
        {"Sys_Operators",
         {{"OperatorID", T::Identity}, ColumnDef{"OperatorName", T::Text, 64}.labelled("操作员").requiredAs("操作员不能为空或全为空格"),
          {"Password", T::Text, 256, false, "''"}, ColumnDef{"Remark", T::Text, 512}.labelled("备注")},
         {},
         {IndexDef{"UQ_OperatorName", {"OperatorName"}, true}.refusing("操作员不能重复定义！").ignoringCase()}},
        {"Sys_Purview",
         {{"InnerName", T::Text, 64, true}, {"DisplayLabel", T::Text, 64}, {"ModuleId", T::Integer}},
         {"InnerName"},
         {}},
        {"Sys_OperatorPurview",
         {{"OperatorPurviewID", T::Identity}, {"OperatorId", T::Integer, 0, true}, {"InnerName", T::Text, 256, true},
          {"ModuleId", T::Integer}, {"IsEnable", T::Bit, 0, true, "0"}},
         {},
         {{"IX_OperatorPurview_Operator", {"OperatorId"}, false}}},
        {"Sys_Logs",
         {{"ID", T::Identity}, {"OperatorID", T::Integer}, {"LoginTime", T::DateTime}, {"LogoutTime", T::DateTime}},
         {},
         {}},
        {"Sys_LoginFailures",
         {{"ID", T::Identity}, {"OperatorID", T::Integer, 0, true}, {"FailTime", T::DateTime, 0, true},
          {"Workstation", T::Text, 255}},
         {},
         {{"IX_LoginFailures_Operator", {"OperatorID", "FailTime"}, false}}},
        {"Sys_Company",
         {{"CompanyID", T::Identity}, ColumnDef{"Name", T::Text, 100}.labelled("公司名称"),
          ColumnDef{"Manager", T::Text, 50}.labelled("法人代表"), ColumnDef{"Address", T::Text, 200}.labelled("地    址"),
          ColumnDef{"Zip", T::Text, 20}.labelled("邮    编"), ColumnDef{"Tel", T::Text, 50}.labelled("电    话"),
          ColumnDef{"Fax", T::Text, 50}.labelled("传    真"), ColumnDef{"Http", T::Text, 100}.labelled("网    站"),
          ColumnDef{"Email", T::Text, 100}.labelled("电子邮箱"), ColumnDef{"Bank", T::Text, 100}.labelled("开户银行"),
          ColumnDef{"BankAccount", T::Text, 50}.labelled("银行帐户"), {"ShipNotice", T::LongText},
          {"ContactDesc", T::LongText}},
         {},
         {}},
        {"sys_edition", {{"Edition", T::Text, 64, true}}, {"Edition"}, {}},
        // One row: the version of the schema (schema_upgrade.h).
        {"Sys_SchemaVersion", {{"Version", T::Integer, 0, true}}, {}, {}},
        // One row per running program since its start; whether it still runs is asked of
        // WorkstationSession, which holds a lock for as long as the program is connected.
        {"Sys_Sessions",
         {{"SessionID", T::Identity}, {"Workstation", T::Text, 255}, {"OperatorName", T::Text, 64},
          {"StartTime", T::DateTime}},
         {},
         {}},
        {"Sys_TableDefines",
         {{"TableName", T::Text, 64, true}, {"Description", T::Text, 64}, {"NextID", T::Integer, 0, false, "1"},
          {"Prefix", T::Text, 32, false, "''"}, {"NextNo", T::Integer, 0, false, "1"},
          {"NoLength", T::Integer, 0, false, "6"}, {"Currentdate", T::DateTime}},
         {"TableName"},
         {}},
    };
}

void insertSystemRows(Database &db, const NewDatabaseOptions &options)
{
    // The password is stored as PasswordHash::make returns it, not as typed. The grant below
    // assumes this first operator has ID 1.
    db.execute("insert into Sys_Operators (OperatorName, Password, Remark) values (:name, :hash, :remark)",
               {{"name", QStringLiteral("ADMIN")},
                {"hash", PasswordHash::make(options.superUserPassword)},
                {"remark", QStringLiteral("超级用户")}});
    // InnerName is Sys_Purview's key, so a catalogue that repeated an inner name would make this
    // insert fail, and the whole creation with it.
    for (const PermissionEntry &p : permissionCatalogue())
        db.execute("insert into Sys_Purview (InnerName, DisplayLabel, ModuleId) values (:n, :l, :m)",
                   {{"n", p.innerName}, {"l", p.displayLabel}, {"m", p.moduleId}});
    // The super user starts with every permission; other operators start with none.
    db.execute("insert into Sys_OperatorPurview (OperatorId, InnerName, ModuleId, IsEnable) "
               "select 1, InnerName, ModuleId, 1 from Sys_Purview");
    db.execute("insert into sys_edition (Edition) values (:e)", {{"e", QStringLiteral(FREIGHT_EDITION)}});
    if (const auto &c = options.company) {
        // An empty telephone or address is stored as null; the name is stored as given, empty or
        // not.
        const auto orNull = [](const QString &text) { return text.isEmpty() ? QVariant() : QVariant(text); };
        db.execute("insert into Sys_Company (Name, Tel, Address) values (:name, :tel, :address)",
                   {{"name", c->name}, {"tel", orNull(c->tel)}, {"address", orNull(c->address)}});
    }
    // Each series gives its key in Sys_TableDefines, its description and its number prefix. The
    // third is keyed by table and column, giving ReturnBillCode a series of its own within
    // Work_SubmitBill.
    const QList<QStringList> series = {{"Work_SubmitBill", "托运单号", "TY"},
                                       {"Work_ConsignBill", "发货单号", "FH"},
                                       {"Work_SubmitBill.ReturnBillCode", "回单号", "HD"}};
    // Every series starts at NextID 1 and NextNo 1 with NoLength 8, in place of the column default
    // of 6.
    for (const QStringList &s : series)
        db.execute("insert into Sys_TableDefines (TableName, Description, NextID, Prefix, NextNo, NoLength) "
                   "values (:t, :d, 1, :p, 1, 8)",
                   {{"t", s[0]}, {"d", s[1]}, {"p", s[2]}});
}
