#pragma once

#include "cell_font.h"

#include <QDialog>

#include <optional>

class BorderLinePanel;
class ColorBox;
class DiagonalPanel;
class QComboBox;
class QLabel;
class QPushButton;
class TReportControl;

// "单元格属性": borders, diagonals, colours, font and alignment in one dialog.
class TFormEReportCellProperty : public QDialog
{
    Q_OBJECT
public:
    explicit TFormEReportCellProperty(QWidget *parent = nullptr);

    // The font picked with "字体", if any.
    const std::optional<LogFont> &ChosenFont() const { return m_font; }
    // Gives every selected cell of the report the dialog's values.
    void ApplyTo(TReportControl &report) const;

    BorderLinePanel *Borders;
    DiagonalPanel *Diagonals;
    ColorBox *ForeColor;
    ColorBox *BackColor;
    QComboBox *HorzAlign;
    QComboBox *VertAlign;
    QPushButton *FontButton;
    QLabel *Sample;

private:
    void chooseFont();
    void showSample();

    std::optional<LogFont> m_font;
};
