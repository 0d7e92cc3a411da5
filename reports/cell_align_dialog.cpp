/*
 * Builds the alignment dialog: a form with the horizontal list starting at its first entry and the
 * vertical list starting at "居中", above 确定 and 取消.
 */
#include "cell_align_dialog.h"

#include "cell_dialog_parts.h"

#include <QDialogButtonBox>
#include <QFormLayout>

TFormEReportCellAlign::TFormEReportCellAlign(QWidget *parent)
    : QDialog(parent), HorzAlign(horzAlignBox(this)), VertAlign(vertAlignBox(1, this))
{
    setWindowTitle(QStringLiteral("对齐方式"));
    auto *form = new QFormLayout(this);
    form->addRow(QStringLiteral("横向对齐:"), HorzAlign);
    form->addRow(QStringLiteral("纵向对齐:"), VertAlign);
    form->addRow(okCancelButtons(this));
}
