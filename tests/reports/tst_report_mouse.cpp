#include "report_description.h"
#include "report_fixtures.h"

#include <QContextMenuEvent>
#include <QPlainTextEdit>
#include "test_main.h"

#include <QtTest>

namespace {

// Each "|"-separated group is one line and each number one cell width, as the expected strings in
// columnDrag_data show by changing only these numbers.
const QString ThreeByThree = QStringLiteral("100 100 100 | 100 100 100 | 100 100 100");

// Lines of 22 from the top margin 77; cells of 100 from the left margin 77.
QPoint centreOf(int line, int cell)
{
    // For example, centreOf(1, 2) is {77 + 200 + 50, 77 + 22 + 11} = {327, 110}.
    return {77 + 100 * cell + 50, 77 + 22 * line + 11};
}

// The extra move to the midpoint gives the control a move event between press and target, so
// handling that reacts to motion sees a drag rather than a jump.
void drag(QWidget *w, QPoint from, QPoint to)
{
    QTest::mousePress(w, Qt::LeftButton, {}, from);
    QTest::mouseMove(w, (from + to) / 2);
    QTest::mouseMove(w, to);
    QTest::mouseRelease(w, Qt::LeftButton, {}, to);
}

// As a window system delivers it: press, release, double click, release.
void doubleClick(QWidget *w, QPoint at)
{
    QTest::mouseClick(w, Qt::LeftButton, {}, at);
    QTest::mouseDClick(w, Qt::LeftButton, {}, at);
    // This release ends the press that the double click begins.
    QTest::mouseRelease(w, Qt::LeftButton, {}, at);
}

void rightClick(QWidget *w, QPoint at)
{
    // Sent straight to the widget with a Mouse reason and both local and global positions, so the
    // control's context-menu handling runs without a real right-button press.
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, w->mapToGlobal(at));
    QApplication::sendEvent(w, &event);
}

// Types text as key presses, whatever its characters.
void type(QWidget *w, const QString &text)
{
    // Key_unknown with the character as event text lets the editor insert characters that have no
    // key code, such as CJK text.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

QPlainTextEdit *editorOf(const TReportControl &r)
{
    // Null when no editor is open, or when the editor is not a QPlainTextEdit, so tests can
    // QVERIFY on the result.
    return qobject_cast<QPlainTextEdit *>(r.InplaceEditor());
}

} // namespace

class TestReportMouse : public QObject
{
    Q_OBJECT

private slots:
    void columnDrag_data();
    void columnDrag();
    void lineDrag_data();
    void lineDrag();
    void rubberBand();
    void rubberBandSelectsBlockOwner();
    void clickOnZoomedReportOnlyUnzooms();
    void cursorShapes_data();
    void cursorShapes();
    void inPlaceEditing();
    void emptyCellEditorHasOneTextLine();
    void rightClickSelects();
};

// The release x becomes the new border position, not an offset: in "all lines" 197 - 77 gives 120
// for the cell, and the neighbour gets 80 so the pair still totals 200. Pressing at 176 and
// releasing at 80 would leave 3, which is raised to 10. Releasing at 500 clamps the neighbour to
// 10 instead. The last row expects the report unchanged.
void TestReportMouse::columnDrag_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QStringList>("selection");
    QTest::addColumn<QPoint>("press");
    QTest::addColumn<int>("toX");
    QTest::addColumn<QString>("after");

    const QPoint border = {176, 88}; // inside cell 0.0, one unit left of its right edge 177
    QTest::newRow("all lines") << ThreeByThree << QStringList() << border << 197
                               << "120 80 100 | 120 80 100 | 120 80 100";
    QTest::newRow("cell keeps at least 10") << ThreeByThree << QStringList() << border << 80
                                            << "10 190 100 | 10 190 100 | 10 190 100";
    QTest::newRow("neighbour keeps at least 10") << ThreeByThree << QStringList() << border << 500
                                                 << "190 10 100 | 190 10 100 | 190 10 100";
    QTest::newRow("only the line of the selected cell") << ThreeByThree << QStringList{"0.0"} << border << 197
                                                        << "120 80 100 | 100 100 100 | 100 100 100";
    QTest::newRow("only the line of the selected neighbour")
        << ThreeByThree << QStringList{"1.1"} << QPoint(176, 110) << 197 << "100 100 100 | 120 80 100 | 100 100 100";
    QTest::newRow("lines with another border there stay") << "100 100 | 50 150" << QStringList() << border << 197
                                                          << "120 80 | 50 150";
    QTest::newRow("a block moves in all its lines") << "100 100A | 100 100a" << QStringList() << border << 197
                                                    << "120 80A | 120 80a";
    QTest::newRow("a drag that would split a block's edges")
        << "100 100A | 100 100a | 100 100" << QStringList{"0.0"} << border << 196 << "100 100A | 100 100a | 100 100";
}

void TestReportMouse::columnDrag()
{
    QFETCH(QString, before);
    QFETCH(QStringList, selection);
    QFETCH(QPoint, press);
    QFETCH(int, toX);
    QFETCH(QString, after);

    TReportControl r;
    buildReport(r, before);
    r.show();
    selectPositions(r, selection);
    // The release is 30 units lower, inside another line, so only the x movement may change
    // widths.
    drag(&r, press, {toX, press.y() + 30});
    QCOMPARE(describeReport(r), after);
    // An empty string means the fixture finds nothing wrong with the blocks after the drag.
    QCOMPARE(blockFaults(r), QString());
}

void TestReportMouse::lineDrag_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QPoint>("press");
    QTest::addColumn<int>("toY");
    QTest::addColumn<int>("changedLine");
    QTest::addColumn<int>("height");

    QTest::newRow("taller") << "100 | 100" << QPoint(100, 97) << 130 << 0 << 53;
    QTest::newRow("no higher than 5") << "100 | 100" << QPoint(100, 97) << 20 << 0 << 5;
    QTest::newRow("a block changes its bottom line") << "100A 50 | 100a 50" << QPoint(100, 119) << 140 << 1 << 41;
    QTest::newRow("a block's bottom line no higher than 5") << "100A 50 | 100a 50" << QPoint(100, 119) << 20 << 1 << 5;
}

void TestReportMouse::lineDrag()
{
    QFETCH(QString, before);
    QFETCH(QPoint, press);
    QFETCH(int, toY);
    QFETCH(int, changedLine);
    QFETCH(int, height);

    TReportControl r;
    buildReport(r, before);
    r.show();
    // The release also moves 40 to the right, which must not change any cell width.
    drag(&r, press, {press.x() + 40, toY});
    QCOMPARE(r.GetLine(changedLine)->Height(), height);
    // The other line keeps the default height of 22.
    QCOMPARE(r.GetLine(1 - changedLine)->Height(), 22);
    QCOMPARE(r.GetLine(1)->Top(), r.GetLine(0)->Top() + r.GetLine(0)->Height());
    QCOMPARE(describeReport(r), before);
}

void TestReportMouse::rubberBand()
{
    TReportControl r;
    buildReport(r, ThreeByThree);
    r.show();
    QTest::mousePress(&r, Qt::LeftButton, {}, centreOf(0, 0));
    // The press alone selects the cell under it before any move.
    QCOMPARE(positionsOf(r.SelectedCells()), QStringList{"0.0"});
    QTest::mouseMove(&r, centreOf(1, 1));
    QStringList selected = positionsOf(r.SelectedCells());
    // The order of SelectedCells is not part of what this test checks, so it is sorted first.
    selected.sort();
    QCOMPARE(selected, (QStringList{"0.0", "0.1", "1.0", "1.1"}));
    // Moving back inside cell 0.0 shrinks the band to that one cell again.
    QTest::mouseMove(&r, centreOf(0, 0) + QPoint(5, 0));
    QCOMPARE(positionsOf(r.SelectedCells()), QStringList{"0.0"});
    QTest::mouseRelease(&r, Qt::LeftButton, {}, centreOf(0, 0));
    // The band has ended: moving on selects nothing more.
    QTest::mouseMove(&r, centreOf(2, 2));
    QCOMPARE(positionsOf(r.SelectedCells()), QStringList{"0.0"});
}

void TestReportMouse::rubberBandSelectsBlockOwner()
{
    TReportControl r;
    buildReport(r, QStringLiteral("100A 100 | 100a 100"));
    r.show();
    drag(&r, centreOf(1, 1), centreOf(1, 0));
    // The band crosses position 1.0, yet the list holds 0.0 instead. It is compared in the order
    // given, with the starting cell first.
    QCOMPARE(positionsOf(r.SelectedCells()), (QStringList{"1.1", "0.0"}));
    QCOMPARE(blockFaults(r), QString());
}

void TestReportMouse::clickOnZoomedReportOnlyUnzooms()
{
    TReportControl r;
    buildReport(r, ThreeByThree);
    r.show();
    r.SetZoom(50);
    // At zoom 50 the widget is half the page width, rounded half up.
    QCOMPARE(r.width(), roundHalfUp(r.PageWidth() / 2.0));
    // The press returns to full size; its double click does not edit the cell now under its zoomed position.
    doubleClick(&r, centreOf(0, 0));
    QCOMPARE(r.Zoom(), 100);
    QCOMPARE(r.width(), r.PageWidth());
    // The press that unzooms selects nothing.
    QVERIFY(r.SelectedCells().isEmpty());
    QVERIFY(!r.InplaceEditor());
    doubleClick(&r, centreOf(0, 0));
    // At full size the same point now hits cell 0.0, and the double click edits it.
    QCOMPARE(r.EditingCell(), cellAt(r, 0, 0));
}

void TestReportMouse::cursorShapes_data()
{
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<Qt::CursorShape>("shape");
    // Cell 0.0 spans x 77 to 177 and y 77 to 99: 175 is 2 left of its right edge, 97 is 2 above
    // its bottom edge, 80 is 3 right of its left edge, and (20, 20) lies in the margin.
    QTest::newRow("near a right edge") << QPoint(175, 88) << Qt::SizeHorCursor;
    QTest::newRow("near a bottom edge") << QPoint(120, 97) << Qt::SizeVerCursor;
    QTest::newRow("near a left edge") << QPoint(80, 88) << Qt::UpArrowCursor;
    QTest::newRow("inside") << QPoint(120, 88) << Qt::IBeamCursor;
    QTest::newRow("outside cells") << QPoint(20, 20) << Qt::ArrowCursor;
}

void TestReportMouse::cursorShapes()
{
    QFETCH(QPoint, at);
    QFETCH(Qt::CursorShape, shape);
    TReportControl r;
    buildReport(r, ThreeByThree);
    r.show();
    QTest::mouseMove(&r, at);
    QCOMPARE(r.cursor().shape(), shape);
}

void TestReportMouse::inPlaceEditing()
{
    TReportControl r;
    // Text after the colon becomes the cell's text.
    buildReport(r, QStringLiteral("100:旧 100 | 100 100"));
    r.show();
    selectPositions(r, {QStringLiteral("1.1")});
    doubleClick(&r, centreOf(0, 0));
    QPlainTextEdit *editor = editorOf(r);
    QVERIFY(editor);
    TReportCell *cell = cellAt(r, 0, 0);
    QCOMPARE(r.EditingCell(), cell);
    // Starting the edit clears the earlier selection of 1.1.
    QVERIFY(r.SelectedCells().isEmpty());
    QCOMPARE(editor->geometry(), cell->TextRect());
    // The whole existing text is preselected, so the first typing replaces it.
    QCOMPARE(editor->textCursor().selectedText(), QStringLiteral("旧"));

    // Typing replaces the selected text; a line break makes the line taller at once.
    type(editor, QStringLiteral("运费"));
    QCOMPARE(cell->Text(), QStringLiteral("运费"));
    const int oneLine = r.GetLine(0)->Height();
    QTest::keyClick(editor, Qt::Key_Return);
    // The editor's line break is stored in the cell as "\r\n".
    QCOMPARE(cell->Text(), QStringLiteral("运费\r\n"));
    QVERIFY(r.GetLine(0)->Height() > oneLine);
    type(editor, QStringLiteral("合计"));
    QCOMPARE(cell->Text(), QStringLiteral("运费\r\n合计"));
    QCOMPARE(r.GetLine(1)->Top(), 77 + r.GetLine(0)->Height());
    QCOMPARE(editor->geometry(), cell->TextRect());

    // A click on the edited cell is the editor's; a click elsewhere ends the edit.
    QTest::mouseClick(&r, Qt::LeftButton, {}, QPoint(78, 78));
    QCOMPARE(r.InplaceEditor(), editor);
    QTest::mouseClick(&r, Qt::LeftButton, {}, centreOf(0, 1));
    QVERIFY(!r.InplaceEditor());
    QVERIFY(!r.EditingCell());
    QCOMPARE(cell->Text(), QStringLiteral("运费\r\n合计"));
    // The click that ends the edit also selects the clicked cell.
    QCOMPARE(positionsOf(r.SelectedCells()), QStringList{"0.1"});
}

void TestReportMouse::emptyCellEditorHasOneTextLine()
{
    TReportControl r;
    buildReport(r, QStringLiteral("100 100"));
    r.show();
    r.GetLine(0)->SetUserHeight(0);
    r.Relayout();
    QCOMPARE(r.GetLine(0)->Height(), 4);
    r.BeginCellEdit(QPoint(120, 79)); // a press this close to the bottom edge would drag it
    QVERIFY(editorOf(r));
    const int oneLine = textLineHeight(cellAt(r, 0, 0)->Font().toQFont());
    QCOMPARE(editorOf(r)->height(), oneLine);
    // The editor gets exactly one text line, and the line grows by that amount on top of its 4.
    QCOMPARE(r.GetLine(0)->Height(), oneLine + 4);

    r.EndCellEdit();
    // Ending the edit with no text returns the line to 4.
    QCOMPARE(r.GetLine(0)->Height(), 4);
    QVERIFY(cellAt(r, 0, 0)->Text().isEmpty());
}

void TestReportMouse::rightClickSelects()
{
    TReportControl r;
    buildReport(r, ThreeByThree);
    r.show();
    selectPositions(r, {QStringLiteral("0.0"), QStringLiteral("0.1")});
    rightClick(&r, centreOf(0, 1));
    // A right click inside the current selection leaves it as it is.
    QCOMPARE(positionsOf(r.SelectedCells()), (QStringList{"0.0", "0.1"}));
    rightClick(&r, centreOf(2, 2));
    // A right click on an unselected cell replaces the selection with that cell alone, and one in
    // the margin clears it.
    QCOMPARE(positionsOf(r.SelectedCells()), QStringList{"2.2"});
    rightClick(&r, QPoint(10, 10));
    QVERIFY(r.SelectedCells().isEmpty());

    doubleClick(&r, centreOf(1, 1));
    QVERIFY(r.InplaceEditor());
    // 8 below the centre is y 118, still inside cell 1.1 (99 to 121), so the editor stays open.
    rightClick(&r, centreOf(1, 1) + QPoint(0, 8));
    QVERIFY(r.InplaceEditor());
    rightClick(&r, centreOf(1, 2));
    QVERIFY(!r.InplaceEditor());
    // A right click on another cell ends the edit and selects that cell.
    QCOMPARE(positionsOf(r.SelectedCells()), QStringList{"1.2"});
}

FREIGHT_TEST_MAIN(TestReportMouse)
#include "tst_report_mouse.moc"
