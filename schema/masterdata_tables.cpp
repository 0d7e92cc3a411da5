#include "schema.h"

namespace {
using T = ColumnType;
}

QList<TableDef> masterDataTables()
{
    return {
        {"Info_Dept", {{"DeptId", T::Identity}, {"DeptName", T::Text, 64}}, {}, {}},
    };
}
