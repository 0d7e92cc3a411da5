#pragma once

#include <QDialog>

class ColorBox;

// "颜色": text and background colour of every selected cell.
class TFormEReportCellColor : public QDialog
{
    Q_OBJECT
public:
    explicit TFormEReportCellColor(QWidget *parent = nullptr);

    ColorBox *ForeColor;
    ColorBox *BackColor;
};
