#pragma once

#include "master_file_window.h"

// "物品定义": the goods names offered when a waybill is entered, over the shared data set
// ADOQrGoodsName. Opened by "物品定义" (Zldj_wpdy), and as the goods picker of order
// registration, whose box finds names by their pinyin spelling. Deleting asks nothing;
// a refused save shows only the rule's message; closing drops a pending change.
class Tfmwpdy : public TFormMasterFile
{
    Q_OBJECT
public:
    explicit Tfmwpdy(QWidget *parent = nullptr);

    void deleteRecord() override;

protected:
    bool queryClose() override;
};
