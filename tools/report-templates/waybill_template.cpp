/*
 * Builds the four shipped print templates by filling an empty TReportControl row by row and then
 * styling cells through the control's selection. addRow appends a line of fixed-width cells,
 * relayouts and only then sets their texts, returning the cells so later steps can address them.
 * Each styling call (SetCellFont, SetCellAlign, SetCellColors, SetCellBorders, SetCellSymbol) acts
 * on the current selection, so every one of them follows a select or a helper that selects.
 * Bracketed text such as "[单据号]" is kept in the cell texts as written; the pre-printed waybill
 * reuses the plain form and keeps only the first bracketed part of each cell.
 */
#include "waybill_template.h"

#include "report_model.h"

#include <QList>

namespace {

// One cell of a row to be added: its width in the report's units and the text it starts with.
struct Cell
{
    int width;
    QString text;
};

// Background given to label and header cells, paired with black text in every SetCellColors call
// here.
constexpr ColorRef HeaderShade = 0xE8E8E8;
// Width that every row of the waybill and manifest must add up to; the label passes its own
// narrower width instead.
constexpr int FormWidth = 640;

// Appends one line of the given height and one cell per entry with its width, relayouts, and only
// then sets the texts on the cells read back by index. The widths must sum to formWidth, which
// only the assertion in debug builds checks; the manifest title, for example, is 160 + 360 + 120 =
// 640. The returned list holds the row's cells in order, so callers can pass them to the styling
// helpers.
QList<TReportCell *> addRow(TReportControl &report, const QList<Cell> &cells, int height, int formWidth = FormWidth)
{
    TReportLine *line = report.AppendLine();
    line->SetUserHeight(height);
    int width = 0;
    for (const Cell &c : cells) {
        line->AppendCell()->SetWidth(c.width);
        width += c.width;
    }
    Q_ASSERT(width == formWidth);
    report.Relayout();
    QList<TReportCell *> made;
    for (int i = 0; i < cells.size(); ++i) {
        line->GetCell(i)->SetText(cells[i].text);
        made << line->GetCell(i);
    }
    return made;
}

// Replaces the whole selection with exactly these cells, which the next Set… call on the report
// then applies to; an empty list leaves nothing selected.
void select(TReportControl &report, const QList<TReportCell *> &cells)
{
    report.ClearSelection();
    for (TReportCell *cell : cells)
        report.SelectCell(cell);
}

// The pixel size is stored negated in lfHeight, and the weight is 700 for bold, 400 otherwise; all
// other LogFont fields keep their defaults.
LogFont font(int pixels, bool bold)
{
    LogFont f;
    f.lfHeight = -pixels;
    f.lfWeight = bold ? 700 : 400;
    return f;
}

// Every other cell from the first: the labels of a label-value row.
QList<TReportCell *> labels(const QList<TReportCell *> &row)
{
    QList<TReportCell *> out;
    // For a row [label, value, label, value] this keeps indexes 0 and 2; a row of odd length also
    // keeps its last cell.
    for (qsizetype i = 0; i < row.size(); i += 2)
        out << row[i];
    return out;
}

void noBorders(TReportControl &report, const QList<TReportCell *> &cells)
{
    select(report, cells);
    // All four border flags are false; the four widths of 1 are passed along with them.
    report.SetCellBorders(false, false, false, false, 1, 1, 1, 1);
}

void showAs(TReportControl &report, const QList<TReportCell *> &cells, CellSymbol symbol)
{
    select(report, cells);
    // After the symbol the same cells get alignment 1, 1, the values this file also gives its
    // titles and label cells.
    report.SetCellSymbol(symbol);
    report.SetCellAlign(1, 1);
}

} // namespace

// Declared ahead so that the plain and the pre-printed waybill, both defined before it, build the
// same form.
static void buildWaybillForm(TReportControl &report);

void buildWaybillTemplate(TReportControl &report)
{
    buildWaybillForm(report);
}

void buildPrePrintedWaybillTemplate(TReportControl &report)
{
    // The form is printed already: only the values, at the places of the plain form, with
    // its labels left blank and no borders.
    buildWaybillForm(report);
    QList<TReportCell *> all;
    for (int l = 0; l < report.LineCount(); ++l) {
        for (int c = 0; c < report.GetLine(l)->CellCount(); ++c) {
            TReportCell *cell = report.GetLine(l)->GetCell(c);
            const QString text = cell->Text();
            // Keeps from the first '[' up to the first ']' after it: "托运单号：[单据号]" becomes "[单据号]",
            // "￥[合计费用]" drops its ￥, and a plain label such as "托运人" becomes empty. Only the first
            // bracketed pair of a cell survives.
            const qsizetype open = text.indexOf(u'['), close = text.indexOf(u']', open);
            cell->SetText(open < 0 || close < 0 ? QString() : text.mid(open, close - open + 1));
            // Cells that report an owner cell still get their text trimmed but are left out of the
            // set restyled below.
            if (!cell->OwnerCell())
                all << cell;
        }
    }
    // Relayout runs after every text has changed and before the borders and colours are set on the
    // collected cells.
    report.Relayout();
    noBorders(report, all);
    select(report, all);
    // Black on white replaces the HeaderShade background the plain form gave its label cells, so
    // nothing is shaded.
    report.SetCellColors(0x000000, 0xFFFFFF);
    report.ClearSelection();
}

void buildManifestTemplate(TReportControl &report)
{
    // Ten is both the count of data rows added below and the text of the first data row's first
    // cell.
    constexpr int rowsPerPage = 10;
    const auto title = addRow(report, {{160, QStringLiteral("[单据号]")}, {360, QStringLiteral("[公司]发货清单")},
                                       {120, QStringLiteral("[单据号]")}}, 64);
    const auto firm = addRow(report, {{80, QStringLiteral("地址")}, {300, QStringLiteral("[公司地址]")},
                                      {60, QStringLiteral("邮编")}, {200, QStringLiteral("[邮编]")}}, 24);
    const auto phones = addRow(report, {{80, QStringLiteral("电话")}, {300, QStringLiteral("[电话]")},
                                        {60, QStringLiteral("传真")}, {200, QStringLiteral("[传真]")}}, 24);
    const auto shipment = addRow(report, {{80, QStringLiteral("发货单号")}, {140, QStringLiteral("[单据号]")},
                                          {60, QStringLiteral("车号")}, {100, QStringLiteral("[车号]")},
                                          {60, QStringLiteral("司机")}, {200, QStringLiteral("[司机]")}}, 26);
    const auto header = addRow(report, {{50, QStringLiteral("序号")}, {80, QStringLiteral("物品")}, {50, QStringLiteral("数量")},
                                        {75, QStringLiteral("托运人")}, {65, QStringLiteral("收货人")},
                                        {90, QStringLiteral("电话")}, {110, QStringLiteral("地址")},
                                        {50, QStringLiteral("方式")}, {70, QStringLiteral("备注")}}, 26);
    // The first data row holds the rows-per-page count as text in its first cell and placeholders
    // in the rest; the loop after it adds nine more rows with the same nine widths and no text,
    // making ten data rows.
    addRow(report, {{50, QString::number(rowsPerPage)}, {80, QStringLiteral("[物品]")}, {50, QStringLiteral("[量]")},
                    {75, QStringLiteral("[托运人]")}, {65, QStringLiteral("[收货人]")}, {90, QStringLiteral("[收货人电话]")},
                    {110, QStringLiteral("[简要地址]")}, {50, QStringLiteral("[方式]")}, {70, QStringLiteral("[备注]")}},
           24);
    for (int r = 1; r < rowsPerPage; ++r)
        addRow(report, {{50, QString()}, {80, QString()}, {50, QString()}, {75, QString()}, {65, QString()},
                        {90, QString()}, {110, QString()}, {50, QString()}, {70, QString()}},
               24);
    // The two total cells span 220 + 420 = 640, each holding several bracketed fields in one text.
    const auto totals = addRow(report, {{220, QStringLiteral("合计件数：[合数]")}, {420, QStringLiteral("全程运费：[总运费]  预付：[预付]  待结：[待结]")}}, 26);
    // Widths 90 + 150 + 240 + 160 add up to the form's 640.
    const auto footer = addRow(report, {{90, QStringLiteral("发货日期")}, {150, QStringLiteral("[日期]")},
                                        {240, QStringLiteral("[打印日期]")}, {160, QStringLiteral("第[当前页]页，共[总页]页")}},
                               24);
    // The title and footer rows are drawn without borders; every row between them keeps its
    // borders.
    noBorders(report, title + footer);
    select(report, {title[1]});
    report.SetCellFont(font(24, true));
    report.SetCellAlign(1, 1);
    // Both outer title cells hold the bill number: the left one is drawn as a Code 128 barcode,
    // the right one as a QR code.
    showAs(report, {title[0]}, CellSymbol::Code128);
    showAs(report, {title[2]}, CellSymbol::QrCode);
    // The labels of the three label-value rows and every cell of the column header share the
    // centred, shaded style.
    select(report, labels(firm) + labels(phones) + labels(shipment) + header);
    report.SetCellAlign(1, 1);
    report.SetCellColors(0x000000, HeaderShade);
    select(report, totals);
    report.SetCellFont(font(14, true));
    select(report, {footer[3]});
    // The page-count cell gets alignment 2, 1, the same values the waybill gives its date heading.
    report.SetCellAlign(2, 1);
    report.ClearSelection();
}

static void buildWaybillForm(TReportControl &report)
{
    // Row widths here add to 640 as in the manifest, e.g. 440 + 200 for the title and 100 + 90 +
    // 450 for the consignee rows.
    const auto title = addRow(report, {{440, QStringLiteral("[公司名]货物托运单")}, {200, QStringLiteral("[单据号]")}}, 56);
    const auto heading = addRow(report, {{320, QStringLiteral("托运单号：[单据号]")}, {320, QStringLiteral("托运日期：[托运日期]")}}, 28);
    const auto consignor = addRow(report, {{100, QStringLiteral("托运人")}, {220, QStringLiteral("[托运人]")},
                                           {100, QStringLiteral("提货方式")}, {220, QStringLiteral("[提货方式]")}}, 30);
    const auto consignee = addRow(report, {{100, QStringLiteral("收货人")}, {90, QStringLiteral("姓名电话")},
                                           {450, QStringLiteral("[收货人及电话]")}}, 30);
    // The address row's first cell has no text; it is combined with the consignee label just
    // below, so one label spans both rows.
    const auto address = addRow(report, {{100, QString()}, {90, QStringLiteral("地址")},
                                         {450, QStringLiteral("[收货人地址]")}}, 30);
    const auto goodsHeader = addRow(report, {{200, QStringLiteral("物品")}, {90, QStringLiteral("数量")},
                                             {110, QStringLiteral("重量(公斤)")}, {120, QStringLiteral("体积(立方米)")},
                                             {120, QStringLiteral("运费(元)")}}, 28);
    const auto goods = addRow(report, {{200, QStringLiteral("[货物名称]")}, {90, QStringLiteral("[数量]")},
                                       {110, QStringLiteral("[重量]")}, {120, QStringLiteral("[体积]")},
                                       {120, QStringLiteral("[运费]")}}, 32);
    const auto fees = addRow(report, {{100, QStringLiteral("送货费")}, {100, QStringLiteral("[送货费]")},
                                      {100, QStringLiteral("投保价值")}, {120, QStringLiteral("[投保价值]")},
                                      {100, QStringLiteral("保险费")}, {120, QStringLiteral("[保险费]")}}, 30);
    const auto total = addRow(report, {{100, QStringLiteral("合计费用")}, {200, QStringLiteral("￥[合计费用]")},
                                       {100, QStringLiteral("结算方式")}, {240, QStringLiteral("[结算方式]")}}, 30);
    const auto collect = addRow(report, {{100, QStringLiteral("代收货款")}, {540, QStringLiteral("[委托结贷款]")}}, 30);
    const auto notice = addRow(report, {{100, QStringLiteral("运货须知")}, {540, QStringLiteral("[运货须知]")}}, 64);
    const auto signatures = addRow(report, {{220, QStringLiteral("托运人签字：")}, {220, QStringLiteral("收货人签字：")},
                                            {80, QStringLiteral("制单")}, {120, QStringLiteral("[编制]")}}, 48);
    // The footer is a single cell as wide as the whole form.
    const auto footer = addRow(report, {{FormWidth, QStringLiteral("本单一式三联：存根、托运人、收货人。货物请当面点清。")}}, 24);

    // The consignee's name and address rows share one label.
    select(report, {consignee[0], address[0]});
    // CombineCells acts on the two selected cells, which must be chosen first; the cell lists
    // built above stay in use for the styling that follows.
    report.CombineCells();

    noBorders(report, title + heading + footer);
    select(report, {title[0]});
    report.SetCellFont(font(26, true));
    report.SetCellAlign(1, 1);
    showAs(report, {title[1]}, CellSymbol::Code128);
    select(report, {heading[1]});
    report.SetCellAlign(2, 1);
    select(report, footer);
    report.SetCellFont(font(12, false));

    // The captions "姓名电话" and "地址" sit in the second column of their rows, where labels() would
    // not pick them, so they are listed by hand next to the consignee label.
    select(report, labels(consignor) + QList<TReportCell *>{consignee[0], consignee[1], address[1]} + labels(fees)
                       + labels(total) + labels(collect) + labels(notice) + goodsHeader);
    report.SetCellAlign(1, 1);
    report.SetCellColors(0x000000, HeaderShade);
    select(report, goods);
    report.SetCellAlign(1, 1);
    select(report, {notice[1]});
    // The notice text gets alignment 0, 0 and a 13-pixel font, unlike the centred label beside it.
    report.SetCellAlign(0, 0);
    report.SetCellFont(font(13, false));
    select(report, {signatures[0], signatures[1]});
    report.SetCellAlign(0, 0);
    // "制单" is a label in the middle of the signature row and gets the shaded label style on its
    // own.
    select(report, {signatures[2]});
    report.SetCellAlign(1, 1);
    report.SetCellColors(0x000000, HeaderShade);
    // Every cell of the total row, label and value alike, is set in 16-pixel bold.
    select(report, total);
    report.SetCellFont(font(16, true));
    report.ClearSelection();
}

void buildLabelTemplate(TReportControl &report)
{
    // 100 × 70 mm at the engine's 96 dots an inch, inside margins of 2 mm.
    report.SetMargins(2, 2, 2, 2);
    // Every row of the label spans 356, e.g. 70 + 286 for each label-value row, and this width is
    // passed on to addRow in place of FormWidth.
    constexpr int Width = 356;
    const auto firm = addRow(report, {{Width, QStringLiteral("[公司名]")}}, 30, Width);
    const auto code = addRow(report, {{Width, QStringLiteral("[标签条码]")}}, 70, Width);
    const auto bill = addRow(report, {{Width, QStringLiteral("[单据号]")}}, 22, Width);
    const auto to = addRow(report, {{70, QStringLiteral("到站")}, {286, QStringLiteral("[简要地址]")}}, 36, Width);
    const auto whom = addRow(report, {{70, QStringLiteral("收货人")}, {286, QStringLiteral("[收货人]")}}, 26, Width);
    const auto phone = addRow(report, {{70, QStringLiteral("电话")}, {286, QStringLiteral("[收货人电话]")}}, 26, Width);
    const auto piece = addRow(report, {{Width, QStringLiteral("第 [件次] 件 / 共 [总件数] 件")}}, 26, Width);

    // The single-cell rows print without borders; only the three label-value rows keep theirs.
    noBorders(report, firm + code + bill + piece);
    select(report, firm + bill + piece);
    report.SetCellFont(font(16, true));
    report.SetCellAlign(1, 1);
    // The whole code row is drawn as a Code 128 barcode of its placeholder text.
    showAs(report, code, CellSymbol::Code128);
    select(report, {to[1]});
    report.SetCellFont(font(22, true));
    // Only the label cells of the three label-value rows are centred; their values keep the
    // default alignment.
    select(report, {to[0], whom[0], phone[0]});
    report.SetCellAlign(1, 1);
    report.ClearSelection();
}
