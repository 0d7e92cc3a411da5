/*
 * Lays out the diagonal dialog: one DiagonalPanel stacked above the 确定 and 取消 buttons, which
 * accept or reject it.
 */
#include "cell_diagonal_dialog.h"

#include "cell_dialog_parts.h"

#include <QDialogButtonBox>
#include <QVBoxLayout>

TFormEReportCellDiagonal::TFormEReportCellDiagonal(QWidget *parent)
    : QDialog(parent), Diagonals(new DiagonalPanel(this))
{
    setWindowTitle(QStringLiteral("斜线"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Diagonals);
    layout->addWidget(okCancelButtons(this));
}
