/*
 * Lays out the border dialog: one BorderLinePanel stacked above the 确定 and 取消 buttons, which
 * accept or reject it.
 */
#include "cell_border_dialog.h"

#include "cell_dialog_parts.h"

#include <QDialogButtonBox>
#include <QVBoxLayout>

TFormEReportCellBorderLine::TFormEReportCellBorderLine(QWidget *parent)
    : QDialog(parent), Borders(new BorderLinePanel(this))
{
    setWindowTitle(QStringLiteral("边框线"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Borders);
    layout->addWidget(okCancelButtons(this));
}
