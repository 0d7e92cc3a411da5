#include "schema.h"

namespace {
using T = ColumnType;
}

QList<TableDef> masterDataTables()
{
    return {
        {"Info_Dept",
         {{"DeptId", T::Identity}, ColumnDef{"DeptName", T::Text, 64}.labelled("部门").requiredAs().widthChars(28)},
         {},
         {IndexDef{"UQ_Dept_DeptName", {"DeptName"}, true}.refusing("您已输入此部门！")}},
    };
}
