#pragma once

#include <QPlainTextEdit>

class TReportCell;

// A borderless, wrapping multi-line editor laid over a cell's text rectangle; Enter
// inserts a line break. It takes the cell's font, colours and horizontal alignment.
class TCellInplaceEdit : public QPlainTextEdit
{
    Q_OBJECT
public:
    TCellInplaceEdit(TReportCell *cell, QWidget *parent);

    TReportCell *Cell() const { return m_cell; }
    // The text in the cell's form: line breaks are CR LF.
    QString CellText() const;
    void SetCellText(const QString &text);

private:
    TReportCell *m_cell;
};
