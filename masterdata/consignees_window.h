#pragma once

#include "master_file_window.h"

// "收货人资料": the consignees of the shared data set ADOQrDrawMan. Opened by "收货人"
// (Zldj_shr), and as the consignee picker of the business windows.
class TFmShrzl : public TFormMasterFile
{
    Q_OBJECT
public:
    explicit TFmShrzl(QWidget *parent = nullptr);
};
