#pragma once

#include "master_file_window.h"

// "托运人资料": the consignors of the shared data set ADOQrCustomer, largest debt first.
// Opened by "托运人" (Zldj_Tyr) as a child window, and as the consignor picker of the
// business windows: CreatePicker<TFmKhzl>(owner).
class TFmKhzl : public TFormMasterFile
{
    Q_OBJECT
public:
    explicit TFmKhzl(QWidget *parent = nullptr);

    // Refused while the consignor owes money; a consignor with waybills needs a second yes.
    void deleteRecord() override;
};
