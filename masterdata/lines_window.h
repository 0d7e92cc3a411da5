#pragma once

#include "maintenance_window.h"

// "专线": the dedicated lines, edited in the grid over the window's own query. Opened by
// "专线" (Zldj_line). A refused save shows only the rule's message; closing drops a
// pending change without asking.
class TFm_info_line : public TFormMaintenance
{
    Q_OBJECT
public:
    explicit TFm_info_line(QWidget *parent = nullptr);

protected:
    bool queryClose() override;
};
