/*
 * Sets up a frameless plain-text editor with no scroll bars that takes one cell's font, colours
 * and horizontal alignment. It converts line breaks between the editor's LF and the cell's CR LF
 * in both directions, and it loads the cell's text last, after the look is in place.
 */
#include "cell_inplace_edit.h"

#include "report_model.h"

#include <QScrollBar>
#include <QTextOption>

namespace {

// Alignment code 1 centres and 2 right-aligns. Any other value, negative or out of range included,
// falls back to left.
Qt::Alignment alignmentOf(int horzAlign)
{
    switch (horzAlign) {
    case 1: return Qt::AlignHCenter;
    case 2: return Qt::AlignRight;
    default: return Qt::AlignLeft;
    }
}

} // namespace

TCellInplaceEdit::TCellInplaceEdit(TReportCell *cell, QWidget *parent) : QPlainTextEdit(parent), m_cell(cell)
{
    setFrameShape(QFrame::NoFrame);
    setContentsMargins(0, 0, 0, 0);
    setViewportMargins(0, 0, 0, 0);
    document()->setDocumentMargin(0);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTabChangesFocus(true);

    // The option is set on the document, so alignment and wrapping apply to every paragraph. The
    // wrap mode still breaks a word too long for the cell's width.
    QTextOption option = document()->defaultTextOption();
    option.setAlignment(alignmentOf(cell->HorzAlign()));
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    document()->setDefaultTextOption(option);

    QFont font = cell->Font().toQFont();
    const LogFont &lf = cell->Font();
    // The weight decides bold: 700 or more is bold, so 400 stays regular.
    font.setBold(lf.lfWeight >= 700);
    setFont(font);
    QPalette colours = palette();
    colours.setColor(QPalette::Base, toQColor(cell->BackColor()));
    colours.setColor(QPalette::Text, toQColor(cell->ForeColor()));
    setPalette(colours);
    SetCellText(cell->Text());
}

QString TCellInplaceEdit::CellText() const
{
    QString text = toPlainText();
    // Each LF becomes CR LF, so "a\nb" is returned as "a\r\nb".
    return text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
}

void TCellInplaceEdit::SetCellText(const QString &text)
{
    QString plain = text;
    // CR LF is replaced before a lone CR. Otherwise "a\r\nb" would become "a\n\nb" and gain an
    // empty line.
    plain.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // When the text already matches, nothing is replaced and the cursor stays where it is.
    if (plain == toPlainText())
        return;
    // Signals stay blocked until the end of scope, so loading text programmatically emits no
    // change notifications.
    const QSignalBlocker quiet(this);
    setPlainText(plain);
}
