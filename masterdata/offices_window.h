#pragma once

#include "maintenance_window.h"

// "办事处": the offices and the line each belongs to, edited in the grid over the window's
// own query. Opened by "办事处" (Zldj_office). The line column offers the lines that exist
// when the window opens. A refused save shows only the rule's message; closing drops a
// pending change without asking.
class TFm_info_office : public TFormMaintenance
{
    Q_OBJECT
public:
    explicit TFm_info_office(QWidget *parent = nullptr);

protected:
    bool queryClose() override;
};
