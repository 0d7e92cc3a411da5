#pragma once

#include "master_file_window.h"

// "财产登记": the company property register, over the window's own query of
// Info_Property. Opened by "财产登记" (Zldj_ccdj). A new item is bought today.
class TFmProperty : public TFormMasterFile
{
    Q_OBJECT
public:
    explicit TFmProperty(QWidget *parent = nullptr);
};
