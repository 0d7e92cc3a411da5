#pragma once

#include "cell_font.h"
#include "cell_symbol.h"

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
    // Offers the symbol the selected cells share (letters when they differ).
    void ShowSymbolOf(const TReportControl &report);
    // Gives every selected cell of the report the dialog's values.
    void ApplyTo(TReportControl &report) const;

    BorderLinePanel *Borders;
    DiagonalPanel *Diagonals;
    ColorBox *ForeColor;
    ColorBox *BackColor;
    QComboBox *HorzAlign;
    QComboBox *VertAlign;
    QComboBox *ShowAs;
    QPushButton *FontButton;
    QLabel *Sample;

private:
    void chooseFont();
    void showSample();

    std::optional<LogFont> m_font;
};
