#pragma once

#include "maintenance_window.h"

// "系统表单定义": the number series of Sys_TableDefines, edited in the grid.
// Prefix and length are typed into the grid; "保存" posts, "取消" drops the edit, "刷新"
// re-reads the series. Series are neither added nor deleted here. Closing the window with a
// pending edit asks, as every maintenance window does.
class TFmXtbddy : public TFormMaintenance
{
    Q_OBJECT
public:
    explicit TFmXtbddy(QWidget *parent = nullptr);

    // "刷新": closes and re-opens the query (while no edit is pending).
    void refresh();
};
