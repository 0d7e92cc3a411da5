#pragma once

#include <QFont>
#include <QMarginsF>
#include <QRectF>
#include <QObject>
#include <QPointer>
#include <functional>

class DataGrid;
class QPainter;
class QPrinter;

// Prints the shown columns and rows of one grid as the grid shows them: title levels on
// every page, the footer row after the last row, a page header, the text above the grid on
// the first page and the page number at the bottom. Printing and preview go through
// PrintService.
class GridPrinter : public QObject
{
    Q_OBJECT
public:
    enum Option {
        FitToPageWidth = 0x1,      // columns widen or narrow to fill the page width exactly
        StretchRows = 0x2,         // rows grow to show their whole text, word-wrapped
        OptimalColumnWidths = 0x4, // columns sized to their texts instead of the grid's widths
    };
    Q_DECLARE_FLAGS(Options, Option)

    explicit GridPrinter(DataGrid *grid, QObject *parent = nullptr);
    DataGrid *grid() const { return m_grid; }

    // In centimetres; 2.0 on each side unless set.
    void setMargins(const QMarginsF &centimetres) { m_margins = centimetres; }
    const QMarginsF &margins() const { return m_margins; }
    void setHeaderLeftText(const QString &text) { m_headerLeft = text; }
    const QString &headerLeftText() const { return m_headerLeft; }
    void setHeaderCenterText(const QString &text) { m_headerCenter = text; }
    const QString &headerCenterText() const { return m_headerCenter; }
    void setHeaderFont(const QFont &font) { m_headerFont = font; }
    const QFont &headerFont() const { return m_headerFont; }
    void setFooterFont(const QFont &font) { m_footerFont = font; }
    const QFont &footerFont() const { return m_footerFont; }
    // Font of titles, cells, footer row and the text above the grid; "宋体" 9 pt unless set.
    void setPrintFont(const QFont &font) { m_printFont = font; }
    const QFont &printFont() const { return m_printFont; }
    void setOptions(Options options) { m_options = options; }
    Options options() const { return m_options; }
    // Lines ("\n"-separated) printed above the grid on the first page; windows set it just
    // before printing.
    void setTextAboveGrid(const QString &text) { m_textAboveGrid = text; }
    const QString &textAboveGrid() const { return m_textAboveGrid; }

    // Paints a page of its own after the grid's pages (a chart of the rows), inside the
    // margins, with the same painter.
    std::function<void(QPainter &painter, const QRectF &page)> extraPage;
    // Runs after every print or preview, e.g. to clear the text above the grid.
    std::function<void(GridPrinter &)> afterPrint;

    bool print();
    bool preview();
    // Paints all pages; false when the painter could not start on the printer.
    bool render(QPrinter &printer);

private:
    QString jobTitle() const;
    void finished();

    QPointer<DataGrid> m_grid;
    QMarginsF m_margins{2.0, 2.0, 2.0, 2.0};
    QString m_headerLeft;
    QString m_headerCenter;
    QFont m_headerFont;
    QFont m_footerFont;
    QFont m_printFont;
    Options m_options;
    QString m_textAboveGrid;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(GridPrinter::Options)
