/*
 * Supplies the pieces the cell dialogs are built from: 确定/取消 buttons, a border panel, a diagonal
 * panel, a colour list and the alignment lists. The panels expose their check boxes and spin boxes
 * as public members. On request they turn them into report settings: ApplyTo passes the borders
 * straight to a TReportControl, and Bits folds the diagonals into a mask. ColorBox keeps the
 * chosen colour in m_color apart from its entries, adds unnamed colours as entries before the
 * custom entry, and opens a colour chooser only when that entry is picked.
 */
#include "cell_dialog_parts.h"

#include "prompt_service.h"
#include "report_model.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>

namespace {

// The object name given is the member name the panel stores the box under.
QCheckBox *checkBox(const char *name, const QString &text, QWidget *parent)
{
    auto *box = new QCheckBox(text, parent);
    box->setObjectName(QLatin1String(name));
    return box;
}

// Widths run from 1 to 5 and start at 1.
QSpinBox *lineWidthBox(const char *name, QWidget *parent)
{
    auto *box = new QSpinBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setRange(1, 5);
    box->setValue(1);
    return box;
}

// A 16×12 sample filled with the colour inside a grey frame.
QIcon swatch(const QColor &color)
{
    QPixmap pixmap(16, 12);
    pixmap.fill(color);
    QPainter painter(&pixmap);
    painter.setPen(Qt::gray);
    // The rect is shrunk by one pixel on the right and bottom because a 1-pixel outline drawn on
    // the full rect would fall just outside the pixmap on those sides.
    painter.drawRect(pixmap.rect().adjusted(0, 0, -1, -1));
    return QIcon(pixmap);
}

QComboBox *listBox(const QStringList &entries, int initial, QWidget *parent)
{
    auto *box = new QComboBox(parent);
    box->addItems(entries);
    // The initial value is a list position, for example 1 for the middle entry.
    box->setCurrentIndex(initial);
    return box;
}

} // namespace

QDialogButtonBox *okCancelButtons(QDialog *dialog)
{
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    // The standard button texts are replaced with Chinese ones, and the buttons are wired to close
    // the dialog.
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

// ---------------------------------------------------------------- BorderLinePanel

BorderLinePanel::BorderLinePanel(QWidget *parent)
    : QGroupBox(QStringLiteral("边框线"), parent)
    , LeftLine(checkBox("LeftLine", QStringLiteral("左边线"), this))
    , TopLine(checkBox("TopLine", QStringLiteral("上边线"), this))
    , RightLine(checkBox("RightLine", QStringLiteral("右边线"), this))
    , BottomLine(checkBox("BottomLine", QStringLiteral("下边线"), this))
    , LeftLineWidth(lineWidthBox("LeftLineWidth", this))
    , TopLineWidth(lineWidthBox("TopLineWidth", this))
    , RightLineWidth(lineWidthBox("RightLineWidth", this))
    , BottomLineWidth(lineWidthBox("BottomLineWidth", this))
{
    auto *grid = new QGridLayout(this);
    // Each border is one grid row, with its check box in column 0 and its width in column 1, in
    // the order left, top, right, bottom.
    const QList<QPair<QCheckBox *, QSpinBox *>> rows = {
        {LeftLine, LeftLineWidth}, {TopLine, TopLineWidth}, {RightLine, RightLineWidth}, {BottomLine, BottomLineWidth}};
    for (int i = 0; i < rows.size(); ++i) {
        grid->addWidget(rows[i].first, i, 0);
        grid->addWidget(rows[i].second, i, 1);
    }
}

void BorderLinePanel::ApplyTo(TReportControl &report) const
{
    // All four flags and widths go in one call; a width is passed even when its border is
    // unchecked.
    report.SetCellBorders(LeftLine->isChecked(), TopLine->isChecked(), RightLine->isChecked(),
                          BottomLine->isChecked(), LeftLineWidth->value(), TopLineWidth->value(),
                          RightLineWidth->value(), BottomLineWidth->value());
}

// ---------------------------------------------------------------- DiagonalPanel

DiagonalPanel::DiagonalPanel(QWidget *parent)
    : QGroupBox(QStringLiteral("斜线"), parent)
    , LeftDiagonal1(checkBox("LeftDiagonal1", QStringLiteral("左斜线1"), this))
    , LeftDiagonal2(checkBox("LeftDiagonal2", QStringLiteral("左斜线2"), this))
    , LeftDiagonal3(checkBox("LeftDiagonal3", QStringLiteral("左斜线3"), this))
    , RightDiagonal1(checkBox("RightDiagonal1", QStringLiteral("右斜线1"), this))
    , RightDiagonal2(checkBox("RightDiagonal2", QStringLiteral("右斜线2"), this))
    , RightDiagonal3(checkBox("RightDiagonal3", QStringLiteral("右斜线3"), this))
{
    // Left diagonals go in column 0 and right diagonals in column 1, each numbered 1 to 3 down the
    // rows.
    auto *grid = new QGridLayout(this);
    grid->addWidget(LeftDiagonal1, 0, 0);
    grid->addWidget(LeftDiagonal2, 1, 0);
    grid->addWidget(LeftDiagonal3, 2, 0);
    grid->addWidget(RightDiagonal1, 0, 1);
    grid->addWidget(RightDiagonal2, 1, 1);
    grid->addWidget(RightDiagonal3, 2, 1);
}

int DiagonalPanel::Bits() const
{
    // The global constants prefixed with :: are the bit values; the unprefixed names are this
    // panel's check boxes of the same names.
    const QList<QPair<const QCheckBox *, int>> boxes = {
        {LeftDiagonal1, ::LeftDiagonal1},   {LeftDiagonal2, ::LeftDiagonal2},   {LeftDiagonal3, ::LeftDiagonal3},
        {RightDiagonal1, ::RightDiagonal1}, {RightDiagonal2, ::RightDiagonal2}, {RightDiagonal3, ::RightDiagonal3}};
    int bits = 0;
    for (const auto &[box, bit] : boxes) {
        // For example, LeftDiagonal1 and RightDiagonal3 checked give ::LeftDiagonal1 |
        // ::RightDiagonal3; nothing checked gives 0.
        if (box->isChecked())
            bits |= bit;
    }
    return bits;
}

// ---------------------------------------------------------------- ColorBox

ColorBox::ColorBox(const QColor &initial, QWidget *parent) : QComboBox(parent)
{
    const QList<QPair<QColor, QString>> named = {
        {QColor(0, 0, 0), QStringLiteral("黑色")},          {QColor(128, 0, 0), QStringLiteral("褐红色")},
        {QColor(0, 128, 0), QStringLiteral("绿色")},        {QColor(128, 128, 0), QStringLiteral("橄榄色")},
        {QColor(0, 0, 128), QStringLiteral("深蓝色")},      {QColor(128, 0, 128), QStringLiteral("紫色")},
        {QColor(0, 128, 128), QStringLiteral("蓝绿色")},    {QColor(128, 128, 128), QStringLiteral("灰色")},
        {QColor(192, 192, 192), QStringLiteral("银色")},    {QColor(255, 0, 0), QStringLiteral("红色")},
        {QColor(0, 255, 0), QStringLiteral("亮绿色")},      {QColor(255, 255, 0), QStringLiteral("黄色")},
        {QColor(0, 0, 255), QStringLiteral("蓝色")},        {QColor(255, 0, 255), QStringLiteral("品红色")},
        {QColor(0, 255, 255), QStringLiteral("青色")},      {QColor(255, 255, 255), QStringLiteral("白色")},
        {QColor(192, 220, 192), QStringLiteral("美元绿")},  {QColor(166, 202, 240), QStringLiteral("天蓝色")},
        {QColor(255, 251, 240), QStringLiteral("乳白色")},  {QColor(160, 160, 164), QStringLiteral("中灰色")},
    };
    for (const auto &[color, name] : named)
        addColor(color, name);
    // With the 20 named colours added, the custom entry sits at index 20 until unnamed colours are
    // inserted before it.
    m_customIndex = count();
    addItem(QStringLiteral("自定义..."));
    SetColor(initial);
    // This is connected after the initial SetColor and to activated, so only a user's pick reaches
    // chosen.
    connect(this, &QComboBox::activated, this, &ColorBox::chosen);
}

void ColorBox::addColor(const QColor &color, const QString &name)
{
    addItem(swatch(color), name, color);
}

void ColorBox::SetColor(const QColor &color)
{
    m_color = color;
    // The lookup matches on the QColor stored as item data, so a named colour set in code selects
    // its named entry.
    int index = findData(color);
    if (index < 0) {
        // A colour without a name is listed before the custom entry, by its value.
        insertItem(m_customIndex, swatch(color), color.name(), color);
        // For example, with the custom entry at 20, setting #123456 inserts it at 20 and moves the
        // custom entry to 21; setting it again finds the entry instead of adding another.
        index = m_customIndex++;
    }
    {
        // Selecting in code sends no combo box signals; colorChanged below is the one notice, and
        // it is sent even when the colour is unchanged.
        const QSignalBlocker quiet(this);
        setCurrentIndex(index);
    }
    emit colorChanged(color);
}

void ColorBox::chosen(int index)
{
    if (index != m_customIndex) {
        // A named entry, or an unnamed one added earlier, carries its colour as item data.
        SetColor(itemData(index).value<QColor>());
        return;
    }
    const std::optional<QColor> color = PromptService::instance().chooseColor(this, m_color);
    // On cancel the previous colour is set again, which moves the selection back off the custom
    // entry.
    SetColor(color ? *color : m_color);
}

QComboBox *horzAlignBox(QWidget *parent)
{
    // The list starts at "左对齐", position 0.
    QComboBox *box = listBox({QStringLiteral("左对齐"), QStringLiteral("居中"), QStringLiteral("右对齐")}, 0, parent);
    box->setObjectName(QStringLiteral("HorzAlign"));
    return box;
}

QComboBox *vertAlignBox(int initial, QWidget *parent)
{
    // The starting position is the caller's choice.
    QComboBox *box = listBox({QStringLiteral("上对齐"), QStringLiteral("居中"), QStringLiteral("下对齐")}, initial, parent);
    box->setObjectName(QStringLiteral("VertAlign"));
    return box;
}
