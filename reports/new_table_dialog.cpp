/*
 * Builds the dialog for a new table's size: two spin boxes limited to 1–99, starting at 10 rows
 * and 6 columns, with OK and Cancel buttons from okCancelButtons. Callers read the values through
 * Edit1 and Edit2.
 */
#include "new_table_dialog.h"

#include "cell_dialog_parts.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QSpinBox>

namespace {

QSpinBox *countBox(const char *name, int initial, QWidget *parent)
{
    auto *box = new QSpinBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setRange(1, 99);
    box->setValue(initial);
    return box;
}

} // namespace

TFormEReportNewTable::TFormEReportNewTable(QWidget *parent)
    : QDialog(parent), Edit1(countBox("Edit1", 10, this)), Edit2(countBox("Edit2", 6, this))
{
    setWindowTitle(QStringLiteral("请输入表格的行列数"));
    auto *form = new QFormLayout(this);
    form->addRow(QStringLiteral("行:"), Edit1);
    form->addRow(QStringLiteral("列:"), Edit2);
    form->addRow(okCancelButtons(this));
}
