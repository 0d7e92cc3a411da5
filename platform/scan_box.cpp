/*
 * Sets up the scan field's hints and, on Enter, trims the text, empties the box and emits scanned
 * only for a non-empty code.
 */
#include "scan_box.h"

ScanBox::ScanBox(QWidget *parent) : QLineEdit(parent)
{
    setObjectName(QStringLiteral("ScanBox"));
    setPlaceholderText(QStringLiteral("扫描或输入托运单号"));
    setToolTip(QStringLiteral("扫描托运单或标签上的条码，或输入托运单号后按回车"));
    setClearButtonEnabled(true);
    setMaximumWidth(200);
    connect(this, &QLineEdit::returnPressed, this, [this] {
        const QString code = text().trimmed();
        clear();
        if (!code.isEmpty())
            emit scanned(code);
    });
}
