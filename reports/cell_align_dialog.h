#pragma once

#include <QDialog>

class QComboBox;

// "对齐方式": the list positions are the codes of HorzAlign and VertAlign.
class TFormEReportCellAlign : public QDialog
{
    Q_OBJECT
public:
    explicit TFormEReportCellAlign(QWidget *parent = nullptr);

    QComboBox *HorzAlign;
    QComboBox *VertAlign;
};
