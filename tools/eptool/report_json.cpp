/*
 * Turns a loaded report model into the JSON that eptool's json command prints. The page settings
 * sit at the top, followed by an array of lines, each holding its cells with their stored and
 * computed sizes. Rectangles become four-number arrays. A cell that points at other cells, its
 * owner or its merged cells, is written as a [line index, cell index] pair or null, so no cell
 * object is repeated. Font face names are decoded from GBK bytes, and colours are written as
 * #rrggbb names.
 */
#include "report_json.h"

#include "gbk_codec.h"
#include "report_model.h"

#include <QJsonArray>

namespace {

// x and y first, then rightEdge and bottomEdge; the same order is used for lineRect, cellRect and
// textRect.
QJsonArray edges(const QRect &r)
{
    return {r.x(), r.y(), rightEdge(r), bottomEdge(r)};
}

QJsonValue reference(const TReportCell *cell)
{
    if (!cell)
        return QJsonValue::Null;
    return QJsonArray{cell->Line()->Index(), cell->Index()};
}

// The width is kept even when the border is off, so a dump shows a width that would apply once the
// border is switched on.
QJsonObject border(bool on, int width)
{
    return {{"on", on}, {"width", width}};
}

QJsonObject font(const LogFont &f)
{
    // The face name is stored as GBK bytes and decoded to a string; the style flags are
    // nonzero-means-true bytes turned into booleans.
    return {{"face", gbk::decode(f.lfFaceName)}, {"height", f.lfHeight},   {"width", f.lfWidth},
            {"weight", f.lfWeight},              {"italic", f.lfItalic != 0}, {"underline", f.lfUnderline != 0},
            {"strikeOut", f.lfStrikeOut != 0},   {"charSet", f.lfCharSet}};
}

QJsonObject cellToJson(const TReportCell &c)
{
    QJsonArray merged;
    // Each merged cell is written as a reference pair, never as a nested cell object.
    for (const TReportCell *m : c.MergedCells())
        merged.append(reference(m));
    return {
        {"index", c.Index()},
        {"left", c.Left()},
        {"width", c.Width()},
        {"text", c.Text()},
        {"textMargin", c.TextMargin()},
        {"minHeight", c.MinHeight()},
        {"requiredHeight", c.RequiredHeight()},
        {"blockHeight", c.BlockHeight()},
        {"borders",
         QJsonObject{{"left", border(c.LeftLine(), c.LeftLineWidth())},
                     {"top", border(c.TopLine(), c.TopLineWidth())},
                     {"right", border(c.RightLine(), c.RightLineWidth())},
                     {"bottom", border(c.BottomLine(), c.BottomLineWidth())}}},
        {"diagonals", c.Diagonals()},
        {"foreColor", toQColor(c.ForeColor()).name()},
        {"backColor", toQColor(c.BackColor()).name()},
        {"horzAlign", c.HorzAlign()},
        {"vertAlign", c.VertAlign()},
        {"font", font(c.Font())},
        {"cellRect", edges(c.CellRect())},
        {"textRect", edges(c.TextRect())},
        {"owner", reference(c.OwnerCell())},
        {"merged", merged},
    };
}

QJsonArray margins(const QMargins &m)
{
    // Left, top, right, bottom, in the same order for the millimetre and the pixel margins.
    return {m.left(), m.top(), m.right(), m.bottom()};
}

} // namespace

QJsonObject reportToJson(const TReportControl &report)
{
    QJsonArray lines;
    // Lines are written in position order, while each line's own Index() value is written
    // separately, so a mismatch between the two shows in the dump.
    for (int l = 0; l < report.LineCount(); ++l) {
        const TReportLine *line = report.GetLine(l);
        QJsonArray cells;
        for (int i = 0; i < line->CellCount(); ++i)
            cells.append(cellToJson(*line->GetCell(i)));
        lines.append(QJsonObject{{"index", line->Index()},
                                 {"top", line->Top()},
                                 {"height", line->Height()},
                                 {"userHeight", line->UserHeight()},
                                 {"contentHeight", line->ContentHeight()},
                                 {"lineRect", edges(line->LineRect())},
                                 {"cells", cells}});
    }
    return {
        {"title", report.Title()},
        {"landscape", report.PageLayout().orientation() == QPageLayout::Landscape},
        {"pageWidth", report.PageWidth()},
        {"pageHeight", report.PageHeight()},
        {"marginsMm", margins(report.GetMargins())},
        {"marginsPx", margins(report.MarginsPx())},
        {"headerOnNewPage", report.HeaderOnNewPage()},
        {"maxDataLines", report.MaxDataLines()},
        {"tablesPerPage", report.TablesPerPage()},
        {"lines", lines},
    };
}
