#pragma once

#include "master_file_window.h"

class QToolButton;

// "车辆资料": the vehicle file over the shared data set ADOQrVehicle. Opened by "车辆资料"
// (Clgl_clzl), and as the vehicle picker of dispatch and vehicle management.
class TFmClzl : public TFormMasterFile
{
    Q_OBJECT
public:
    explicit TFmClzl(QWidget *parent = nullptr);

    // "…": while a vehicle is added or edited, picks its driver, who also becomes its owner
    // with his telephone and mobile.
    void pickDriver();
    QToolButton *driverButton() const { return m_driverButton; }

protected:
    void updateCommands() override;

private:
    QToolButton *m_driverButton;
};
