#pragma once

#include "master_file_window.h"

// "员工": the employees of the shared data set ADOQrEmployee, with the departments for
// their drop-down. Opened by "员工" (Zldj_yg); it has no picker.
class TFmYg : public TFormMasterFile
{
    Q_OBJECT
public:
    explicit TFmYg(QWidget *parent = nullptr);

protected:
    void closing() override;
};
