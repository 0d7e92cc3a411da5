/*
 * Renders a TReportControl in three ways and checks pixels at known layout coordinates: the widget
 * as drawn on screen, the printed page painted by PaintPrintedPage at a chosen scale, and a PDF
 * written through QPrinter. Helpers classify pixels as dark, find the bounding box of ink in an
 * area, and find rows holding one long horizontal run. The tests cover borders against the grid,
 * screen-only page outline and margin marks, diagonals, back colour, selection inversion and text
 * bounds. They also cover CJK glyphs, zoom, and where underline and strike-out are drawn.
 * initTestCase installs the Chinese font substitutes before any test runs, so faces named in
 * Chinese resolve to installed fonts.
 */
#include "font_substitutes.h"
#include "report_fixtures.h"

#include <QFontInfo>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QRawFont>
#include <QStandardPaths>
#include <QTemporaryDir>
#include "test_main.h"

#include <QtTest>

namespace {

const QRgb Black = qRgb(0, 0, 0);
const QRgb White = qRgb(255, 255, 255);
// The colour of the grid drawn where a border is off and the grid is on, as bordersAndGrid
// expects.
const QRgb Grid = qRgb(192, 192, 192);

QImage screenImage(TReportControl &r)
{
    // The image is filled red first, so any pixel the render leaves untouched fails comparisons
    // with White or Black instead of passing by chance.
    QImage image(r.size(), QImage::Format_RGB32);
    image.fill(Qt::red);
    r.render(&image);
    return image;
}

QImage printedImage(const TReportControl &r, qreal scale = 1)
{
    // The page size is multiplied by scale, so scale 2 gives twice as many pixels each way.
    // PaintPrintedPage is given that full rectangle as its target.
    QImage image(qRound(r.PageWidth() * scale), qRound(r.PageHeight() * scale), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    r.PaintPrintedPage(painter, image.rect());
    return image;
}

bool isDark(QRgb c)
{
    // Black counts as dark, while Grid (192) and the grey margin marks (128) do not, because the
    // test is strictly less than 128.
    return qGray(c) < 128;
}

bool darkNear(const QImage &image, QPoint p, int radius = 1)
{
    // Checks the (2 * radius + 1)-square around p, 3 x 3 by default, so a line drawn one pixel off
    // or softened by antialiasing is still found.
    for (int dy = -radius; dy <= radius; ++dy) {
        for (int dx = -radius; dx <= radius; ++dx) {
            if (isDark(image.pixel(p + QPoint(dx, dy))))
                return true;
        }
    }
    return false;
}

// Bounding box of dark pixels inside area.
QRect inkBox(const QImage &image, const QRect &area)
{
    // Starts as a null rectangle, and uniting it with a 1 x 1 rect yields that rect. An area with
    // no dark pixel therefore returns an empty box.
    QRect box;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (isDark(image.pixel(x, y)))
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

// Two cells of 100 x 40 at (77, 77); the left one's edges are x 77 and 177, y 77 and 117.
void twoCells(TReportControl &r)
{
    addLine(r, {100, 100}, 40);
}

void setBorders(TReportCell *c, bool on)
{
    c->SetLeftLine(on);
    c->SetTopLine(on);
    c->SetRightLine(on);
    c->SetBottomLine(on);
}

// The printed page at dpi, only the part that area (logical units) covers.
QImage printedArea(const TReportControl &r, int dpi, const QRect &area)
{
    // Pixels per logical unit: 300 dpi gives 300 / LogicalDpi.
    const qreal scale = dpi / qreal(TReportControl::LogicalDpi);
    // qCeil gives partial logical units a whole pixel rather than cutting off the edge.
    QImage image(qCeil(area.width() * scale), qCeil(area.height() * scale), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // The shift brings the area's top-left to the image origin.
    painter.translate(-area.x() * scale, -area.y() * scale);
    // The painter is given the whole page's target rectangle, so the layout matches a full printed
    // page and only the area's part lands in the image.
    r.PaintPrintedPage(painter, QRect(0, 0, qRound(r.PageWidth() * scale), qRound(r.PageHeight() * scale)));
    return image;
}

// Rows of the image in which one unbroken dark run covers most of the ink's width, as a
// decoration line does and glyphs alone do not.
QList<int> decorationRows(const QImage &image)
{
    const QRect ink = inkBox(image, image.rect());
    QList<int> rows;
    for (int y = ink.top(); y <= ink.bottom(); ++y) {
        int run = 0, longest = 0;
        for (int x = ink.left(); x <= ink.right(); ++x) {
            // The run resets at each light pixel, so only unbroken dark stretches count.
            run = isDark(image.pixel(x, y)) ? run + 1 : 0;
            longest = std::max(longest, run);
        }
        // With integer arithmetic an ink box 195 wide needs a run of at least 195 * 9 / 10 = 175
        // pixels.
        if (longest >= ink.width() * 9 / 10)
            rows << y;
    }
    return rows;
}

} // namespace

class TestReportPainting : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { installChineseFontSubstitutes(); }
    void bordersAndGrid_data();
    void bordersAndGrid();
    void printedPageShowsOnlyBordersThatAreOn();
    void pageOutlineAndMarginMarks();
    void diagonals_data();
    void diagonals();
    void backColourOnScreenAndPaper();
    void selectionIsInverted();
    void textStaysInsideItsRectangle_data();
    void textStaysInsideItsRectangle();
    void paperShowsTheSameLinesAsScreen();
    void chineseGlyphsAreNotMissing_data();
    void chineseGlyphsAreNotMissing();
    void zoomScalesThePage();
    void printedPageDoesNotDependOnZoom();
    void printPageWritesOnePdfPage();
    void decorationsAtEveryResolution_data();
    void decorationsAtEveryResolution();
};

void TestReportPainting::bordersAndGrid_data()
{
    QTest::addColumn<bool>("bordersOn");
    QTest::addColumn<bool>("grid");
    QTest::addColumn<QRgb>("edge");
    QTest::newRow("borders on, grid on") << true << true << Black;
    QTest::newRow("borders on, grid off") << true << false << Black;
    QTest::newRow("borders off, grid on") << false << true << Grid;
    QTest::newRow("borders off, grid off") << false << false << White;
}

void TestReportPainting::bordersAndGrid()
{
    QFETCH(bool, bordersOn);
    QFETCH(bool, grid);
    QFETCH(QRgb, edge);
    TReportControl r;
    twoCells(r);
    setBorders(cellAt(r, 0, 0), bordersOn);
    setBorders(cellAt(r, 0, 1), bordersOn);
    r.SetShowGridLine(grid);
    const QImage image = screenImage(r);
    // (77, 97) is on the left edge and (76, 97) just outside it, while (127, 118) is one pixel
    // below the bottom edge at 117.
    QCOMPARE(image.pixel(77, 97), edge);  // left
    QCOMPARE(image.pixel(127, 77), edge); // top
    QCOMPARE(image.pixel(177, 97), edge); // right, shared with the next cell
    QCOMPARE(image.pixel(127, 117), edge); // bottom
    // The right edge of the second cell, at 177 + 100.
    QCOMPARE(image.pixel(277, 97), edge);
    QCOMPARE(image.pixel(127, 97), White);
    QCOMPARE(image.pixel(76, 97), White);
    QCOMPARE(image.pixel(127, 118), White);
}

void TestReportPainting::printedPageShowsOnlyBordersThatAreOn()
{
    TReportControl r;
    twoCells(r);
    setBorders(cellAt(r, 0, 1), false);
    // Only the left border of 0.1 is on, and it lies on the same x (177) as the right border of
    // 0.0.
    cellAt(r, 0, 1)->SetLeftLine(true);
    // The grid is on, yet paper must show white where 0.1's borders are off, so the grid is not
    // printed.
    QVERIFY(r.ShowGridLine());
    const QImage paper = printedImage(r);
    QCOMPARE(paper.pixel(77, 97), Black);
    QCOMPARE(paper.pixel(177, 97), Black);
    QCOMPARE(paper.pixel(127, 117), Black);
    QCOMPARE(paper.pixel(227, 77), White);
    QCOMPARE(paper.pixel(277, 97), White);
    QCOMPARE(paper.pixel(227, 117), White);
    QCOMPARE(paper.pixel(0, 500), White); // no page outline
    QCOMPARE(paper.pixel(77, 60), White); // no margin marks
}

void TestReportPainting::pageOutlineAndMarginMarks()
{
    TReportControl r;
    twoCells(r);
    const QImage image = screenImage(r);
    const QRgb mark = qRgb(128, 128, 128);
    // On screen the page outline is black along the outer pixels, at x 0, PageWidth - 1 and
    // PageHeight - 1.
    QCOMPARE(image.pixel(0, 500), Black);
    QCOMPARE(image.pixel(r.PageWidth() - 1, 500), Black);
    QCOMPARE(image.pixel(500, r.PageHeight() - 1), Black);
    // Grey marks lie 20 units outside the margins at each corner: the right margin line is at
    // PageWidth - 77 and the bottom one at PageHeight - 77.
    QCOMPARE(image.pixel(77, 77 - 20), mark);
    QCOMPARE(image.pixel(77 - 20, 77), mark);
    const int right = r.PageWidth() - 77, bottom = r.PageHeight() - 77;
    QCOMPARE(image.pixel(right + 20, 77), mark);
    QCOMPARE(image.pixel(77, bottom + 20), mark);
    QCOMPARE(image.pixel(right, bottom + 20), mark);
    // Between the outline and the marks the page stays white.
    QCOMPARE(image.pixel(40, 40), White);
}

void TestReportPainting::diagonals_data()
{
    QTest::addColumn<int>("bits");
    QTest::addColumn<QPoint>("onLine");
    QTest::addColumn<QPoint>("offLine");
    // Cell (77,77)-(177,117): diagonals run between (78,78), (176,78), (78,116), (176,116), mid y 97, mid x 127.
    QTest::newRow("left 1") << int(LeftDiagonal1) << QPoint(127, 97) << QPoint(127, 110);
    QTest::newRow("left 2") << int(LeftDiagonal2) << QPoint(127, 88) << QPoint(127, 97);
    QTest::newRow("left 3") << int(LeftDiagonal3) << QPoint(103, 97) << QPoint(127, 97);
    QTest::newRow("right 1") << int(RightDiagonal1) << QPoint(127, 97) << QPoint(127, 110);
    QTest::newRow("right 2") << int(RightDiagonal2) << QPoint(127, 88) << QPoint(127, 97);
    QTest::newRow("right 3") << int(RightDiagonal3) << QPoint(151, 97) << QPoint(127, 97);
    // With no bits set, nothing may be drawn near either point.
    QTest::newRow("none") << 0 << QPoint(90, 110) << QPoint(127, 97);
}

void TestReportPainting::diagonals()
{
    QFETCH(int, bits);
    QFETCH(QPoint, onLine);
    QFETCH(QPoint, offLine);
    TReportControl r;
    twoCells(r);
    cellAt(r, 0, 0)->SetDiagonals(bits);
    for (const QImage &image : {screenImage(r), printedImage(r)}) {
        // For set bits the line must pass near onLine, and for 0 that point must be blank. Both
        // the screen and the paper image are checked.
        QCOMPARE(darkNear(image, onLine), bits != 0);
        QVERIFY(!darkNear(image, offLine));
    }
}

void TestReportPainting::backColourOnScreenAndPaper()
{
    TReportControl r;
    twoCells(r);
    // 0x0000FF shows as qRgb(255, 0, 0), so the lowest byte of the value is taken as red.
    cellAt(r, 0, 0)->SetBackColor(0x0000FF);
    for (const QImage &image : {screenImage(r), printedImage(r)}) {
        QCOMPARE(image.pixel(127, 97), qRgb(255, 0, 0));
        // The border is still drawn over the filled background.
        QCOMPARE(image.pixel(127, 77), Black);
        QCOMPARE(image.pixel(227, 97), White);
    }
}

void TestReportPainting::selectionIsInverted()
{
    TReportControl r;
    twoCells(r);
    r.SelectCell(cellAt(r, 0, 1));
    QCOMPARE(r.SelectedCells().size(), 1);
    const QImage image = screenImage(r);
    // The selected cell's white interior is drawn black on screen.
    QCOMPARE(image.pixel(227, 97), Black);
    QCOMPARE(image.pixel(127, 97), White);
    r.ClearSelection();
    QCOMPARE(screenImage(r).pixel(227, 97), White);
}

void TestReportPainting::textStaysInsideItsRectangle_data()
{
    QTest::addColumn<int>("horzAlign");
    QTest::addColumn<int>("vertAlign");
    QTest::newRow("left, top") << 0 << 0;
    QTest::newRow("centre, centre") << 1 << 1;
    QTest::newRow("right, bottom") << 2 << 2;
}

void TestReportPainting::textStaysInsideItsRectangle()
{
    QFETCH(int, horzAlign);
    QFETCH(int, vertAlign);
    TReportControl r;
    addLine(r, {90, 100}, 150);
    TReportCell *c = cellAt(r, 0, 0);
    c->SetHorzAlign(horzAlign);
    c->SetVertAlign(vertAlign);
    c->SetText(QStringLiteral("托运人地址上海市Road 88"));
    const QRect text = c->TextRect();
    // Shrunk by 2 at the top-left and 1 at the bottom-right so that the border pixels do not count
    // as text ink.
    const QRect inside = c->CellRect().adjusted(2, 2, -1, -1);
    for (const QImage &image : {screenImage(r), printedImage(r)}) {
        const QRect ink = inkBox(image, inside);
        QVERIFY(!ink.isEmpty());
        // The message gives the ink box when it spills out of TextRect.
        QVERIFY2(text.contains(ink), qPrintable(QStringLiteral("ink %1,%2 %3x%4").arg(ink.x()).arg(ink.y()).arg(ink.width()).arg(ink.height())));
    }
}

void TestReportPainting::paperShowsTheSameLinesAsScreen()
{
    TReportControl r;
    // A cell 70 wide on a line of height 0, so the line grows to fit however many lines the text
    // wraps into.
    addLine(r, {70}, 0);
    TReportCell *c = cellAt(r, 0, 0);
    c->SetText(QStringLiteral("上海市浦东新区张江路一百号仓库"));
    QVERIFY(c->TextLayout().lines.size() >= 3);
    const QRect area = c->TextRect();
    const QRect screenInk = inkBox(screenImage(r), area);
    // Paints the page at 6.25 pixels per unit, then maps the ink box back by that factor.
    const qreal scale = 600.0 / 96;
    const QRectF paperArea(QPointF(area.topLeft()) * scale, QSizeF(area.size()) * scale);
    const QRect paperInk = inkBox(printedImage(r, scale), paperArea.toRect());
    const QRectF scaledBack(QPointF(paperInk.topLeft()) / scale, QSizeF(paperInk.size()) / scale);
    const QRectF screenBack(screenInk);
    // Each side must agree with the screen within 1.5 units. For example, paper ink whose top is
    // at 625 maps back to 100, so on screen the top must lie between 98.5 and 101.5. A different
    // line break or line count would move the bottom or the sides further than that.
    QVERIFY(qAbs(scaledBack.top() - screenBack.top()) <= 1.5);
    QVERIFY(qAbs(scaledBack.bottom() - screenBack.bottom()) <= 1.5);
    QVERIFY(qAbs(scaledBack.left() - screenBack.left()) <= 1.5);
    QVERIFY(qAbs(scaledBack.right() - screenBack.right()) <= 1.5);
}

void TestReportPainting::chineseGlyphsAreNotMissing_data()
{
    QTest::addColumn<QString>("face");
    QTest::newRow("宋体") << QStringLiteral("宋体");
    QTest::newRow("黑体") << QStringLiteral("黑体");
    QTest::newRow("SimSun") << QStringLiteral("SimSun");
}

void TestReportPainting::chineseGlyphsAreNotMissing()
{
    QFETCH(QString, face);
    LogFont logFont;
    logFont.lfFaceName = LogFont::fromQFont(QFont(face)).lfFaceName;
    // Large glyphs make a missing-glyph box easy to tell from real characters.
    logFont.lfHeight = -40;
    const QFont font = logFont.toQFont();
    // The face must resolve through the substitutes to a family whose name contains "CJK". The
    // message shows the family actually chosen.
    QVERIFY2(QFontInfo(font).family().contains(QLatin1String("CJK")), qPrintable(QFontInfo(font).family()));
    QVERIFY(QRawFont::fromFont(font).supportsCharacter(U'郭'));

    // A missing glyph shows as the same box whatever the character; real glyphs differ.
    TReportControl r;
    addLine(r, {60, 60}, 0);
    for (int i = 0; i < 2; ++i) {
        cellAt(r, 0, i)->SetFont(logFont);
        cellAt(r, 0, i)->SetText(i == 0 ? QStringLiteral("郭") : QStringLiteral("运"));
    }
    // Relayout makes TextRect reflect the new font before the cells are cropped.
    r.Relayout();
    const QImage image = screenImage(r);
    const QImage first = image.copy(cellAt(r, 0, 0)->TextRect());
    const QImage second = image.copy(cellAt(r, 0, 1)->TextRect());
    QVERIFY(!inkBox(first, first.rect()).isEmpty());
    QVERIFY(!inkBox(second, second.rect()).isEmpty());
    QVERIFY(first != second);
}

void TestReportPainting::zoomScalesThePage()
{
    TReportControl r;
    twoCells(r);
    r.SetZoom(50);
    const QImage image = screenImage(r);
    // Zoom 50 halves both page dimensions, rounded half up.
    QCOMPARE(image.size(), QSize(roundHalfUp(r.PageWidth() / 2.0), roundHalfUp(r.PageHeight() / 2.0)));
    // The right edge at 177 and the row at 97 land on 88.5 and 48.5, so the point (88, 48) is near
    // them. The middle of the cell, at x 127, lands near 63.
    QVERIFY(darkNear(image, QPoint(88, 48)));  // the cell's right edge at x 177
    QVERIFY(!darkNear(image, QPoint(63, 48))); // its middle
}

void TestReportPainting::printedPageDoesNotDependOnZoom()
{
    TReportControl r;
    twoCells(r);
    cellAt(r, 0, 0)->SetText(QStringLiteral("运费合计"));
    const QImage atFull = printedImage(r, 2);
    r.SetZoom(37);
    // The printed page at zoom 37 must match the one at full size pixel for pixel.
    QCOMPARE(printedImage(r, 2), atFull);
}

void TestReportPainting::printPageWritesOnePdfPage()
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("page.pdf"));
    TReportControl r;
    r.SetTitle(QStringLiteral("托运单"));
    twoCells(r);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    QVERIFY(r.PrintPage(&printer));
    // PrintPage sets the printer's document name to the report's title.
    QCOMPARE(printer.docName(), QStringLiteral("托运单"));
    QFile file(pdf);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The output must begin with the PDF signature.
    QVERIFY(file.read(5) == "%PDF-");

    const QString pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    if (pdftoppm.isEmpty())
        QSKIP("pdftoppm (poppler-utils) is not installed");
    QProcess raster;
    // At 192 dpi a 1/96-inch line covers whole pixels, so it is not softened to grey.
    raster.start(pdftoppm, {QStringLiteral("-r"), QStringLiteral("192"), QStringLiteral("-png"), pdf,
                            dir.filePath(QStringLiteral("page"))});
    QVERIFY(raster.waitForFinished());
    // Exactly one PNG means the document has one page.
    QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("page*.png")}).size(), 1);
    const QImage page(dir.filePath(QDir(dir.path()).entryList({QStringLiteral("page*.png")}).first()));
    // 192 dpi is 2 pixels per logical unit, so the page is twice its logical size within one
    // pixel.
    QVERIFY(qAbs(page.width() - 2 * r.PageWidth()) <= 1);
    QVERIFY(qAbs(page.height() - 2 * r.PageHeight()) <= 1);
    // Doubled coordinates of the right edge (177) and bottom edge (117) of cell 0.0, with its
    // middle checked to be blank.
    QVERIFY(darkNear(page, QPoint(2 * 177, 2 * 97)));
    QVERIFY(darkNear(page, QPoint(2 * 127, 2 * 117)));
    QVERIFY(!darkNear(page, QPoint(2 * 127, 2 * 97)));
}

void TestReportPainting::decorationsAtEveryResolution_data()
{
    QTest::addColumn<int>("dpi");
    QTest::addColumn<bool>("underline");
    QTest::addColumn<bool>("strikeOut");
    for (int dpi : {96, 120, 300, 400, 600})
        QTest::addRow("underline at %d dpi", dpi) << dpi << true << false;
    for (int dpi : {96, 120, 300, 400, 600})
        QTest::addRow("strike-out at %d dpi", dpi) << dpi << false << true;
    // A control row: without either decoration no row may qualify.
    QTest::newRow("neither at 300 dpi") << 300 << false << false;
}

void TestReportPainting::decorationsAtEveryResolution()
{
    QFETCH(int, dpi);
    QFETCH(bool, underline);
    QFETCH(bool, strikeOut);
    TReportControl r;
    addLine(r, {300}, 40);
    TReportCell *c = cellAt(r, 0, 0);
    LogFont font = c->Font();
    font.lfUnderline = underline;
    font.lfStrikeOut = strikeOut;
    c->SetFont(font);
    c->SetText(QStringLiteral("Consignee 12345"));
    r.Relayout();

    // The image covers only TextRect, so its row 0 is the text rectangle's top.
    const QImage image = printedArea(r, dpi, c->TextRect());
    const QList<int> rows = decorationRows(image);
    // Rows must be found exactly when a decoration is on.
    QCOMPARE(!rows.isEmpty(), underline || strikeOut);
    if (rows.isEmpty())
        return;
    // Where the line belongs: below the baseline for an underline, above it for a strike-out.
    const qreal scale = dpi / qreal(TReportControl::LogicalDpi);
    // The comparison treats the baseline as measured from the text rectangle's top, scaled to
    // pixels like the image rows.
    const qreal baseline = c->TextLayout().lines.first().baseline * scale;
    const qreal middle = (rows.first() + rows.last()) / 2.0;
    // An underline's middle row must lie below the baseline. A strike-out's must lie more than 2
    // logical units above it, which at 300 dpi is 2 * 300 / LogicalDpi pixels.
    QVERIFY2(underline ? middle > baseline : middle < baseline - 2 * scale,
             qPrintable(QStringLiteral("rows %1 to %2, baseline %3").arg(rows.first()).arg(rows.last()).arg(baseline)));
}

FREIGHT_TEST_MAIN(TestReportPainting)
#include "tst_report_painting.moc"
