#pragma once

#include "master_file_window.h"

// "司机": the drivers of the shared data set ADOQrDriver. Opened by "司机" (Zldj_Sj), and as
// the driver picker of dispatch, the vehicle file and vehicle management. The list is read
// again whenever the window becomes active, so it shows what the company owes now.
class TFmSj : public TFormMasterFile
{
    Q_OBJECT
public:
    explicit TFmSj(QWidget *parent = nullptr);

    // Refused while the driver is owed freight; a driver with shipments needs a second yes.
    void deleteRecord() override;

protected:
    void activated() override;
};
