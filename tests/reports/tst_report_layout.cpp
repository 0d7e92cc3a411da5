/*
 * Checks TReportControl geometry without an editor window. It covers default settings and margins
 * in pixels, where cells and lines are placed, how a cell's text sets the height it needs and how
 * that height grows lines and merged blocks, text rectangles and vertical alignment, zoom sizes,
 * page size, text replacement, and the limit on layout coordinates. Each test builds its own
 * control with the report_fixtures helpers and compares exact pixels. Most height expectations are
 * built from lineHeightOf, the height of one text line in the cell's font.
 */
#include "ept_format.h"
#include "report_fixtures.h"

#include <QPrinterInfo>
#include "test_main.h"

#include <QtTest>

namespace {

// Measures one text line in the cell's own font, so the expected heights follow whatever font the
// platform resolves.
int lineHeightOf(const TReportCell *cell)
{
    return textLineHeight(cell->Font().toQFont());
}

} // namespace

class TestReportLayout : public QObject
{
    Q_OBJECT

private slots:
    void defaultsAndMargins();
    void widthsAreRaisedToTen_data();
    void widthsAreRaisedToTen();
    void cellsAndLinesArePlaced();
    void requiredHeight_data();
    void requiredHeight();
    void openEditorGivesEmptyCellOneLine();
    void wrappedTextFitsItsRectangle();
    void textMakesLineTallerAndMovesNextLines();
    void blockGrowsOnlyItsBottomLine();
    void verticalAlignment_data();
    void verticalAlignment();
    void textRectangles();
    void zoom();
    void updateRectAtZoom();
    void pageSizeWithoutPrinter();
    void replaceText_data();
    void replaceText();
    void growingReportStopsAtTheLayoutBound();
};

void TestReportLayout::defaultsAndMargins()
{
    TReportControl r;
    QCOMPARE(r.GetMargins(), QMargins(20, 20, 20, 20));
    // A 20 mm margin is 77 pixels. With 10, 15, 25 and 30 mm, the margins become 38, 58, 96 and
    // 115 pixels.
    QCOMPARE(r.MarginsPx(), QMargins(77, 77, 77, 77));
    QCOMPARE(r.Zoom(), 100);
    QCOMPARE(r.Title(), QStringLiteral("eReport"));
    QVERIFY(r.ShowGridLine());
    QCOMPARE(r.MaxDataLines(), 57);
    QCOMPARE(r.TablesPerPage(), 1);
    QVERIFY(r.HeaderOnNewPage());

    TReportLine *line = addLine(r, {100});
    const TReportCell *c = line->GetCell(0);
    QCOMPARE(c->TextMargin(), 5);
    QCOMPARE(c->VertAlign(), 1);
    QCOMPARE(c->HorzAlign(), 0);
    QCOMPARE(c->ForeColor(), ColorRef(0x000000));
    QCOMPARE(c->BackColor(), ColorRef(0xFFFFFF));
    QCOMPARE(c->Font().lfHeight, -16);
    // The face name is compared as raw bytes.
    QCOMPARE(c->Font().lfFaceName, QByteArray("\xCB\xCE\xCC\xE5"));
    QCOMPARE(c->Left(), 77);
    QCOMPARE(line->Top(), 77);

    // Arguments run left, top, right, bottom, as MarginsPx shows. Existing cells and lines move to
    // the new margins straight away.
    r.SetMargins(10, 15, 25, 30);
    QCOMPARE(r.MarginsPx(), QMargins(38, 58, 96, 115));
    QCOMPARE(c->Left(), 38);
    QCOMPARE(line->Top(), 58);
}

void TestReportLayout::widthsAreRaisedToTen_data()
{
    QTest::addColumn<int>("requested");
    QTest::addColumn<int>("width");
    // Any width below 10, including zero and negative ones, is stored as 10.
    QTest::newRow("negative") << -5 << 10;
    QTest::newRow("zero") << 0 << 10;
    QTest::newRow("nine") << 9 << 10;
    QTest::newRow("ten") << 10 << 10;
    QTest::newRow("eleven") << 11 << 11;
}

void TestReportLayout::widthsAreRaisedToTen()
{
    QFETCH(int, requested);
    QFETCH(int, width);
    TReportControl r;
    TReportCell *c = addLine(r, {100})->GetCell(0);
    c->SetWidth(requested);
    QCOMPARE(c->Width(), width);
}

void TestReportLayout::cellsAndLinesArePlaced()
{
    TReportControl r;
    TReportLine *first = addLine(r, {100, 50, 30}, 22);
    TReportLine *second = addLine(r, {200}, 30);
    // Cells run from the 77-pixel margin: 77+100 is 177, 177+50 is 227, and the line ends at 257.
    // The second line starts at 77+22, which is 99, and ends 30 lower, at 129.
    QCOMPARE(first->GetCell(1)->Left(), 177);
    QCOMPARE(first->GetCell(2)->Left(), 227);
    QCOMPARE(first->GetCell(2)->Index(), 2);
    QCOMPARE(first->LineRect(), rectFromEdges(77, 77, 257, 99));
    QCOMPARE(second->Top(), 99);
    QCOMPARE(second->Index(), 1);
    QCOMPARE(second->LineRect(), rectFromEdges(77, 99, 277, 129));
    QCOMPARE(first->GetCell(1)->CellRect(), rectFromEdges(177, 77, 227, 99));
}

void TestReportLayout::requiredHeight_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("borderWidth");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("textLines"); // text lines the rules give
    // The expected height is text lines times the line height, plus 2, plus twice the border
    // width. An empty cell with 3-pixel borders needs 8. Widths 10 and 12 leave no room for text,
    // so they count 0 lines. A trailing CR LF counts as one more line.
    QTest::newRow("empty cell") << 100 << 1 << QString() << 0;
    QTest::newRow("empty cell, 3-pixel borders") << 100 << 3 << QString() << 0;
    QTest::newRow("too narrow: width 10, margin 5") << 10 << 1 << QStringLiteral("很长的一段文字") << 0;
    QTest::newRow("too narrow for the text rectangle") << 12 << 1 << QStringLiteral("文字") << 0;
    QTest::newRow("one line") << 100 << 1 << QStringLiteral("运费") << 1;
    QTest::newRow("line break") << 100 << 1 << QStringLiteral("运费\r\n合计") << 2;
    QTest::newRow("trailing CR LF adds a line") << 100 << 1 << QStringLiteral("运费\r\n") << 2;
    QTest::newRow("empty line between") << 100 << 1 << QStringLiteral("A\r\n\r\nB") << 3;
    QTest::newRow("wider borders") << 100 << 2 << QStringLiteral("运费") << 1;
}

void TestReportLayout::requiredHeight()
{
    QFETCH(int, width);
    QFETCH(int, borderWidth);
    QFETCH(QString, text);
    QFETCH(int, textLines);
    TReportControl r;
    // The line is created with height 0, so after Relayout it takes exactly the height its cell
    // needs.
    TReportCell *c = addLine(r, {width}, 0)->GetCell(0);
    c->SetTopLineWidth(borderWidth);
    c->SetBottomLineWidth(borderWidth);
    c->SetText(text);
    r.Relayout();
    QCOMPARE(c->RequiredHeight(), textLines * lineHeightOf(c) + 2 + 2 * borderWidth);
    QCOMPARE(c->Line()->Height(), c->RequiredHeight());
}

void TestReportLayout::openEditorGivesEmptyCellOneLine()
{
    TReportControl r;
    TReportCell *edited = addLine(r, {100, 100}, 0)->GetCell(0);
    QSignalSpy changed(&r, &TReportControl::cellTextChanged);
    // With an in-place editor on the empty cell, measuring counts one text line: the line height
    // plus 4.
    r.SetInplaceEditor(new QWidget(&r), edited);
    edited->MeasureCell();
    QCOMPARE(edited->RequiredHeight(), lineHeightOf(edited) + 4);

    edited->SetText(QStringLiteral("运"));
    edited->Line()->GetCell(1)->SetText(QStringLiteral("费"));
    // Only the edited cell emits cellTextChanged. Setting the text of the neighbouring cell emits
    // nothing.
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.first().first().value<TReportCell *>(), edited);

    // Clearing the report drops the in-place editor and the cell being edited.
    r.ClearReport();
    QVERIFY(!r.InplaceEditor());
    QVERIFY(!r.EditingCell());
}

void TestReportLayout::wrappedTextFitsItsRectangle()
{
    TReportControl r;
    TReportCell *c = addLine(r, {60})->GetCell(0);
    c->SetText(QStringLiteral("上海市浦东新区张江路一百号 Warehouse"));
    const CellText &layout = c->TextLayout();
    QVERIFY(layout.lines.size() > 2);
    QCOMPARE(c->RequiredHeight(), int(layout.lines.size()) * lineHeightOf(c) + 4);
    // The text width is 60 minus two 5-pixel margins minus 2, which is 48. Every wrapped line must
    // fit within it.
    QCOMPARE(c->TextRect().width(), 60 - 2 * 5 - 2);
    for (const CellTextLine &line : layout.lines)
        QVERIFY2(line.width <= c->TextRect().width(), qPrintable(QString::number(line.width)));
}

void TestReportLayout::textMakesLineTallerAndMovesNextLines()
{
    TReportControl r;
    TReportLine *first = addLine(r, {100, 100}, 22);
    TReportLine *second = addLine(r, {100}, 22);
    TReportCell *c = first->GetCell(1);
    c->SetText(QStringLiteral("一\r\n二\r\n三"));
    const int needed = 3 * lineHeightOf(c) + 4;
    // The whole line grows to the text's need, so the neighbouring cell's rectangle grows too, and
    // the next line moves down by the same amount.
    QCOMPARE(first->Height(), needed);
    QCOMPARE(second->Top(), 77 + needed);
    QCOMPARE(first->GetCell(0)->CellRect().height(), needed);
    c->SetText(QString());
    // With the text cleared, the line goes back to its set height of 22 instead of staying grown.
    QCOMPARE(first->Height(), 22);
    QCOMPARE(second->Top(), 99);
}

void TestReportLayout::blockGrowsOnlyItsBottomLine()
{
    TReportControl r;
    const QString text = QStringLiteral("1\r\n2\r\n3\r\n4\r\n5");
    TReportLine *probe = addLine(r, {100}, 0);
    probe->GetCell(0)->SetText(text);
    // The probe measures what five text lines need, then is cleared away.
    const int needed = probe->GetCell(0)->RequiredHeight();
    r.ClearReport();

    // Three lines that give the block exactly 30 pixels less than its text needs.
    const int bottomHeight = needed - 30 - 40;
    QVERIFY(bottomHeight >= 22);
    addLine(r, {100, 50}, 20);
    addLine(r, {100, 50}, 20);
    addLine(r, {100, 50}, bottomHeight);
    addLine(r, {100, 50}, 22);
    TReportCell *owner = cellAt(r, 0, 0);
    mergeBelow(r, owner, {cellAt(r, 1, 0), cellAt(r, 2, 0)});
    owner->SetText(text);

    QCOMPARE(owner->BlockHeight(), needed);
    // The owner's own line asks only for the empty-cell height. The text is carried by
    // BlockHeight.
    QCOMPARE(owner->RequiredHeight(), 4);
    QCOMPARE(r.GetLine(0)->Height(), 20);
    QCOMPARE(r.GetLine(1)->Height(), 20);
    QCOMPARE(r.GetLine(2)->Height(), bottomHeight + 30);
    QCOMPARE(r.GetLine(3)->Height(), 22);
    QCOMPARE(r.GetLine(3)->Top(), 77 + needed);
    QCOMPARE(owner->CellRect(), rectFromEdges(77, 77, 177, 77 + needed));
    // Block top cells give their text one pixel more on the right.
    QCOMPARE(owner->TextRect(), rectFromEdges(83, 79, 172, 79 + needed - 4));

    owner->SetText(QString());
    // Clearing the block's text shrinks the bottom line back to its set height.
    QCOMPARE(r.GetLine(2)->Height(), bottomHeight);
}

void TestReportLayout::verticalAlignment_data()
{
    QTest::addColumn<int>("align");
    QTest::addColumn<int>("lineHeight");
    QTest::addColumn<int>("shift");
    // The line is 9 pixels and the empty cell needs 4, leaving 5 free. Centring shifts 3 for 5
    // free and 2 for 4 free; bottom alignment shifts all 5; top alignment shifts 0.
    QTest::newRow("centre, free 5") << 1 << 9 << 3;
    QTest::newRow("centre, free 4") << 1 << 8 << 2;
    QTest::newRow("bottom, free 5") << 2 << 9 << 5;
    QTest::newRow("top, free 5") << 0 << 9 << 0;
}

void TestReportLayout::verticalAlignment()
{
    QFETCH(int, align);
    QFETCH(int, lineHeight);
    QFETCH(int, shift);
    TReportControl r;
    TReportCell *c = addLine(r, {100}, lineHeight)->GetCell(0);
    c->SetVertAlign(align);
    r.Relayout();
    QCOMPARE(c->RequiredHeight(), 4);
    // The text top is the line top, plus 1 for the border, plus 1, plus the alignment shift.
    QCOMPARE(c->TextRect().y(), 77 + 1 + 1 + shift);
}

void TestReportLayout::textRectangles()
{
    TReportControl r;
    TReportCell *c = addLine(r, {100}, 40)->GetCell(0);
    c->SetTextMargin(7);
    c->SetTopLineWidth(2);
    c->SetText(QStringLiteral("运"));
    c->SetVertAlign(0);
    r.Relayout();
    const int textHeight = lineHeightOf(c);
    // Horizontally, the 7-pixel margin plus the 1-pixel border gives 8 on each side. Vertically,
    // the 2-pixel top border plus 1 gives 3. With top alignment, the text is one line high.
    QCOMPARE(c->TextRect(), rectFromEdges(77 + 8, 77 + 3, 77 + 100 - 8, 77 + 3 + textHeight));
}

void TestReportLayout::zoom()
{
    TReportControl r;
    const QSize full(r.PageWidth(), r.PageHeight());
    QCOMPARE(r.size(), full);
    r.SetZoom(50);
    // Zoom scales the widget size, rounding half up. 0 is raised to 1, and going back to 100
    // restores the full page size.
    QCOMPARE(r.size(), QSize(roundHalfUp(full.width() / 2.0), roundHalfUp(full.height() / 2.0)));
    r.SetZoom(0);
    QCOMPARE(r.Zoom(), 1);
    r.SetZoom(100);
    QCOMPARE(r.size(), full);
}

void TestReportLayout::updateRectAtZoom()
{
    // The rectangle is mapped back to logical coordinates, so at zoom 50 it doubles and at 100 it
    // stays the same.
    QCOMPARE(logicalUpdateRect(QRect(0, 0, 100, 100), 50), QRect(0, 0, 200, 200));
    QCOMPARE(logicalUpdateRect(QRect(10, 20, 30, 40), 100), QRect(10, 20, 30, 40));
    // 3 * 100 / 200 = 1.5 rounds up; 7 * 100 / 200 = 3.5 rounds up.
    QCOMPARE(logicalUpdateRect(rectFromEdges(3, 3, 7, 7), 200), rectFromEdges(2, 2, 4, 4));
}

void TestReportLayout::pageSizeWithoutPrinter()
{
    // The expected sizes hold only when no printer supplies the paper.
    if (!QPrinterInfo::defaultPrinter().isNull())
        QSKIP("a printer is installed; its paper decides the page size");
    TReportControl r;
    // A4 at 1/96 inch: 210 mm -> 793.7, 297 mm -> 1122.5.
    QCOMPARE(QSize(r.PageWidth(), r.PageHeight()), QSize(794, 1123));
    // Switching to landscape swaps the page width and height.
    QPageLayout layout = r.PageLayout();
    layout.setOrientation(QPageLayout::Landscape);
    r.SetPageLayout(layout);
    QCOMPARE(QSize(r.PageWidth(), r.PageHeight()), QSize(1123, 794));
}

void TestReportLayout::replaceText_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QString>("oldText");
    QTest::addColumn<QString>("newText");
    QTest::addColumn<int>("flags");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<bool>("changed");
    QTest::addColumn<int>("calls");
    const QStringList pages = {QStringLiteral("第[页]页"), QStringLiteral("[总页]/[总页]"), QStringLiteral("[总页]")};
    // WithinText replaces inside a cell's text; without it, only a cell whose whole text matches
    // is changed. Without ReplaceAll, each call replaces one occurrence, the first remaining in
    // cell order, so a second call changes the second occurrence in cell 2. IgnoreCase folds only
    // a to z.
    QTest::newRow("within: first occurrence only")
        << pages << QStringLiteral("[总页]") << QStringLiteral("3") << int(WithinText)
        << QStringList{QStringLiteral("第[页]页"), QStringLiteral("3/[总页]"), QStringLiteral("[总页]")} << true << 1;
    QTest::newRow("within: a second call changes the second")
        << pages << QStringLiteral("[总页]") << QStringLiteral("3") << int(WithinText)
        << QStringList{QStringLiteral("第[页]页"), QStringLiteral("3/3"), QStringLiteral("[总页]")} << true << 2;
    QTest::newRow("within, all")
        << pages << QStringLiteral("[总页]") << QStringLiteral("3") << int(WithinText | ReplaceAll)
        << QStringList{QStringLiteral("第[页]页"), QStringLiteral("3/3"), QStringLiteral("3")} << true << 1;
    QTest::newRow("whole text: first matching cell only")
        << pages << QStringLiteral("[总页]") << QStringLiteral("3") << 0
        << QStringList{QStringLiteral("第[页]页"), QStringLiteral("[总页]/[总页]"), QStringLiteral("3")} << true << 1;
    QTest::newRow("whole text: containing is no match")
        << pages << QStringLiteral("[页]") << QStringLiteral("1") << int(ReplaceAll) << pages << false << 1;
    QTest::newRow("ignore case: Latin letters")
        << QStringList{QStringLiteral("abc"), QStringLiteral("ABC")} << QStringLiteral("aBc") << QStringLiteral("x")
        << int(IgnoreCase | ReplaceAll) << QStringList{QStringLiteral("x"), QStringLiteral("x")} << true << 1;
    QTest::newRow("ignore case: only a to z")
        << QStringList{QStringLiteral("ä")} << QStringLiteral("Ä") << QStringLiteral("x") << int(IgnoreCase)
        << QStringList{QStringLiteral("ä")} << false << 1;
    QTest::newRow("within, ignore case")
        << QStringList{QStringLiteral("No: [code]")} << QStringLiteral("[CODE]") << QStringLiteral("A1")
        << int(WithinText | IgnoreCase) << QStringList{QStringLiteral("No: A1")} << true << 1;
    QTest::newRow("within: empty old text changes nothing")
        << QStringList{QStringLiteral("ab")} << QString() << QStringLiteral("x") << int(WithinText | ReplaceAll)
        << QStringList{QStringLiteral("ab")} << false << 1;
}

void TestReportLayout::replaceText()
{
    QFETCH(QStringList, before);
    QFETCH(QString, oldText);
    QFETCH(QString, newText);
    QFETCH(int, flags);
    QFETCH(QStringList, after);
    QFETCH(bool, changed);
    QFETCH(int, calls);
    TReportControl r;
    for (const QString &text : before)
        addLine(r, {200})->GetCell(0)->SetText(text);
    // Every one of the calls must return the expected changed flag, not just the last.
    for (int i = 0; i < calls; ++i)
        QCOMPARE(r.ReplaceText(oldText, newText, flags), changed);
    QStringList texts;
    for (int l = 0; l < r.LineCount(); ++l)
        texts << cellAt(r, l, 0)->Text();
    QCOMPARE(texts, after);
}

// Lines copied beyond what the bound holds pile up at the bound instead of wrapping around.
void TestReportLayout::growingReportStopsAtTheLayoutBound()
{
    TReportControl r;
    TReportCell *c = addLine(r, {200}, 0)->GetCell(0);
    // The largest font height and the longest text of line breaks make one very tall line.
    LogFont font = c->Font();
    font.lfHeight = -ept::MaxFontHeight;
    c->SetFont(font);
    c->SetText(QString(ept::MaxTextBytes, u'\n'));
    r.Relayout();
    // Adding the bound divided by that line height, plus 3, gives more lines than the bound can
    // hold.
    const int lines = MaxLayoutExtent / c->Line()->Height() + 3;
    for (int i = 1; i < lines; ++i)
        QVERIFY(r.AddLine());
    int top = 0;
    for (int l = 0; l < r.LineCount(); ++l) {
        const TReportLine *line = r.GetLine(l);
        // A line top lower than the one before would mean the coordinates wrapped around. Every
        // line and text rectangle must end within the bound, and the last line sits exactly at it.
        QVERIFY2(line->Top() >= top, qPrintable(QString::number(l)));
        QVERIFY(bottomEdge(line->LineRect()) <= MaxLayoutExtent);
        QVERIFY(bottomEdge(line->GetCell(0)->TextRect()) <= MaxLayoutExtent);
        top = line->Top();
    }
    QCOMPARE(top, MaxLayoutExtent);
}

FREIGHT_TEST_MAIN(TestReportLayout)
#include "tst_report_layout.moc"
