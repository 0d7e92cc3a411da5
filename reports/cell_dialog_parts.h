#pragma once

#include "cell_font.h"

#include <QComboBox>
#include <QGroupBox>

class QCheckBox;
class QDialog;
class QDialogButtonBox;
class QSpinBox;
class TReportControl;

// "确定" and "取消", wired to the dialog's accept and reject.
QDialogButtonBox *okCancelButtons(QDialog *dialog);

// The four border check boxes with their widths (1 to 5).
class BorderLinePanel : public QGroupBox
{
    Q_OBJECT
public:
    explicit BorderLinePanel(QWidget *parent = nullptr);

    // Gives every selected cell these borders.
    void ApplyTo(TReportControl &report) const;

    QCheckBox *LeftLine, *TopLine, *RightLine, *BottomLine;
    QSpinBox *LeftLineWidth, *TopLineWidth, *RightLineWidth, *BottomLineWidth;
};

// The six diagonal check boxes.
class DiagonalPanel : public QGroupBox
{
    Q_OBJECT
public:
    explicit DiagonalPanel(QWidget *parent = nullptr);

    // The bits of the checked diagonals.
    int Bits() const;

    QCheckBox *LeftDiagonal1, *LeftDiagonal2, *LeftDiagonal3, *RightDiagonal1, *RightDiagonal2, *RightDiagonal3;
};

// A colour list: standard and extended colours by name and a last entry for any other colour.
class ColorBox : public QComboBox
{
    Q_OBJECT
public:
    explicit ColorBox(const QColor &initial, QWidget *parent = nullptr);

    QColor Color() const { return m_color; }
    void SetColor(const QColor &color);
    ColorRef Selected() const { return toColorRef(m_color); }

signals:
    void colorChanged(const QColor &color);

private:
    void chosen(int index);
    void addColor(const QColor &color, const QString &name);

    QColor m_color;
    int m_customIndex = 0;
};

// The alignment lists: "左对齐", "居中", "右对齐" and "上对齐", "居中", "下对齐".
QComboBox *horzAlignBox(QWidget *parent);
QComboBox *vertAlignBox(int initial, QWidget *parent);
