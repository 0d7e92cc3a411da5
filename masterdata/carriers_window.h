#pragma once

#include "master_file_window.h"

// "外包单位": the outsourced carriers, over the window's own query of Info_Mid_Client.
// Opened by "外包单位" (Zldj_MidClient), and as the carrier picker of dispatch, which reads
// Mid_C of the chosen row before freeing the picker.
class TFm_Info_MidClient : public TFormMasterFile
{
    Q_OBJECT
public:
    explicit TFm_Info_MidClient(QWidget *parent = nullptr);

    // Asks first, then refuses while money is outstanding with the carrier.
    void deleteRecord() override;
};
