#pragma once

#include <QDialog>

class BorderLinePanel;

// "边框线": the borders given to every selected cell.
class TFormEReportCellBorderLine : public QDialog
{
    Q_OBJECT
public:
    explicit TFormEReportCellBorderLine(QWidget *parent = nullptr);

    BorderLinePanel *Borders;
};
