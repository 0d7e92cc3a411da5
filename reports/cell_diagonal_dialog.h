#pragma once

#include <QDialog>

class DiagonalPanel;

// "斜线": the diagonals given to every selected cell.
class TFormEReportCellDiagonal : public QDialog
{
    Q_OBJECT
public:
    explicit TFormEReportCellDiagonal(QWidget *parent = nullptr);

    DiagonalPanel *Diagonals;
};
