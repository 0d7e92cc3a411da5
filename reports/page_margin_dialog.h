#pragma once

#include <QDialog>

class QCheckBox;
class QSpinBox;

// "页边距设置": margins in whole millimetres and the three stored page settings.
class TFormEReportPageMarginSet : public QDialog
{
    Q_OBJECT
public:
    explicit TFormEReportPageMarginSet(QWidget *parent = nullptr);

    QSpinBox *LeftMargin, *TopMargin, *RightMargin, *BottomMargin;
    QSpinBox *LineCountEdit;
    QSpinBox *TableCountEdit;
    QCheckBox *NewTableBox;
};
