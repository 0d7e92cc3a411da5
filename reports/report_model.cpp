/*
 * Implements the cell report model: cells, lines and the control that owns them, plus loading and
 * saving templates through ept::parse and ept::serialize, text replacement, zoom, page size and
 * margins. Cell setters act only on a real change, then remeasure the cell and recompute its
 * rectangles; SetText goes on to lay out the whole control again. Loading builds and measures the
 * new lines apart from the control and checks them against the layout bound, so the control
 * changes only when the file is accepted. Saving writes each line and cell back, and a cell still
 * as it was read keeps the bytes and height the file held.
 */
#include "report_model.h"

#include "ept_format.h"
#include "gbk_codec.h"

#include <QFile>
#include <QHash>
#include <QPageSize>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSaveFile>

#include <cmath>
#include <limits>

namespace {

// The message shown to the user for any refused file; the detailed cause goes to the reason
// instead.
const QString OpenFileError = QStringLiteral("打开文件错误");
// Applied by SetWidth and on load: a width of 3 becomes 10.
constexpr int MinCellWidth = 10;

// The current printer's paper and printable area; A4 without margins when none is installed.
QPageLayout currentPrinterLayout()
{
    // Without a default printer the report is laid out on A4 portrait with no margins; otherwise
    // on the paper and printable area that printer reports at high resolution.
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull())
        return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF());
    QPrinter printer(info, QPrinter::HighResolution);
    return printer.pageLayout();
}

// 25.4 mm to the inch at 96 logical units per inch: 210 mm gives 793.7, rounded to 794.
int mmToLogical(qreal mm)
{
    return roundHalfUp(mm * TReportControl::LogicalDpi / 25.4);
}

// Letter case of a to z only, as the whole-text comparison of ReplaceText wants.
QString asciiUpper(const QString &s)
{
    // Only a to z are folded, so other letters stay as they are: "é" does not match "É" under
    // IgnoreCase.
    QString out = s;
    for (QChar &c : out) {
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 'a' + 'A');
    }
    return out;
}

// An empty search text changes nothing. With ReplaceAll every occurrence is replaced; otherwise
// only the first one found, under the same case rule.
QString replacedWithin(const QString &text, const QString &oldText, const QString &newText, int flags)
{
    if (oldText.isEmpty())
        return text;
    const Qt::CaseSensitivity cs = (flags & IgnoreCase) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    QString result = text;
    if (flags & ReplaceAll)
        return result.replace(oldText, newText, cs);
    const qsizetype at = result.indexOf(oldText, 0, cs);
    return at < 0 ? result : result.replace(at, oldText.size(), newText);
}

// Setters act only on a change.
template <typename T>
bool assign(T &field, T value)
{
    // Returns whether the field changed, so callers remeasure only then.
    if (field == value)
        return false;
    field = value;
    return true;
}

ept::Edges edgesOf(const QRect &r)
{
    // Left, top and the exclusive right and bottom edges, as the file stores them.
    return {r.x(), r.y(), rightEdge(r), bottomEdge(r)};
}

// Why lines measured for a file cannot be laid out within the bound; empty when they can.
QString beyondLayoutBound(const std::vector<std::unique_ptr<TReportLine>> &lines, const ept::File &f)
{
    // Stacks the lines from the top margin as Relayout does, summing in 64 bits so the total
    // cannot overflow. The first line whose bottom passes the bound is named by index and by its
    // record offset in the file.
    qint64 bottom = f.marginsPx[1];
    for (size_t l = 0; l < lines.size(); ++l) {
        bottom += lines[l]->Height();
        if (bottom > MaxLayoutExtent) {
            return QStringLiteral("line %1 at offset %2: its bottom would be at %3 pixels, beyond the %4 "
                                  "in which a report can be laid out")
                .arg(l)
                .arg(ept::lineRecordOffset(f, qsizetype(l)))
                .arg(bottom)
                .arg(MaxLayoutExtent);
        }
    }
    return {};
}

} // namespace

// 2.5 gives 3, but -2.5 gives -2, since truncation is toward zero.
int roundHalfUp(double x)
{
    // Saturates instead of overflowing, for zoomed or scaled sizes of huge reports.
    return int(std::clamp(std::trunc(x + 0.5), double(std::numeric_limits<int>::min()),
                          double(std::numeric_limits<int>::max())));
}

// 20 mm gives 20 × 96 / 25 = 76.8, rounded to 77 pixels.
int marginMmToPx(int mm)
{
    // Millimetres to pixels divide by 25, not 25.4: templates have always been laid out so.
    return roundHalfUp(mm * double(TReportControl::LogicalDpi) / 25);
}

// ---------------------------------------------------------------- TReportCell

TReportCell::TReportCell(TReportLine *line) : m_line(line) {}

TReportControl *TReportCell::Control() const
{
    return m_line->Control();
}

void TReportCell::AddMergedCell(TReportCell *cell)
{
    // Sets only the two links; measuring the block is left to the caller.
    cell->m_ownerCell = this;
    m_mergedCells.append(cell);
}

void TReportCell::SetLeft(int left)
{
    // Rectangles are recomputed only on a change, with the line's current top.
    if (m_left == left)
        return;
    m_left = left;
    CalcCellRects();
}

void TReportCell::SetWidth(int width)
{
    // Clamped before the comparison, so asking for 0 on a cell already at 10 does nothing. A new
    // width rewraps the text, hence the remeasuring.
    width = std::max(width, MinCellWidth);
    if (m_width == width)
        return;
    m_width = width;
    MeasureCell();
    CalcCellRects();
}

void TReportCell::borderChanged()
{
    // Top and bottom line widths enter the needed height and the text rectangle, so any border
    // change remeasures and recomputes both.
    MeasureCell();
    CalcCellRects();
}

void TReportCell::SetLeftLine(bool on)
{
    if (assign(m_leftLine, on))
        borderChanged();
}

void TReportCell::SetTopLine(bool on)
{
    if (assign(m_topLine, on))
        borderChanged();
}

void TReportCell::SetRightLine(bool on)
{
    if (assign(m_rightLine, on))
        borderChanged();
}

void TReportCell::SetBottomLine(bool on)
{
    if (assign(m_bottomLine, on))
        borderChanged();
}

void TReportCell::SetLeftLineWidth(int width)
{
    if (assign(m_leftLineWidth, width))
        borderChanged();
}

void TReportCell::SetTopLineWidth(int width)
{
    if (assign(m_topLineWidth, width))
        borderChanged();
}

void TReportCell::SetRightLineWidth(int width)
{
    if (assign(m_rightLineWidth, width))
        borderChanged();
}

void TReportCell::SetBottomLineWidth(int width)
{
    if (assign(m_bottomLineWidth, width))
        borderChanged();
}

void TReportCell::SetText(const QString &text)
{
    // After measuring, the own line takes the new height and the whole report is laid out again,
    // since lines below may move. cellTextChanged goes out only for the cell being edited; the
    // constructor connects it to placeEditor.
    if (m_text == text)
        return;
    m_text = text;
    MeasureCell();
    m_line->UpdateLineCells();
    TReportControl *control = Control();
    control->Relayout();
    if (control->EditingCell() == this)
        emit control->cellTextChanged(this);
}

TReportCell::HeightInputs TReportCell::heightInputs() const
{
    // A snapshot of what the measured height depends on, compared with the one taken at load.
    return {m_text, m_font, m_width, m_textMargin, m_topLineWidth, m_bottomLineWidth};
}

// Texts the user did not edit keep their bytes, also those that are no valid GBK.
QByteArray TReportCell::textBytesToStore() const
{
    // The stored bytes are reused only while both the text and the symbol are as read. Otherwise
    // the text is encoded to GBK within MaxTextBytes less the trailer's length, so the trailer
    // always fits.
    if (m_stored && m_stored->inputs.text == m_text && m_stored->symbol == m_symbol)
        return m_stored->textBytes;
    const QByteArray trailer = symbolTrailer(m_symbol);
    return gbk::encode(m_text, ept::MaxTextBytes - int(trailer.size())) + trailer;
}

// The height a file stored stands while nothing it depends on has changed; the layout uses
// the measured one all the same.
int TReportCell::requiredHeightToStore() const
{
    // Cells of a block always write the measured height.
    const bool plain = !m_ownerCell && m_mergedCells.isEmpty();
    if (plain && m_stored && m_stored->requiredHeight && m_stored->inputs == heightInputs())
        return *m_stored->requiredHeight;
    return m_requiredHeight;
}

void TReportCell::SetFont(const LogFont &font)
{
    // Only the text height is measured again; rectangles and line heights wait for the caller's
    // relayout.
    if (m_font == font)
        return;
    m_font = font;
    MeasureCell();
}

// ---------------------------------------------------------------- TReportLine

TReportLine::TReportLine(TReportControl *control) : m_control(control) {}

TReportCell *TReportLine::AppendCell()
{
    m_cells.push_back(std::make_unique<TReportCell>(this));
    // The new cell's index is its position at the end of the line.
    m_cells.back()->m_index = int(m_cells.size()) - 1;
    return m_cells.back().get();
}

TReportCell *TReportLine::InsertCell(int index)
{
    // index must lie from 0 to CellCount. The cells after it keep their old indices until
    // UpdateLineCells renumbers them.
    const auto at = m_cells.insert(m_cells.begin() + index, std::make_unique<TReportCell>(this));
    (*at)->m_index = index;
    return at->get();
}

void TReportLine::RemoveCell(TReportCell *cell)
{
    // The unique_ptr frees the cell; the cells after it are not renumbered here.
    std::erase_if(m_cells, [cell](const auto &c) { return c.get() == cell; });
}

// ---------------------------------------------------------------- TReportControl

TReportControl::TReportControl(QWidget *parent)
    : QWidget(parent)
    , m_pageLayout(currentPrinterLayout())
    , m_marginsPx(marginMmToPx(DefaultMarginMm), marginMmToPx(DefaultMarginMm), marginMmToPx(DefaultMarginMm),
                  marginMmToPx(DefaultMarginMm))
    , m_marginsMm(DefaultMarginMm, DefaultMarginMm, DefaultMarginMm, DefaultMarginMm)
{
    // Tells Qt the widget paints every pixel it is asked for, so no background is cleared first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The cursor tells where a click selects, edits or drags a border.
    setMouseTracking(true);
    // The in-place editor moves with its cell whenever that cell's text changes.
    connect(this, &TReportControl::cellTextChanged, this, &TReportControl::placeEditor);
    // Sets the page size from the printer's printable area and sizes the widget to it.
    UpdatePageSize();
}

TReportControl::~TReportControl()
{
    releaseEditor();
}

void TReportControl::SetShowGridLine(bool show)
{
    if (m_showGridLine == show)
        return;
    // Repaints only on a change.
    m_showGridLine = show;
    update();
}

TReportLine *TReportControl::AppendLine()
{
    m_lines.push_back(std::make_unique<TReportLine>(this));
    // The new line's index is its position at the end.
    m_lines.back()->m_index = int(m_lines.size()) - 1;
    return m_lines.back().get();
}

void TReportControl::releaseEditor()
{
    if (m_inplaceEditor) {
        // Its last signals must not reach a cell that is going.
        m_inplaceEditor->disconnect(this);
        delete m_inplaceEditor;
    }
    // Both pointers are cleared even when the editor has already gone, since the QPointer then
    // reads null.
    m_inplaceEditor = nullptr;
    m_editingCell = nullptr;
}

void TReportControl::ClearReport()
{
    // The selection and the editor hold raw cell pointers, so they are dropped before the lines
    // free their cells.
    m_selectedCells.clear();
    releaseEditor();
    m_lines.clear();
    update();
}

void TReportControl::SelectCell(TReportCell *cell)
{
    // A merged cell is replaced by its owner, and a cell already selected is not added twice; only
    // its rectangle is repainted.
    if (cell && cell->OwnerCell())
        cell = cell->OwnerCell();
    if (!cell || m_selectedCells.contains(cell))
        return;
    m_selectedCells.append(cell);
    InvalidateLogical(cell->CellRect());
}

void TReportControl::DeselectCell(TReportCell *cell)
{
    // No owner lookup here: only a pointer that is in the list is removed and repainted.
    if (!m_selectedCells.removeOne(cell))
        return;
    InvalidateLogical(cell->CellRect());
}

bool TReportControl::IsSelected(const TReportCell *cell) const
{
    if (cell && cell->OwnerCell())
        cell = cell->OwnerCell();
    return cell && m_selectedCells.contains(const_cast<TReportCell *>(cell));
}

TReportCell *TReportControl::CellAt(QPoint point) const
{
    // A line covers its top up to, but not including, top plus height; a cell likewise in width.
    // Points in the margins or past the last line yield null.
    for (const auto &line : m_lines) {
        if (point.y() < line->Top() || point.y() >= line->Top() + line->Height())
            continue;
        for (const auto &cell : line->m_cells) {
            if (point.x() >= cell->Left() && point.x() < cell->Left() + cell->Width())
                return cell->OwnerCell() ? cell->OwnerCell() : cell.get();
        }
    }
    return nullptr;
}

void TReportControl::ClearSelection()
{
    // Repainted before the list is emptied, while the rectangles are still at hand.
    for (TReportCell *cell : std::as_const(m_selectedCells))
        InvalidateLogical(cell->CellRect());
    m_selectedCells.clear();
}

void TReportControl::SetInplaceEditor(QWidget *editor, TReportCell *cell)
{
    m_inplaceEditor = editor;
    // Without an editor no cell counts as being edited. The editor held before is not deleted
    // here.
    m_editingCell = editor ? cell : nullptr;
}

bool TReportControl::LoadFromFile(const QString &path, QString *error, QString *reason)
{
    QFile file(path);
    // When the file cannot be opened, both error and reason get the file's error text.
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        if (reason)
            *reason = file.errorString();
        return false;
    }
    return LoadFromData(file.readAll(), error, reason);
}

bool TReportControl::LoadFromData(QByteArrayView data, QString *error, QString *reason)
{
    // error gets the general message and reason the detail; the lambda returns false so callers
    // can return it directly.
    const auto refuse = [error, reason](const QString &why) {
        if (error)
            *error = OpenFileError;
        if (reason)
            *reason = why;
        return false;
    };
    ept::ParseError parseError;
    const std::optional<ept::File> parsed = ept::parse(data, &parseError);
    if (!parsed)
        return refuse(parseError.toString());
    const ept::File &f = *parsed;
    // An empty cell measures differently while an editor is open anywhere.
    EndCellEdit();
    // Built and measured apart from the control, so a refused file leaves the report as it was.
    Lines lines = buildLines(f);
    measureLoadedLines(lines);
    if (const QString overflow = beyondLayoutBound(lines, f); !overflow.isEmpty())
        return refuse(overflow);

    // Nothing in the control changes before this point.
    m_pageLayout.setOrientation(f.orientation ? QPageLayout::Landscape : QPageLayout::Portrait);
    ClearSelection();
    // The zoom is reset to 100, and zoomChanged is sent only when it was something else.
    const bool zoomed = m_zoom != 100;
    m_zoom = 100;
    m_pageWidth = f.pageWidth;
    m_pageHeight = f.pageHeight;
    m_marginsPx = QMargins(f.marginsPx[0], f.marginsPx[1], f.marginsPx[2], f.marginsPx[3]);
    m_marginsMm = QMargins(f.marginsMm[0], f.marginsMm[1], f.marginsMm[2], f.marginsMm[3]);
    m_headerOnNewPage = f.headerOnNewPage;
    m_maxDataLines = f.maxDataLines;
    m_tablesPerPage = f.tablesPerPage;
    // The old lines are freed here; the selection was cleared above.
    m_lines = std::move(lines);
    // Relayout places the new lines, and UpdatePageSize sets the page size from the page layout
    // and resizes the widget.
    Relayout();
    UpdatePageSize();
    update();
    if (zoomed)
        emit zoomChanged(m_zoom);
    return true;
}

TReportControl::Lines TReportControl::buildLines(const ept::File &f)
{
    // First pass: every line and its cells are created, so block links to cells in later lines can
    // be resolved in the second pass.
    Lines lines;
    lines.reserve(size_t(f.lines.size()));
    for (const ept::Line &record : f.lines) {
        TReportLine *line = lines.emplace_back(std::make_unique<TReportLine>(this)).get();
        line->m_index = int(lines.size()) - 1;
        line->m_userHeight = record.userHeight;
        line->m_reserved = record.reserved;
        for (qsizetype i = 0; i < record.cells.size(); ++i)
            line->AppendCell();
    }
    for (qsizetype l = 0; l < f.lines.size(); ++l) {
        for (qsizetype i = 0; i < f.lines[l].cells.size(); ++i) {
            const ept::Cell &c = f.lines[l].cells[i];
            TReportCell *cell = lines[size_t(l)]->GetCell(int(i));
            cell->m_textMargin = c.textMargin;
            // Widths below the minimum are raised, as SetWidth does.
            cell->m_width = std::max(c.width, MinCellWidth);
            cell->m_minHeight = c.minHeight;
            // Measured again for block top cells only; the others keep what the file says.
            cell->m_blockHeight = c.blockHeight;
            cell->m_leftLine = c.leftLine;
            cell->m_leftLineWidth = c.leftLineWidth;
            cell->m_topLine = c.topLine;
            cell->m_topLineWidth = c.topLineWidth;
            cell->m_rightLine = c.rightLine;
            cell->m_rightLineWidth = c.rightLineWidth;
            cell->m_bottomLine = c.bottomLine;
            cell->m_bottomLineWidth = c.bottomLineWidth;
            cell->m_diagonals = c.diagonals;
            cell->m_foreColor = c.foreColor;
            cell->m_backColor = c.backColor;
            cell->m_horzAlign = c.horzAlign;
            cell->m_vertAlign = c.vertAlign;
            // Bytes up to the first NUL are the GBK text, and those after it are the symbol
            // trailer. A text without a NUL is plain text.
            const qsizetype nul = c.text.indexOf('\0');
            cell->m_text = gbk::decode(QByteArrayView(c.text).first(nul < 0 ? c.text.size() : nul));
            cell->m_symbol = nul < 0 ? CellSymbol::Text : symbolOfTrailer(QByteArrayView(c.text).sliced(nul + 1));
            cell->m_font = c.font;
            for (const ept::CellRef &m : c.merged)
                cell->AddMergedCell(lines[size_t(m.line)]->GetCell(m.cell));
            // Keeps the raw bytes and the height inputs as read; the file's required height is
            // kept for a plain cell only.
            const bool plain = c.owner.isNone() && c.merged.isEmpty();
            cell->m_stored.reset(new TReportCell::Stored{c.text, cell->heightInputs(), cell->m_symbol,
                                                         plain ? std::optional<int>(c.requiredHeight) : std::nullopt});
        }
    }
    return lines;
}

// Heights are measured again with this machine's fonts, so that no text is clipped: cells
// outside blocks first, since a block's bottom line grows by what its other lines lack.
void TReportControl::measureLoadedLines(const Lines &lines) const
{
    for (const auto &line : lines) {
        for (const auto &cell : line->m_cells) {
            if (!cell->OwnerCell() && cell->MergedCells().isEmpty())
                cell->MeasureCell();
        }
    }
    for (const auto &line : lines) {
        for (const auto &cell : line->m_cells) {
            if (!cell->MergedCells().isEmpty())
                cell->MeasureCell();
        }
    }
    // Each line then takes its content height from the heights just measured; beyondLayoutBound
    // sums these.
    for (const auto &line : lines)
        line->UpdateLineCells();
}

QByteArray TReportControl::SaveToData() const
{
    // Maps each cell to its line and position, so owner and merged links are written as positions.
    QHash<const TReportCell *, ept::CellRef> refs;
    for (int l = 0; l < LineCount(); ++l) {
        for (int i = 0; i < GetLine(l)->CellCount(); ++i)
            refs.insert(GetLine(l)->GetCell(i), ept::CellRef{l, i});
    }
    ept::File f;
    // 1 for landscape, 0 for portrait, as LoadFromData reads it.
    f.orientation = m_pageLayout.orientation() == QPageLayout::Landscape ? 1 : 0;
    f.pageWidth = m_pageWidth;
    f.pageHeight = m_pageHeight;
    f.marginsPx = {m_marginsPx.left(), m_marginsPx.top(), m_marginsPx.right(), m_marginsPx.bottom()};
    f.marginsMm = {m_marginsMm.left(), m_marginsMm.top(), m_marginsMm.right(), m_marginsMm.bottom()};
    f.headerOnNewPage = m_headerOnNewPage;
    f.maxDataLines = m_maxDataLines;
    f.tablesPerPage = m_tablesPerPage;
    for (const auto &line : m_lines) {
        ept::Line &l = f.lines.emplace_back();
        // Index, top and rectangles are written as the last layout left them.
        l.index = line->m_index;
        l.contentHeight = line->m_contentHeight;
        l.userHeight = line->m_userHeight;
        l.top = line->m_top;
        l.lineRect = edgesOf(line->m_lineRect);
        l.reserved = line->m_reserved;
        for (const auto &cell : line->m_cells) {
            ept::Cell &c = l.cells.emplace_back();
            c.textMargin = cell->m_textMargin;
            c.index = cell->m_index;
            c.left = cell->m_left;
            c.width = cell->m_width;
            c.cellRect = edgesOf(cell->m_cellRect);
            c.textRect = edgesOf(cell->m_textRect);
            c.minHeight = cell->m_minHeight;
            c.requiredHeight = cell->requiredHeightToStore();
            c.blockHeight = cell->m_blockHeight;
            c.leftLine = cell->m_leftLine;
            c.leftLineWidth = cell->m_leftLineWidth;
            c.topLine = cell->m_topLine;
            c.topLineWidth = cell->m_topLineWidth;
            c.rightLine = cell->m_rightLine;
            c.rightLineWidth = cell->m_rightLineWidth;
            c.bottomLine = cell->m_bottomLine;
            c.bottomLineWidth = cell->m_bottomLineWidth;
            c.diagonals = cell->m_diagonals;
            c.foreColor = cell->m_foreColor;
            c.backColor = cell->m_backColor;
            c.horzAlign = cell->m_horzAlign;
            c.vertAlign = cell->m_vertAlign;
            c.text = cell->textBytesToStore();
            c.font = cell->m_font;
            if (cell->m_ownerCell)
                c.owner = refs.value(cell->m_ownerCell);
            for (const TReportCell *m : cell->m_mergedCells)
                c.merged.append(refs.value(m));
        }
    }
    return ept::serialize(f);
}

bool TReportControl::SaveToFile(const QString &path, QString *error) const
{
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the old file in place.
    const bool ok = file.open(QIODevice::WriteOnly) && file.write(SaveToData()) >= 0 && file.commit();
    if (!ok && error)
        *error = file.errorString();
    return ok;
}

bool TReportControl::ReplaceText(const QString &oldText, const QString &newText, int flags)
{
    // Cells are visited line by line, left to right. Each change goes through SetText, so every
    // changed cell lays the report out again. Example: with cells "ab" and "xaby", old text "ab",
    // new text "c" and WithinText with ReplaceAll, the cells become "c" and "xcy"; without
    // WithinText only the first cell matches.
    bool changed = false;
    for (const auto &line : m_lines) {
        for (const auto &cell : line->m_cells) {
            QString result;
            if (flags & WithinText) {
                result = replacedWithin(cell->m_text, oldText, newText, flags);
                // A cell the replacement leaves unchanged does not count as a change.
                if (result == cell->m_text)
                    continue;
            } else {
                const bool match = (flags & IgnoreCase) ? asciiUpper(cell->m_text) == asciiUpper(oldText)
                                                        : cell->m_text == oldText;
                if (!match)
                    continue;
                result = newText;
            }
            cell->SetText(result);
            changed = true;
            // Without ReplaceAll the pass ends after the first cell changed.
            if (!(flags & ReplaceAll))
                return true;
        }
    }
    return changed;
}

void TReportControl::SetZoom(int percent)
{
    // Zoom is at least 1, so 0 or a negative value becomes 1. Any cell edit ends before the scale
    // changes.
    percent = std::max(percent, 1);
    if (m_zoom == percent)
        return;
    EndCellEdit();
    m_zoom = percent;
    UpdatePageSize();
    update();
    emit zoomChanged(percent);
}

void TReportControl::SetPageLayout(const QPageLayout &layout)
{
    m_pageLayout = layout;
    UpdatePageSize();
    update();
}

void TReportControl::UpdatePageSize()
{
    // The printable area in millimetres becomes logical units, at least 1 each way. For example
    // 170 mm gives 643, and at zoom 200 the widget is 1286 wide.
    const QRectF printable = m_pageLayout.paintRect(QPageLayout::Millimeter);
    m_pageWidth = std::max(1, mmToLogical(printable.width()));
    m_pageHeight = std::max(1, mmToLogical(printable.height()));
    resize(roundHalfUp(m_pageWidth * m_zoom / 100.0), roundHalfUp(m_pageHeight * m_zoom / 100.0));
}

QMargins TReportControl::GetMargins() const
{
    // The margins as set, in millimetres; the pixel margins are derived from these.
    return m_marginsMm;
}

void TReportControl::SetMargins(int left, int top, int right, int bottom)
{
    const QMargins mm(left, top, right, bottom);
    // An unchanged set of margins does nothing. Otherwise lines start at the new top margin and
    // cells at the new left one, hence the relayout.
    if (mm == m_marginsMm)
        return;
    m_marginsMm = mm;
    m_marginsPx = QMargins(marginMmToPx(left), marginMmToPx(top), marginMmToPx(right), marginMmToPx(bottom));
    Relayout();
    update();
}
