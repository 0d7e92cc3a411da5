/*
 * Defines the master-data tables (departments, employees, drivers, consignors, consignees,
 * vehicles, goods names, carriers, lines, offices and property) as TableDef values. Each column is
 * built from a ColumnDef by chained calls for label, group, code list, choices, lookup, default
 * and required message; small helpers fill in the common chains. Unique indexes carry the message
 * shown when a duplicate code or name is refused. masterDataTables returns the tables in one fixed
 * list.
 */
#include "schema.h"

namespace {
using T = ColumnType;

// Integer stored in the column paired with its label; shared so that Sex means the same in
// employees, drivers and consignors.
const QList<CodedValue> SexCodes = {{0, "男"}, {1, "女"}};
const QList<CodedValue> EmpStateCodes = {{0, "在职"}, {1, "离职"}, {2, "退休"}};
const QList<CodedValue> ChargeTypeCodes = {{0, "重量"}, {1, "体积"}, {2, "面议"}};
// Choice lists for text columns, offered through choosing().
const QStringList Nations = {"汉族", "维吾尔族", "回族", "蒙古族", "满族", "其它"};
const QStringList Marriages = {"已婚", "未婚", "离异", "丧偶"};
const QStringList Educations = {"小学", "初中", "高中", "职校", "大学", "研究生", "硕士", "博士"};
// Group names shared by all tables, passed to inGroup so that columns of different tables fall
// under the same headings.
const QString Basic = QStringLiteral("基本资料");
const QString Other = QStringLiteral("其它资料");
const QString Prices = QStringLiteral("价格信息");

// The group defaults to an empty string, which is passed to inGroup unchanged; the same holds for
// date and money.
ColumnDef text(const char *name, int size, const char *label, const QString &group = {})
{
    return ColumnDef{name, T::Text, size}.labelled(label).inGroup(group);
}

ColumnDef date(const char *name, const char *label, const QString &group = {})
{
    return ColumnDef{name, T::DateTime}.labelled(label).formatted("yyyy-mm-dd").inGroup(group);
}

ColumnDef money(const char *name, const char *label, const QString &group = {})
{
    return ColumnDef{name, T::Float}.labelled(label).holdingMoney().inGroup(group);
}

// What drivers and employees have in common, in the order both tables keep it.
QList<ColumnDef> personContact()
{
    // Appended right after the number and name in both tables, so Sex, Tel and Mobile are always
    // the 4th to 6th columns.
    return {ColumnDef{"Sex", T::Integer}.labelled("性别").coded(SexCodes).inGroup(Basic),
            text("Tel", 64, "电话号码", Basic),
            text("Mobile", 64, "手机", Basic)};
}

TableDef employees()
{
    // Built as a list and extended with <<, so the order written here is the column order of the
    // table.
    QList<ColumnDef> c = {{"EmployeeID", T::Identity},
                          text("EmployeeNO", 64, "员工编号", Basic).requiredAs("请输入员工编号！"),
                          text("EmployeeName", 64, "员工姓名", Basic).requiredAs("请输入员工姓名！")};
    c << personContact();
    // DeptID is a text column whose lookup uses DeptName both as key and as display, so it stores
    // the department name rather than Info_Dept's DeptId.
    c << text("Address", 64, "地址", Basic) << text("PostCode", 64, "邮政编码", Basic)
      << text("Http", 64, "个人网站", Basic) << text("Email", 64, "电子邮箱", Basic)
      << date("BirthDate", "出生日期", Basic) << text("Nation", 64, "民族", Basic).choosing(Nations)
      << text("NativePlace", 128, "籍贯", Basic) << text("Trade", 64, "工种", Basic)
      << text("Eduction", 64, "学历", Basic).choosing(Educations)
      << text("Marriage", 64, "婚姻状况", Basic).choosing(Marriages) << text("IDCard", 64, "身份证号", Basic)
      << text("DeptID", 64, "部门", Basic).requiredAs("请输入部门！").lookingUp("Info_Dept", "DeptName", "DeptName")
      << ColumnDef{"EmpState", T::Integer}.labelled("职工状态").coded(EmpStateCodes).requiredAs("请输入职工状态！").inGroup(Basic)
      << date("PactBeginDate", "合同起始日期", Other) << date("PactEndDate", "合同截止日期", Other)
      << ColumnDef{"Photo", T::Binary}.labelled("员工照片").inGroup(Other) << money("Salary", "工资", Other)
      << ColumnDef{"Resume", T::LongText}.labelled("个人简历").inGroup(Other);
    // The unique index on EmployeeNO refuses a second employee with the same number, with the
    // given message.
    return {"Info_Employee", c, {}, {IndexDef{"UQ_Employee_EmployeeNO", {"EmployeeNO"}, true}.refusing("您已输入此员工编号！")}};
}

TableDef drivers()
{
    QList<ColumnDef> c = {{"DriverID", T::Identity},
                          text("DriverNO", 64, "司机编号", Basic).requiredAs("请输入司机编号！"),
                          text("DriverName", 64, "司机姓名", Basic).requiredAs("请输入司机姓名！")};
    // Drivers share the same contact columns; unlike employees they have no native place, trade,
    // education, department or salary.
    c << personContact();
    c << text("Address", 128, "地址", Basic) << text("PostCode", 64, "邮政编码", Basic)
      << text("Http", 64, "个人网站", Basic) << text("Email", 64, "电子邮箱", Basic)
      << date("BirthDate", "出生日期", Basic) << text("Nation", 64, "民族", Basic).choosing(Nations)
      << text("Marriage", 64, "婚姻状况", Basic).choosing(Marriages) << text("IDCard", 64, "身份证号", Basic)
      << ColumnDef{"EmpState", T::Integer}.labelled("职工状态").coded(EmpStateCodes).requiredAs("请输入职工状态！").inGroup(Basic)
      << date("PactBeginDate", "合同起始日期", Other) << date("PactEndDate", "合同截止日期", Other)
      << ColumnDef{"Photo", T::Binary}.labelled("司机照片").inGroup(Other)
      << ColumnDef{"Resume", T::LongText}.labelled("个人简历").inGroup(Other)
      << money("TotalChargeDriver", "应付司机总额", Basic).shownOnly().defaulting("0");
    // Driver numbers are unique in the same way as employee numbers.
    return {"Info_Driver", c, {}, {IndexDef{"UQ_Driver_DriverNO", {"DriverNO"}, true}.refusing("您已输入此司机编号！")}};
}

TableDef consignors()
{
    // Columns fall into the Basic and Prices groups; ChargeType is required, and the two unit
    // prices and the adjustment record sit beside it.
    return {"Info_Customer",
            {{"CustomerID", T::Identity},
             text("CustomerNo", 64, "托运人编号", Basic).requiredAs("请输入托运人编号！"),
             text("CustomerName", 64, "托运人名称", Basic).requiredAs("请输入托运人姓名！").widthChars(20),
             text("LinkMan", 64, "联系人", Basic),
             text("LinkDept", 64, "联系部门", Basic),
             ColumnDef{"Sex", T::Integer}.labelled("性别").coded(SexCodes).inGroup(Basic),
             text("Tel", 64, "电话", Basic),
             text("Fax", 64, "传真", Basic),
             text("Handset", 64, "手机", Basic),
             text("Http", 128, "网站", Basic),
             text("Email", 64, "电子信箱", Basic),
             text("Address", 128, "地址", Basic),
             text("Zip", 64, "邮编", Basic),
             text("BankName", 64, "开户行名称", Basic),
             text("BankAccount", 64, "银行帐户", Basic),
             text("Manager", 64, "法定代表人", Basic),
             text("Remark", 256, "备注", Basic),
             ColumnDef{"ChargeType", T::Integer}.labelled("计费方法").coded(ChargeTypeCodes).requiredAs("请输入计费方法！").inGroup(Prices),
             ColumnDef{"WeightPrice", T::Float}.labelled("重量计费单价").inGroup(Prices),
             ColumnDef{"VolumePrice", T::Float}.labelled("体积计费单价").inGroup(Prices),
             ColumnDef{"PriceAdjust", T::LongText}.labelled("调价记录(情况)").inGroup(Prices),
             text("SimpleCustomer", 64, "托运人简称", Basic).requiredAs("请输入托运人简称！"),
             text("TaxCode", 64, "税号", Basic),
             money("NowBalance", "欠款金额", Basic).shownOnly().defaulting("0")},
            {},
            {IndexDef{"UQ_Customer_CustomerNo", {"CustomerNo"}, true}.refusing("您已输入此托运人编号！"),
             IndexDef{"IX_Customer_NowBalance", {"NowBalance"}}}};
}

TableDef consignees()
{
    // No columns here are grouped; the telephone number is required along with the number, name
    // and short name.
    return {"Info_DrawMan",
            {{"DrawManID", T::Identity},
             text("DrawManNo", 64, "收货人编号").requiredAs("请输入收货人编号！"),
             text("DrawManName", 64, "收货人名称").requiredAs("请输入收货人姓名！").widthChars(20),
             text("Tel", 64, "电话").requiredAs("请输入电话号码！"),
             text("Fax", 64, "传真"),
             text("Handset", 64, "手机"),
             text("Address", 128, "地址"),
             text("SimpleAddress", 128, "简要地址"),
             text("Zip", 64, "邮编"),
             text("SimpleDrawMan", 64, "收货人简称").requiredAs("请输入收货人简称！"),
             text("Taxcode_Draw", 64, "税号")},
            {},
            {IndexDef{"UQ_DrawMan_DrawManNo", {"DrawManNo"}, true}.refusing("您已输入此收货人编号！")}};
}

TableDef vehicles()
{
    return {"Info_Vehicle",
            {{"VehicleID", T::Identity},
             text("VehicleCode", 64, "车牌号").requiredAs("请输入车牌号！"),
             text("DeliveryCode", 128, "运营证号"),
             text("BrandName", 64, "品牌"),
             text("VehicleType", 64, "车型"),
             text("EngineCode", 128, "发动机号"),
             ColumnDef{"TonNumber", T::Float}.labelled("吨位"),
             text("VehicleOwner", 64, "车主"),
             ColumnDef{"DriverID", T::Integer}.labelled("司机"),
             text("Tel", 64, "电话"),
             text("Handset", 64, "手机"),
             date("BuyDate", "购置日期"),
             text("BuySupplier", 64, "购置供应商"),
             text("VehiclefightNO", 64, "车架号")},
            {},
            {IndexDef{"UQ_Vehicle_VehicleCode", {"VehicleCode"}, true}.refusing("您已输入此车牌号！")}};
}

// NowBalance works as in consignors, shown only and defaulting to 0; the unique index is on
// Mid_Namecode.
TableDef carriers()
{
    return {"Info_Mid_Client",
            {ColumnDef{"ID", T::Identity}.labelled("序号"),
             text("Mid_SName", 64, "单位简称").requiredAs("请输入托运人简称！"),
             text("Mid_Namecode", 64, "单位编号").requiredAs("请输入托运人编号！"),
             text("Mid_C", 128, "外包单位名称").requiredAs("请输入托运人姓名！").widthChars(20),
             text("Tel", 64, "电话"),
             text("Fax", 64, "传真"),
             text("LinkMan", 64, "联系人"),
             text("Mphone", 64, "移动电话"),
             text("Address", 128, "联系地址"),
             text("Zip", 64, "邮政编码"),
             money("NowBalance", "欠款金额").shownOnly().defaulting("0"),
             text("Remark", 512, "备注")},
            {},
            {IndexDef{"UQ_Mid_Client_Namecode", {"Mid_Namecode"}, true}.refusing("您已输入此单位编号！")}};
}

} // namespace

// Info_Dept comes first; its DeptName is required with no message given and unique through
// UQ_Dept_DeptName. Work_GoodsName has no identity column and lists Work_GoodsName in the third
// field; Info_Property has no index list.
QList<TableDef> masterDataTables()
{
    return {
        {"Info_Dept",
         {{"DeptId", T::Identity}, ColumnDef{"DeptName", T::Text, 64}.labelled("部门").requiredAs().widthChars(28)},
         {},
         {IndexDef{"UQ_Dept_DeptName", {"DeptName"}, true}.refusing("您已输入此部门！")}},
        employees(),
        drivers(),
        consignors(),
        consignees(),
        vehicles(),
        {"Work_GoodsName",
         {text("Work_GoodsName", 64, "物品名称").requiredAs("请输入物品名称！"), text("Work_GoodsCode", 64, "物品名称拼音")},
         {"Work_GoodsName"},
         {IndexDef{"UQ_GoodsName", {"Work_GoodsName"}, true}.refusing("物品名称重复！")}},
        carriers(),
        {"info_sp_line",
         {{"ID", T::Identity}, text("sp_line", 64, "专线名称").requiredAs("请输入专线名称！")},
         {},
         {IndexDef{"UQ_sp_line", {"sp_line"}, true}.refusing("您已输入此专线名称！")}},
        {"info_office",
         {{"ID", T::Identity}, text("office", 64, "办事处").requiredAs("请输入办事处名称！"), text("sp_line", 64, "所属专线")},
         {},
         // The line statistics join offices to their line.
         {IndexDef{"UQ_office", {"office"}, true}.refusing("您已输入此办事处名称！"), IndexDef{"IX_office_sp_line", {"sp_line"}, false}}},
        {"Info_Property",
         {{"PropertyID", T::Identity},
          text("Name", 64, "财产名称").requiredAs("请输入财产名称！"),
          money("Price", "价格").requiredAs("请输入价格！"),
          date("BuyDate", "购置日期").requiredAs("请选择购置日期！"),
          text("BuyCompany", 64, "供应商"),
          text("BuyMan", 64, "购置人"),
          text("UseDept", 64, "使用部门"),
          text("KeepMan", 64, "保管员"),
          text("Remark", 256, "说明")}},
    };
}
