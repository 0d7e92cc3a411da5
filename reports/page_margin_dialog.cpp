/*
 * Builds the page-setup dialog as one form. It holds four margin spin boxes from 0 to MaxMarginMm,
 * a maximum data line count from 1 to 9999, tables per page from 1 to 99, the header-on-new-page
 * checkbox, and OK/Cancel. Two further checkboxes are shown disabled and kept in no member.
 * Callers set and read values through the public member pointers.
 */
#include "page_margin_dialog.h"

#include "cell_dialog_parts.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QSpinBox>

namespace {

constexpr int MaxMarginMm = 100;

// Sets no initial value, so each box starts at its minimum: 0 for the margins, 1 for the counts.
QSpinBox *numberBox(const char *name, int minimum, int maximum, QWidget *parent)
{
    auto *box = new QSpinBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setRange(minimum, maximum);
    return box;
}

QCheckBox *unusedOption(const QString &text, QWidget *parent)
{
    auto *box = new QCheckBox(text, parent);
    box->setEnabled(false);
    return box;
}

} // namespace

TFormEReportPageMarginSet::TFormEReportPageMarginSet(QWidget *parent)
    : QDialog(parent)
    , LeftMargin(numberBox("LeftMargin", 0, MaxMarginMm, this))
    , TopMargin(numberBox("TopMargin", 0, MaxMarginMm, this))
    , RightMargin(numberBox("RightMargin", 0, MaxMarginMm, this))
    , BottomMargin(numberBox("BottomMargin", 0, MaxMarginMm, this))
    , LineCountEdit(numberBox("LineCountEdit", 1, 9999, this))
    , TableCountEdit(numberBox("TableCountEdit", 1, 99, this))
    , NewTableBox(new QCheckBox(QStringLiteral("换页加表头"), this))
{
    setWindowTitle(QStringLiteral("页边距设置"));
    // The spin boxes get their object names in numberBox; the checkbox gets its own here.
    NewTableBox->setObjectName(QStringLiteral("NewTableBox"));
    auto *form = new QFormLayout(this);
    form->addRow(QStringLiteral("左边距:"), LeftMargin);
    form->addRow(QStringLiteral("上边距:"), TopMargin);
    form->addRow(QStringLiteral("右边距:"), RightMargin);
    form->addRow(QStringLiteral("下边距:"), BottomMargin);
    form->addRow(QStringLiteral("最大数据行:"), LineCountEdit);
    form->addRow(QStringLiteral("每页表数:"), TableCountEdit);
    form->addRow(NewTableBox);
    form->addRow(unusedOption(QStringLiteral("自动分组"), this));
    form->addRow(unusedOption(QStringLiteral("允许预览时编辑"), this));
    form->addRow(okCancelButtons(this));
}
