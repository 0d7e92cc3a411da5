/*
 * Builds the colour dialog: a ColorBox for the text colour starting at black and one for the
 * background starting at white, each named after its member, in a form above 确定 and 取消.
 */
#include "cell_color_dialog.h"

#include "cell_dialog_parts.h"

#include <QDialogButtonBox>
#include <QFormLayout>

TFormEReportCellColor::TFormEReportCellColor(QWidget *parent)
    : QDialog(parent), ForeColor(new ColorBox(Qt::black, this)), BackColor(new ColorBox(Qt::white, this))
{
    setWindowTitle(QStringLiteral("颜色"));
    ForeColor->setObjectName(QStringLiteral("ForeColor"));
    BackColor->setObjectName(QStringLiteral("BackColor"));
    auto *form = new QFormLayout(this);
    form->addRow(QStringLiteral("文字颜色:"), ForeColor);
    form->addRow(QStringLiteral("背景颜色:"), BackColor);
    form->addRow(okCancelButtons(this));
}
