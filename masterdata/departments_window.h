#pragma once

#include "maintenance_window.h"

// "部门": the departments of the shared data set
// ADOQrDept, edited in the grid. Opened by the main window's "部门" (Zldj_bm) as a child
// window, OpenChildWindow<TFmBm>(), or as a picker, CreatePicker<TFmBm>(owner).
class TFmBm : public TFormMaintenance
{
    Q_OBJECT
public:
    explicit TFmBm(QWidget *parent = nullptr);
};
