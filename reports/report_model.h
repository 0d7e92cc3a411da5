#pragma once

#include "cell_font.h"
#include "cell_symbol.h"
#include "text_layout.h"

#include <QHash>
#include <QList>
#include <QPageLayout>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace ept {
struct File;
}
class QPainter;
class QPrinter;
class TCellInplaceEdit;
class TReportControl;
class TReportLine;

// Rectangles follow the Windows convention of the templates: right and bottom are the
// edges just outside the area. QRect(x, y, width, height) keeps them as x + width, y + height.
inline QRect rectFromEdges(int left, int top, int right, int bottom)
{
    return QRect(left, top, right - left, bottom - top);
}
inline int rightEdge(const QRect &r) { return r.x() + r.width(); }
inline int bottomEdge(const QRect &r) { return r.y() + r.height(); }

// Layout coordinates stay within this bound. A line is never more than a few million pixels
// tall (1000 text lines at the largest font), so a coordinate plus a line's height never
// overflows; a file whose layout would pass the bound is refused.
constexpr int MaxLayoutExtent = 2'000'000'000;
inline int saturated(qint64 v)
{
    return int(std::clamp<qint64>(v, -MaxLayoutExtent, MaxLayoutExtent));
}

enum DiagonalBits {
    LeftDiagonal1 = 0x1,
    LeftDiagonal2 = 0x2,
    LeftDiagonal3 = 0x4,
    RightDiagonal1 = 0x100,
    RightDiagonal2 = 0x200,
    RightDiagonal3 = 0x400,
};

// Result of an editing operation that may be refused.
enum class EditOutcome {
    Done,
    NotApplicable, // its precondition does not hold
    BreaksBlock,   // a merged block would get different edges in different lines
};

enum ReplaceFlags {
    ReplaceAll = 1,
    IgnoreCase = 2,
    WithinText = 4,
};

class TReportCell
{
public:
    explicit TReportCell(TReportLine *line);

    TReportLine *Line() const { return m_line; }
    TReportControl *Control() const;

    TReportCell *OwnerCell() const { return m_ownerCell; }
    const QList<TReportCell *> &MergedCells() const { return m_mergedCells; }
    // Makes cell part of this cell's block (both sides of the link).
    void AddMergedCell(TReportCell *cell);

    int Index() const { return m_index; }
    int Left() const { return m_left; }
    void SetLeft(int left);
    int Width() const { return m_width; }
    void SetWidth(int width);
    QRect CellRect() const { return m_cellRect; }
    QRect TextRect() const { return m_textRect; }

    int MinHeight() const { return m_minHeight; }
    void SetMinHeight(int height) { m_minHeight = height; }
    int RequiredHeight() const { return m_requiredHeight; }
    int BlockHeight() const { return m_blockHeight; }
    int TextMargin() const { return m_textMargin; }
    void SetTextMargin(int margin) { m_textMargin = margin; }

    bool LeftLine() const { return m_leftLine; }
    bool TopLine() const { return m_topLine; }
    bool RightLine() const { return m_rightLine; }
    bool BottomLine() const { return m_bottomLine; }
    void SetLeftLine(bool on);
    void SetTopLine(bool on);
    void SetRightLine(bool on);
    void SetBottomLine(bool on);
    int LeftLineWidth() const { return m_leftLineWidth; }
    int TopLineWidth() const { return m_topLineWidth; }
    int RightLineWidth() const { return m_rightLineWidth; }
    int BottomLineWidth() const { return m_bottomLineWidth; }
    void SetLeftLineWidth(int width);
    void SetTopLineWidth(int width);
    void SetRightLineWidth(int width);
    void SetBottomLineWidth(int width);

    int Diagonals() const { return m_diagonals; }
    void SetDiagonals(int bits) { m_diagonals = bits; }
    ColorRef ForeColor() const { return m_foreColor; }
    void SetForeColor(ColorRef color) { m_foreColor = color; }
    ColorRef BackColor() const { return m_backColor; }
    void SetBackColor(ColorRef color) { m_backColor = color; }
    int HorzAlign() const { return m_horzAlign; }
    void SetHorzAlign(int align) { m_horzAlign = align; }
    int VertAlign() const { return m_vertAlign; }
    void SetVertAlign(int align) { m_vertAlign = align; }

    const QString &Text() const { return m_text; }
    void SetText(const QString &text);
    // Shown as letters or as a barcode of the text.
    CellSymbol Symbol() const { return m_symbol; }
    void SetSymbol(CellSymbol symbol) { m_symbol = symbol; }
    const LogFont &Font() const { return m_font; }
    // Callers end with TReportControl::Relayout, as every font change does.
    void SetFont(const LogFont &font);

    // Layout; see report_layout.cpp.
    void MeasureCell();
    void CalcCellRects();
    int MinimumHeight() const { return m_topLineWidth + m_bottomLineWidth + 2; }
    // The lines and glyphs as painted, laid out on first use after each measuring.
    const CellText &TextLayout() const;

    void PaintCell(QPainter &painter, bool printing) const;

private:
    friend class TReportLine;
    friend class TReportControl;

    // What the height measured from the text depends on.
    struct HeightInputs
    {
        QString text;
        LogFont font;
        int width = 0;
        int textMargin = 0;
        int topLineWidth = 0;
        int bottomLineWidth = 0;
        bool operator==(const HeightInputs &) const = default;
    };
    // What a file said of the cell, written back for as long as the cell is as it was read.
    struct Stored
    {
        QByteArray textBytes;
        HeightInputs inputs;
        CellSymbol symbol = CellSymbol::Text;
        std::optional<int> requiredHeight; // only for a cell outside blocks
    };

    int textWidth() const;
    void measureText();
    void measureMergedCells();
    void borderChanged();
    void setIndex(int index) { m_index = index; }
    HeightInputs heightInputs() const;
    QByteArray textBytesToStore() const;
    int requiredHeightToStore() const;

    TReportLine *m_line;
    TReportCell *m_ownerCell = nullptr;
    QList<TReportCell *> m_mergedCells;
    int m_index = -1;
    int m_left = 0;
    int m_width = 0;
    QRect m_cellRect;
    QRect m_textRect;
    int m_minHeight = 0;
    int m_requiredHeight = 0;
    int m_blockHeight = 0;
    int m_textMargin = 5;
    bool m_leftLine = true;
    bool m_topLine = true;
    bool m_rightLine = true;
    bool m_bottomLine = true;
    int m_leftLineWidth = 1;
    int m_topLineWidth = 1;
    int m_rightLineWidth = 1;
    int m_bottomLineWidth = 1;
    int m_diagonals = 0;
    ColorRef m_foreColor = 0x000000;
    ColorRef m_backColor = 0xFFFFFF;
    int m_horzAlign = 0;
    int m_vertAlign = 1;
    QString m_text;
    CellSymbol m_symbol = CellSymbol::Text;
    LogFont m_font;
    int m_textHeight = 0;
    mutable std::optional<CellText> m_textLayout;
    std::unique_ptr<const Stored> m_stored;
};

class TReportLine
{
public:
    explicit TReportLine(TReportControl *control);
    TReportLine(const TReportLine &) = delete;
    TReportLine &operator=(const TReportLine &) = delete;

    TReportControl *Control() const { return m_control; }
    int CellCount() const { return int(m_cells.size()); }
    TReportCell *GetCell(int index) const { return m_cells.at(size_t(index)).get(); }
    TReportCell *AppendCell();
    TReportCell *InsertCell(int index);
    // Frees the cell; it must no longer be selected, edited or part of a block.
    void RemoveCell(TReportCell *cell);

    int Index() const { return m_index; }
    int ContentHeight() const { return m_contentHeight; }
    int UserHeight() const { return m_userHeight; }
    void SetUserHeight(int height) { m_userHeight = height; }
    int Top() const { return m_top; }
    int Height() const { return std::max(m_userHeight, m_contentHeight); }
    QRect LineRect() const { return m_lineRect; }

    void UpdateLineCells();

private:
    friend class TReportControl;

    TReportControl *m_control;
    std::vector<std::unique_ptr<TReportCell>> m_cells;
    int m_index = 0;
    int m_contentHeight = 0;
    int m_userHeight = 0;
    int m_top = 0;
    QRect m_lineRect;
    qint32 m_reserved = 0; // the file's unclaimed bytes of the line record, written back as read
};

// A one-page cell report: model, layout, painting and printing. One logical unit is 1/96 inch.
class TReportControl : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString Title READ Title WRITE SetTitle)
    Q_PROPERTY(bool ShowGridLine READ ShowGridLine WRITE SetShowGridLine)

public:
    static constexpr int LogicalDpi = 96;
    static constexpr int DefaultMarginMm = 20;

    explicit TReportControl(QWidget *parent = nullptr);
    ~TReportControl() override;

    QString Title() const { return m_title; }
    void SetTitle(const QString &title) { m_title = title; }
    bool ShowGridLine() const { return m_showGridLine; }
    void SetShowGridLine(bool show);

    int LineCount() const { return int(m_lines.size()); }
    TReportLine *GetLine(int index) const { return m_lines.at(size_t(index)).get(); }
    TReportLine *AppendLine();
    void ClearReport();

    const QList<TReportCell *> &SelectedCells() const { return m_selectedCells; }
    // A merged cell stands for its block: its owner is selected.
    void SelectCell(TReportCell *cell);
    void DeselectCell(TReportCell *cell);
    void ClearSelection();
    bool IsSelected(const TReportCell *cell) const;
    // The cell under a point in logical units; a merged cell yields its owner.
    TReportCell *CellAt(QPoint point) const;

    TReportCell *EditingCell() const { return m_editingCell; }
    QWidget *InplaceEditor() const { return m_inplaceEditor; }
    // The in-place editor follows its cell through cellTextChanged.
    void SetInplaceEditor(QWidget *editor, TReportCell *cell);
    // Opens a TCellInplaceEdit on the cell under the point (logical units).
    void BeginCellEdit(QPoint point);
    // Stores the editor's text into its cell and closes the editor.
    void EndCellEdit();

    // Editing operations on the selection. Those returning bool return false, changing
    // nothing, when their precondition does not hold.
    bool NewTable(int columns, int rows);
    bool InsertLine();
    bool AddLine();
    bool DeleteLines();
    EditOutcome InsertCell();
    bool AddCell();
    EditOutcome DeleteCells();
    void ClearCellText();
    EditOutcome CombineCells();
    bool VSplitCell(int count);
    bool SplitCell();
    void SetLineHeight(int height);
    EditOutcome SetCellWidth(int width);
    void SetCellBorders(bool left, bool top, bool right, bool bottom, int leftWidth, int topWidth, int rightWidth,
                        int bottomWidth);
    void SetCellDiagonals(int bits);
    void SetCellFont(const LogFont &font);
    void SetCellColors(ColorRef fore, ColorRef back);
    void SetCellAlign(int horz, int vert);
    void SetCellSymbol(CellSymbol symbol);

    // Returns false and sets error to the text to show the user, and reason to why the file
    // was refused (which field, at which offset) for the log; the report is then unchanged.
    bool LoadFromFile(const QString &path, QString *error = nullptr, QString *reason = nullptr);
    bool LoadFromData(QByteArrayView data, QString *error = nullptr, QString *reason = nullptr);
    bool SaveToFile(const QString &path, QString *error = nullptr) const;
    QByteArray SaveToData() const;

    bool ReplaceText(const QString &oldText, const QString &newText, int flags);

    int Zoom() const { return m_zoom; }
    void SetZoom(int percent);
    int PageWidth() const { return m_pageWidth; }
    int PageHeight() const { return m_pageHeight; }
    // Paper, orientation and printable area of the printer the report is laid out for.
    QPageLayout PageLayout() const { return m_pageLayout; }
    void SetPageLayout(const QPageLayout &layout);
    void UpdatePageSize();

    QMargins GetMargins() const; // millimetres
    void SetMargins(int left, int top, int right, int bottom);
    QMargins MarginsPx() const { return m_marginsPx; }

    bool HeaderOnNewPage() const { return m_headerOnNewPage; }
    void SetHeaderOnNewPage(bool on) { m_headerOnNewPage = on; }
    int MaxDataLines() const { return m_maxDataLines; }
    void SetMaxDataLines(int lines) { m_maxDataLines = lines; }
    int TablesPerPage() const { return m_tablesPerPage; }
    void SetTablesPerPage(int tables) { m_tablesPerPage = tables; }

    void Relayout();
    // Invalidates a rectangle given in logical units.
    void InvalidateLogical(const QRect &rect);

    // Prints the report as one page; false when the printer cannot be started.
    bool PrintPage(QPrinter *printer) const;
    // Prints the reports as the pages of one job, on the paper of the first.
    static bool PrintPages(QPrinter *printer, const QList<const TReportControl *> &pages);
    // Draws the printed page (no outline, marks, grid or selection) into target, in device pixels.
    void PaintPrintedPage(QPainter &painter, const QRect &target) const;

signals:
    void cellTextChanged(TReportCell *cell);
    void zoomChanged(int percent);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    enum class Drag { None, Selecting, LineHeight, ColumnWidth };

    using Lines = std::vector<std::unique_ptr<TReportLine>>;

    void releaseEditor();
    Lines buildLines(const ept::File &file);
    void measureLoadedLines(const Lines &lines) const;
    void paintPageDecoration(QPainter &painter) const;
    void paintGuide(QPainter &painter) const;

    // Editing helpers (report_editing.cpp).
    TReportLine *insertLine(int index);
    void removeLine(TReportLine *line);
    void CopyCellProps(TReportCell *target, TReportCell *source, bool insertMode, bool joinBlock = true);
    void CopyLine(TReportLine *line, TReportLine *source, bool insertMode);
    void MergeInto(TReportCell *owner, TReportCell *cell);
    void ReleaseMerged(TReportCell *owner);
    void repaintCell(const TReportCell *cell);
    // Whether every block keeps one left and one right edge when cells get the given
    // widths (0: removed); cells not listed keep theirs.
    bool blocksStayAligned(const QHash<const TReportCell *, int> &widths) const;

    // Mouse handling (report_mouse.cpp).
    QPoint toLogical(QPoint device) const;
    bool beginBorderDrag(QPoint point);
    void collectColumnCells(TReportCell *cell);
    QRect guideStrip() const;
    void moveGuide(int position);
    void finishLineDrag();
    void finishColumnDrag();
    void selectRubberBand(QPoint point);
    void placeEditor();
    void editorTextChanged();
    Qt::CursorShape cursorAt(QPoint point) const;

    Lines m_lines;
    QList<TReportCell *> m_selectedCells;
    TReportCell *m_editingCell = nullptr;
    QPointer<QWidget> m_inplaceEditor;
    int m_zoom = 100;
    int m_pageWidth = 0;
    int m_pageHeight = 0;
    QPageLayout m_pageLayout;
    QMargins m_marginsPx;
    QMargins m_marginsMm;
    bool m_headerOnNewPage = true;
    int m_maxDataLines = 57;
    int m_tablesPerPage = 1;
    QString m_title = QStringLiteral("eReport");
    bool m_showGridLine = true;

    Drag m_drag = Drag::None;
    bool m_unzoomedByPress = false;
    QPoint m_dragOrigin;
    TReportCell *m_dragCell = nullptr;
    QList<TReportCell *> m_dragCells;
    int m_guide = 0;
    int m_guideMin = 0;
    int m_guideMax = 0;
};

// Trunc(x + 0.5) of the templates' arithmetic: add one half, then drop the fraction toward zero.
int roundHalfUp(double x);
int marginMmToPx(int mm);
// The update rectangle of a paint event in logical units at the given zoom.
QRect logicalUpdateRect(const QRect &device, int zoom);
