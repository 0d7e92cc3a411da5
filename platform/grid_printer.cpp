/*
 * Lays out and prints one grid on a QPrinter. GridPrinter holds the settings, and its render
 * fetches every record of an active data set, starts a painter on the printer and builds a
 * PrintJob. The job's constructor measures in a set order: the page inside the margins, the band
 * heights, column widths, then title levels and row heights, which both need the widths, and
 * finally pages, which need all the heights. paint then draws each page in turn with a new printer
 * page between them. print and preview hand render to PrintService and then run the afterPrint
 * callback.
 */
#include "grid_printer.h"

#include "data_grid.h"
#include "dataset.h"
#include "print_service.h"
#include "title_levels.h"

#include <QFontMetricsF>
#include <QHeaderView>
#include <QPainter>
#include <QPrinter>

namespace {

// Unit conversions and fixed sizes on paper: cell padding per side and the width of cell borders.
constexpr double MmPerInch = 25.4;
constexpr double CmPerInch = 2.54;
constexpr double PaddingMm = 0.8;
constexpr double LineWidthMm = 0.1;

// Rows [firstRow, endRow) of a page; footerRow puts the grid's footer row after them, and a page
// with no rows and footerRow set holds only the footer.
struct PrintPage
{
    qsizetype firstRow = 0;
    qsizetype endRow = 0;
    bool footerRow = false;
};

// One run of the printer over the grid: everything measured in the printer's pixels,
// cut into pages, then painted.
class PrintJob
{
public:
    PrintJob(const GridPrinter &settings, QPrinter &printer);
    void paint(QPainter &painter);
    const QRectF &page() const { return m_page; }

private:
    // At 600 dpi, 0.8 mm becomes 0.8 × 600 / 25.4 ≈ 18.9 printer pixels.
    double mm(double millimetres) const { return millimetres * m_dpi / MmPerInch; }
    // Measured against the printer, so widths and heights come out in its device pixels.
    QFontMetricsF metrics(const QFont &font) const { return QFontMetricsF(font, &m_printer); }
    double wrappedHeight(const QString &text, double width) const;
    void measureColumns();
    double optimalWidth(int column) const;
    void measureTitles();
    void measureRows();
    void paginate();
    double gridTop(bool firstPage) const;
    void paintPage(QPainter &painter, int index);
    void paintPageHeader(QPainter &painter);
    void paintTextAbove(QPainter &painter, double top);
    double paintTitles(QPainter &painter, double top);
    double paintRow(QPainter &painter, double top, qsizetype row);
    void paintFooterRow(QPainter &painter, double top);
    void paintPageNumber(QPainter &painter, int index);
    void paintCell(QPainter &painter, const QRectF &rect, const QString &text, int flags, const CellColors &colors) const;

    const GridPrinter &m_settings;
    const DataGrid &m_grid;
    QPrinter &m_printer;
    const double m_dpi;
    QRectF m_page;
    // m_lefts and m_widths are indexed by position in m_columns, not by grid column number.
    QList<int> m_columns;
    QVector<double> m_lefts;
    QVector<double> m_widths;
    // Box first and last fields are positions in m_columns, matching m_lefts and m_widths.
    TitleLayout m_titles;
    double m_levelHeight = 0;
    double m_lineHeight = 0;
    QVector<double> m_rowHeights;
    double m_headerHeight = 0;
    double m_aboveHeight = 0;
    double m_pageNumberHeight = 0;
    QList<PrintPage> m_pages;
};

PrintJob::PrintJob(const GridPrinter &settings, QPrinter &printer)
    : m_settings(settings), m_grid(*settings.grid()), m_printer(printer), m_dpi(printer.resolution())
{
    const QMarginsF &cm = settings.margins();
    // Margins are in centimetres: 2 cm at 600 dpi is about 472 pixels.
    const double toPixels = m_dpi / CmPerInch;
    // With full-page printing set in render, the paper rect is the painter's coordinate space, so
    // the margins are applied here.
    m_page = printer.paperRect(QPrinter::DevicePixel)
                 .adjusted(cm.left() * toPixels, cm.top() * toPixels, -cm.right() * toPixels, -cm.bottom() * toPixels);
    m_lineHeight = metrics(settings.printFont()).height() + 2 * mm(PaddingMm);
    // No header text gives a zero-height band, which paintPageHeader then skips.
    const bool hasHeader = !settings.headerLeftText().isEmpty() || !settings.headerCenterText().isEmpty();
    m_headerHeight = hasHeader ? metrics(settings.headerFont()).height() + 2 * mm(PaddingMm) : 0;
    const QString &above = settings.textAboveGrid();
    // One line per "\n" plus one, each at the font's line spacing, plus one padding below.
    m_aboveHeight = above.isEmpty() ? 0 : (above.count(u'\n') + 1) * metrics(settings.printFont()).lineSpacing() + mm(PaddingMm);
    m_pageNumberHeight = metrics(settings.footerFont()).height() + 2 * mm(PaddingMm);
    // Titles and rows wrap within the measured widths, and paginate needs all the heights, so the
    // order cannot change.
    measureColumns();
    measureTitles();
    measureRows();
    paginate();
}

double PrintJob::wrappedHeight(const QString &text, double width) const
{
    // The inner width never drops below 1 pixel, and the near-unbounded height lets the text wrap
    // freely.
    const double inner = qMax(1.0, width - 2 * mm(PaddingMm));
    const QRectF bounds = metrics(m_settings.printFont()).boundingRect(QRectF(0, 0, inner, 1e9), Qt::TextWordWrap, text);
    return bounds.height() + 2 * mm(PaddingMm);
}

// Grid widths converted to paper, or the texts' own widths; never wider than the page,
// and exactly as wide with FitToPageWidth.
void PrintJob::measureColumns()
{
    m_columns = m_grid.visibleColumns();
    // Screen widths are scaled by printer dpi over screen dpi: 100 pixels at 96 dpi become 625 at
    // 600 dpi.
    const double screenToPaper = m_dpi / m_grid.logicalDpiX();
    double total = 0;
    for (int c : m_columns) {
        const double width = m_settings.options().testFlag(GridPrinter::OptimalColumnWidths)
                                 ? optimalWidth(c)
                                 : m_grid.horizontalHeader()->sectionSize(c) * screenToPaper;
        m_widths << width;
        total += width;
    }
    // Scaling is proportional: widths 3000 and 2000 on a 4000-wide page become 2400 and 1600. The
    // total > 0 test avoids dividing by zero when there are no columns.
    if (total > 0 && (total > m_page.width() || m_settings.options().testFlag(GridPrinter::FitToPageWidth)))
        for (double &w : m_widths)
            w *= m_page.width() / total;
    double left = m_page.left();
    for (double w : m_widths) {
        m_lefts << left;
        left += w;
    }
}

double PrintJob::optimalWidth(int column) const
{
    const QFontMetricsF fm = metrics(m_settings.printFont());
    // Only the text after the last "|" counts, or the whole title without one.
    double width = fm.horizontalAdvance(m_grid.titleText(column).section(u'|', -1));
    width = qMax(width, fm.horizontalAdvance(m_grid.footerText(column)));
    // Scans every row, so the cost grows with rows × columns.
    for (int row = 0; row < m_grid.rowCount(); ++row)
        width = qMax(width, fm.horizontalAdvance(m_grid.cellText(row, column)));
    return width + 2 * mm(PaddingMm) + mm(LineWidthMm);
}

// All levels get one height: enough for the tallest wrapped title of one level.
void PrintJob::measureTitles()
{
    QStringList titles;
    for (int c : m_columns)
        titles << m_grid.titleText(c);
    m_titles = layoutTitles(titles, m_grid.useMultiTitle());
    m_levelHeight = m_lineHeight;
    for (const TitleBox &box : m_titles.boxes) {
        const double width = m_lefts[box.last] + m_widths[box.last] - m_lefts[box.first];
        // A box spanning several levels shares its wrapped height among them: 60 pixels over 2
        // levels asks for 30 per level.
        m_levelHeight = qMax(m_levelHeight, wrappedHeight(box.text, width) / box.levelSpan);
    }
}

void PrintJob::measureRows()
{
    const bool stretch = m_settings.options().testFlag(GridPrinter::StretchRows);
    // Every row starts at one line; without StretchRows they stay so and long text is elided when
    // painted.
    m_rowHeights.fill(m_lineHeight, m_grid.rowCount());
    if (!stretch)
        return;
    for (int row = 0; row < m_grid.rowCount(); ++row)
        for (qsizetype i = 0; i < m_columns.size(); ++i)
            m_rowHeights[row] = qMax(m_rowHeights[row], wrappedHeight(m_grid.cellText(row, m_columns[i]), m_widths[i]));
}

double PrintJob::gridTop(bool firstPage) const
{
    // The first page starts lower by the text above the grid.
    return m_page.top() + m_headerHeight + (firstPage ? m_aboveHeight : 0) + m_titles.levels * m_levelHeight;
}

// Every page takes at least one row, so a row taller than a page is cut rather than lost.
void PrintJob::paginate()
{
    // The page-number band at the bottom is kept clear of rows.
    const double bottom = m_page.bottom() - m_pageNumberHeight;
    const double footerHeight = m_grid.hasFooter() ? m_lineHeight : 0;
    PrintPage page;
    double y = gridTop(true);
    for (qsizetype row = 0; row < m_rowHeights.size(); ++row) {
        // A row that would cross the bottom starts the next page instead.
        if (row > page.firstRow && y + m_rowHeights[row] > bottom) {
            page.endRow = row;
            m_pages << page;
            page = PrintPage{row, row, false};
            y = gridTop(false);
        }
        y += m_rowHeights[row];
    }
    page.endRow = m_rowHeights.size();
    // The footer joins the last page if it fits or if that page has no rows, as with an empty
    // grid; otherwise it gets a page of its own.
    const bool footerFits = y + footerHeight <= bottom || page.endRow == page.firstRow;
    page.footerRow = footerHeight > 0 && footerFits;
    m_pages << page;
    if (footerHeight > 0 && !footerFits)
        m_pages << PrintPage{page.endRow, page.endRow, true};
}

void PrintJob::paint(QPainter &painter)
{
    for (int i = 0; i < m_pages.size(); ++i) {
        // painter.begin already opened the first page, so new pages come only between pages.
        if (i > 0)
            m_printer.newPage();
        paintPage(painter, i);
    }
}

void PrintJob::paintPage(QPainter &painter, int index)
{
    const PrintPage &page = m_pages[index];
    paintPageHeader(painter);
    double top = m_page.top() + m_headerHeight;
    // Text above the grid only on page 0, matching gridTop(true) used by paginate.
    if (index == 0) {
        paintTextAbove(painter, top);
        top += m_aboveHeight;
    }
    top = paintTitles(painter, top);
    for (qsizetype row = page.firstRow; row < page.endRow; ++row)
        top = paintRow(painter, top, row);
    if (page.footerRow)
        paintFooterRow(painter, top);
    paintPageNumber(painter, index);
}

void PrintJob::paintPageHeader(QPainter &painter)
{
    if (m_headerHeight <= 0)
        return;
    painter.setFont(m_settings.headerFont());
    painter.setPen(Qt::black);
    const QRectF band(m_page.left(), m_page.top(), m_page.width(), m_headerHeight);
    painter.drawText(band, Qt::AlignLeft | Qt::AlignVCenter, m_settings.headerLeftText());
    painter.drawText(band, Qt::AlignHCenter | Qt::AlignVCenter, m_settings.headerCenterText());
}

void PrintJob::paintTextAbove(QPainter &painter, double top)
{
    painter.setFont(m_settings.printFont());
    painter.setPen(Qt::black);
    painter.drawText(QRectF(m_page.left(), top, m_page.width(), m_aboveHeight), Qt::AlignLeft | Qt::AlignTop,
                     m_settings.textAboveGrid());
}

double PrintJob::paintTitles(QPainter &painter, double top)
{
    for (const TitleBox &box : m_titles.boxes) {
        const double left = m_lefts[box.first];
        const QRectF rect(left, top + box.level * m_levelHeight, m_lefts[box.last] + m_widths[box.last] - left,
                          box.levelSpan * m_levelHeight);
        // Titles use the grid's fixed colour as background and print their text black.
        paintCell(painter, rect, box.text, Qt::AlignCenter | Qt::TextWordWrap, {m_grid.fixedColor(), {}});
    }
    return top + m_titles.levels * m_levelHeight;
}

double PrintJob::paintRow(QPainter &painter, double top, qsizetype row)
{
    // Wrapping only with StretchRows, whose rows were measured tall enough for it.
    const int wrap = m_settings.options().testFlag(GridPrinter::StretchRows) ? Qt::TextWordWrap : 0;
    for (qsizetype i = 0; i < m_columns.size(); ++i) {
        const int c = m_columns[i];
        paintCell(painter, QRectF(m_lefts[i], top, m_widths[i], m_rowHeights[row]), m_grid.cellText(int(row), c),
                  int(m_grid.cellAlignment(c)) | wrap, m_grid.cellColors(int(row), c));
    }
    return top + m_rowHeights[row];
}

void PrintJob::paintFooterRow(QPainter &painter, double top)
{
    for (qsizetype i = 0; i < m_columns.size(); ++i) {
        const int c = m_columns[i];
        // The footer row is one line high, with the fixed background and the column's footer text
        // colour.
        paintCell(painter, QRectF(m_lefts[i], top, m_widths[i], m_lineHeight), m_grid.footerText(c),
                  int(m_grid.footerAlignment(c)), {m_grid.fixedColor(), m_grid.column(c).footer.color});
    }
}

void PrintJob::paintPageNumber(QPainter &painter, int index)
{
    painter.setFont(m_settings.footerFont());
    painter.setPen(Qt::black);
    const QRectF band(m_page.left(), m_page.bottom() - m_pageNumberHeight, m_page.width(), m_pageNumberHeight);
    // index + 1 and the page total fill the string's two placeholders.
    painter.drawText(band, Qt::AlignCenter,
                     QStringLiteral("第 %1 页  共 %2 页").arg(index + 1).arg(m_pages.size()));
}

// Cells keep the colours they show on screen (column colours, rows coloured by the
// window); text without a colour of its own prints black.
void PrintJob::paintCell(QPainter &painter, const QRectF &rect, const QString &text, int flags,
                         const CellColors &colors) const
{
    if (colors.background.isValid())
        painter.fillRect(rect, colors.background);
    // Each cell draws its full border, so neighbouring borders overlap on the same line.
    painter.setPen(QPen(Qt::black, mm(LineWidthMm)));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect);
    painter.setPen(colors.text.isValid() ? colors.text : QColor(Qt::black));
    painter.setFont(m_settings.printFont());
    const QRectF inner = rect.adjusted(mm(PaddingMm), 0, -mm(PaddingMm), 0);
    // A one-line cell too narrow for its text shows where it was cut.
    const QString shown = flags & Qt::TextWordWrap
                              ? text
                              : metrics(m_settings.printFont()).elidedText(text, Qt::ElideRight, inner.width());
    painter.drawText(inner, flags, shown);
}

} // namespace

// Printed lists keep the face of the printed forms, whatever the screen's font.
GridPrinter::GridPrinter(DataGrid *grid, QObject *parent)
    : QObject(parent ? parent : grid), m_grid(grid), m_headerFont(QStringLiteral("宋体"), 9),
      m_footerFont(QStringLiteral("宋体"), 9), m_printFont(QStringLiteral("宋体"), 9)
{
    // The header font is enlarged and made bold after construction. With no parent given, the
    // constructor makes the grid the parent.
    m_headerFont.setPointSizeF(14);
    m_headerFont.setBold(true);
}

bool GridPrinter::print()
{
    const bool done =
        PrintService::instance().print(jobTitle(), [this](QPrinter &p) { return render(p); }, m_grid->window());
    // Runs whether or not printing or preview succeeded.
    finished();
    return done;
}

bool GridPrinter::preview()
{
    const bool done =
        PrintService::instance().preview(jobTitle(), [this](QPrinter &p) { return render(p); }, m_grid->window());
    finished();
    return done;
}

bool GridPrinter::render(QPrinter &printer)
{
    // Every record of an active data set is fetched before anything is measured.
    if (DataSet *ds = m_grid->dataSet(); ds && ds->isActive())
        ds->fetchAll();
    // Full-page mode puts the painter's origin at the paper corner, so the margins set here are
    // the only ones.
    printer.setFullPage(true);
    QPainter painter;
    // Nothing is painted and no job is built if the painter cannot start.
    if (!painter.begin(&printer))
        return false;
    PrintJob job(*this, printer);
    job.paint(painter);
    // The extra page gets the same area inside the margins that the grid pages used.
    if (extraPage) {
        printer.newPage();
        extraPage(painter, job.page());
    }
    return painter.end();
}

QString GridPrinter::jobTitle() const
{
    // The job is named after the centre header text, else the left header text, else the window's
    // title.
    if (!m_headerCenter.isEmpty())
        return m_headerCenter;
    return m_headerLeft.isEmpty() ? m_grid->window()->windowTitle() : m_headerLeft;
}

void GridPrinter::finished()
{
    if (afterPrint)
        afterPrint(*this);
}
