/*
 * Checks the report model's editing commands on reports built from one-line text descriptions,
 * then checks that the layout still holds after each command. Each data row gives a report
 * description, a selection as line.cell positions, a command name looked up in operations(), its
 * int argument, the expected EditOutcome, and the description and selection afterwards. As the
 * rows read, '|' separates lines, each cell is its width with an optional ':text', an uppercase
 * letter marks the owner of a merged block, and the same letter in lowercase marks a cell merged
 * into it. The remaining slots cover new tables, text of combined blocks, formatting of the
 * selection and clearing text.
 */
#include "report_description.h"
#include "report_fixtures.h"

#include <QPageSize>
#include "test_main.h"

#include <QtTest>

#include <functional>

namespace {

using Operation = std::function<EditOutcome(TReportControl &, int)>;

// Commands that return bool report success as Done and failure as NotApplicable, so through this
// path they can never report BreaksBlock.
EditOutcome outcomeOf(bool done)
{
    return done ? EditOutcome::Done : EditOutcome::NotApplicable;
}

const QHash<QString, Operation> &operations()
{
    // The int argument reaches only VSplitCell, as the part count, and SetCellWidth, as the width.
    // InsertCell, DeleteCells, CombineCells and SetCellWidth return an EditOutcome themselves, so
    // only they can refuse with BreaksBlock.
    static const QHash<QString, Operation> ops = {
        {QStringLiteral("InsertLine"), [](TReportControl &r, int) { return outcomeOf(r.InsertLine()); }},
        {QStringLiteral("AddLine"), [](TReportControl &r, int) { return outcomeOf(r.AddLine()); }},
        {QStringLiteral("DeleteLines"), [](TReportControl &r, int) { return outcomeOf(r.DeleteLines()); }},
        {QStringLiteral("InsertCell"), [](TReportControl &r, int) { return r.InsertCell(); }},
        {QStringLiteral("AddCell"), [](TReportControl &r, int) { return outcomeOf(r.AddCell()); }},
        {QStringLiteral("DeleteCells"), [](TReportControl &r, int) { return r.DeleteCells(); }},
        {QStringLiteral("CombineCells"), [](TReportControl &r, int) { return r.CombineCells(); }},
        {QStringLiteral("VSplitCell"), [](TReportControl &r, int n) { return outcomeOf(r.VSplitCell(n)); }},
        {QStringLiteral("SplitCell"), [](TReportControl &r, int) { return outcomeOf(r.SplitCell()); }},
        {QStringLiteral("SetCellWidth"), [](TReportControl &r, int w) { return r.SetCellWidth(w); }},
    };
    return ops;
}

// A page 762 units wide between its edges, as the usual letter paper's printable area.
QPageLayout pageOf762()
{
    // 762 units at 96 per inch is 762 × 25.4 / 96 = 201.6 mm; the layout's margins are zero, so
    // PageWidth reads the full 762.
    const qreal widthMm = 762 * 25.4 / 96;
    return QPageLayout(QPageSize(QSizeF(widthMm, 270), QPageSize::Millimeter), QPageLayout::Portrait, QMarginsF());
}

} // namespace

// Lets EditOutcome be a QTest data column.
Q_DECLARE_METATYPE(EditOutcome)

class TestReportEditing : public QObject
{
    Q_OBJECT

private slots:
    void operation_data();
    void operation();
    void newTable();
    void newTableNeedsEmptyReport();
    void textsOfCombinedBlocks();
    void looksApplyToSelection();
    void clearCellText();
};

void TestReportEditing::operation_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QStringList>("selection");
    QTest::addColumn<QString>("op");
    QTest::addColumn<int>("argument");
    QTest::addColumn<EditOutcome>("outcome");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QStringList>("selectedAfter");

    // The lambda only forwards its arguments to newRow in column order, which keeps each row
    // short.
    const auto done = EditOutcome::Done;
    const auto skip = EditOutcome::NotApplicable;
    const auto refused = EditOutcome::BreaksBlock;
    const auto row = [](const char *name, const QString &before, const QStringList &selection, const char *op,
                        int argument, EditOutcome outcome, const QString &after, const QStringList &selectedAfter) {
        QTest::newRow(name) << before << selection << QString::fromLatin1(op) << argument << outcome << after
                            << selectedAfter;
    };

    // Lines.
    row("insert line above the selection", "100:a 50 | 100:b 50", {"1.0"}, "InsertLine", 0, done,
        "100:a 50 | 100 50 | 100:b 50", {"2.0"});
    row("inserted line inside a block joins it", "100A:x 50 | 100a 50", {"1.1"}, "InsertLine", 0, done,
        "100A:x 50 | 100a 50 | 100a 50", {"2.1"});
    // Selecting the owner's line inserts above the block, so the new line stays plain.
    row("inserted line above a block stays out of it", "100A 50 | 100a 50", {"0.1"}, "InsertLine", 0, done,
        "100 50 | 100A 50 | 100a 50", {"1.1"});
    row("insert line needs a selection", "100", {}, "InsertLine", 0, skip, "100", {});
    row("added line extends a block in the last line", "100 50A | 100 50a", {}, "AddLine", 0, done,
        "100 50A | 100 50a | 100 50a", {});
    row("add line with two cells selected", "100 50", {"0.0", "0.1"}, "AddLine", 0, skip, "100 50", {"0.0", "0.1"});
    row("add line to an empty report", "", {}, "AddLine", 0, skip, "", {});
    // Deleting a member line shrinks the block; deleting the owner's line turns the rest into
    // plain cells.
    row("deleting a lower line of a block shrinks it", "100A:x 50 | 100a 50 | 100a 50", {"1.1"}, "DeleteLines", 0,
        done, "100A:x 50 | 100a 50", {});
    row("deleting the top line of a block dissolves it", "100A:x 50 | 100a 50 | 100a 50", {"0.1"}, "DeleteLines",
        0, done, "100 50 | 100 50", {});
    row("delete two lines", "10:a | 10:b | 10:c", {"0.0", "2.0"}, "DeleteLines", 0, done, "10:b", {});

    // Cells.
    row("insert cell before the selected one", "100:a 50", {"0.0"}, "InsertCell", 0, done, "100 100:a 50", {"0.1"});
    row("insert cell right of a block", "100A 50 | 100a 50", {"0.1"}, "InsertCell", 0, done,
        "100A 50 50 | 100a 50", {"0.2"});
    row("insert cell that would push a block in one line", "100 100A | 100 100a", {"0.0"}, "InsertCell", 0, refused,
        "100 100A | 100 100a", {"0.0"});
    row("insert cell before the top of a block", "100A | 100a", {"0.0"}, "InsertCell", 0, refused, "100A | 100a",
        {"0.0"});
    row("insert cell with two cells selected", "100 50", {"0.0", "0.1"}, "InsertCell", 0, skip, "100 50",
        {"0.0", "0.1"});
    row("added cell copies the last cell but not its block", "100 50A | 100 50a", {"0.0"}, "AddCell", 0, done,
        "100 50A 50 | 100 50a", {"0.0"});
    // The line holding the only deleted cell vanishes.
    row("deleting the last cell of a line removes the line", "100 100 | 100", {"1.0"}, "DeleteCells", 0, done,
        "100 100", {});
    row("deleting a block deletes its merged cells", "100A 100 | 100a 100", {"0.0"}, "DeleteCells", 0, done,
        "100 | 100", {});
    row("deleting a cell left of a block in one line", "100 100A | 100 100a", {"0.0"}, "DeleteCells", 0, refused,
        "100 100A | 100 100a", {"0.0"});
    // Selecting the cell in both lines removes a whole column, so the block stays aligned and the
    // delete goes through.
    row("deleting the column left of a block", "100 100A | 100 100a", {"0.0", "1.0"}, "DeleteCells", 0, done,
        "100A | 100a", {});

    // Combining and splitting.
    row("combine two by two", "100:a 100:b | 100:c 100:d", {"0.0", "0.1", "1.0", "1.1"}, "CombineCells", 0, done,
        "200A:ac | 200a", {"0.0"});
    // As these rows show, the combined text joins the texts of the leftmost selected cell of each
    // line, top to bottom: a here, ac for two by two, xy for the stacked blocks.
    row("combine side by side", "50:a 50:b 50", {"0.0", "0.1"}, "CombineCells", 0, done, "100:a 50", {"0.0"});
    // Selections whose lines cover different widths, skip a cell or skip a line are not combined,
    // and nothing changes.
    row("combine lines whose spans differ", "100 100 | 100 100", {"0.0", "0.1", "1.0"}, "CombineCells", 0, skip,
        "100 100 | 100 100", {"0.0", "0.1", "1.0"});
    row("combine with a gap in the line", "50 50 50", {"0.0", "0.2"}, "CombineCells", 0, skip, "50 50 50",
        {"0.0", "0.2"});
    row("combine lines that are not adjacent", "100 | 50 50 | 100", {"0.0", "2.0"}, "CombineCells", 0, skip,
        "100 | 50 50 | 100", {"0.0", "2.0"});
    row("combine a block with the column beside it", "100A:x 100:y | 100a 100:z", {"0.0", "0.1", "1.1"},
        "CombineCells", 0, done, "200A:x | 200a", {"0.0"});
    row("combine two blocks above each other", "100A:x | 100a | 100B:y | 100b", {"0.0", "2.0"}, "CombineCells", 0,
        done, "100A:xy | 100a | 100a | 100a", {"0.0"});
    row("combine one cell", "100 100", {"0.0"}, "CombineCells", 0, skip, "100 100", {"0.0"});
    // Parts must be at least 12 wide: 60 / 12 = 5 parts of 12, not the 10 asked for.
    row("vertical split into parts of at least 12", "60:t", {"0.0"}, "VSplitCell", 10, done, "12:t 12 12 12 12",
        {"0.0"});
    // 100 split into 3 gives 34, 33 and 33, with the remainder going to the first part; every line
    // of the block splits alike, and the new columns become blocks B and C.
    row("vertical split of a block splits every line", "100A:t 50 | 100a 50", {"0.0"}, "VSplitCell", 3, done,
        "34A:t 33B 33C 50 | 34a 33b 33c 50", {"0.0"});
    // 15 / 2 = 7 is under 12, so nothing changes.
    row("vertical split of a cell too narrow for two parts", "15", {"0.0"}, "VSplitCell", 2, skip, "15", {"0.0"});
    row("split a block", "100A:t | 100a | 100a", {"0.0"}, "SplitCell", 0, done, "100:t | 100 | 100", {"0.0"});
    row("split a plain cell", "100", {"0.0"}, "SplitCell", 0, skip, "100", {"0.0"});

    // Widths.
    row("set the width of one cell", "100 100 | 100 100", {"0.0"}, "SetCellWidth", 60, done, "60 100 | 100 100",
        {"0.0"});
    row("set the width of a block", "100A 50 | 100a 50", {"0.0"}, "SetCellWidth", 60, done, "60A 50 | 60a 50",
        {"0.0"});
    // Narrowing cell 0.0 alone would move the block's owner away from its member below.
    row("set a width that would move a block in one line", "100 100A | 100 100a", {"0.0"}, "SetCellWidth", 60,
        refused, "100 100A | 100 100a", {"0.0"});
    row("set the width of the column left of a block", "100 100A | 100 100a", {"0.0", "1.0"}, "SetCellWidth", 60,
        done, "60 100A | 60 100a", {"0.0", "1.0"});
    // Widths below 10 are raised to 10.
    row("widths are at least 10", "100", {"0.0"}, "SetCellWidth", 3, done, "10", {"0.0"});
}

void TestReportEditing::operation()
{
    QFETCH(QString, before);
    QFETCH(QStringList, selection);
    QFETCH(QString, op);
    QFETCH(int, argument);
    QFETCH(EditOutcome, outcome);
    QFETCH(QString, after);
    QFETCH(QStringList, selectedAfter);

    TReportControl r;
    buildReport(r, before);
    // The round trip is checked first, so a row whose description the builder misreads fails here
    // and not as a wrong result.
    QCOMPARE(describeReport(r), before);
    selectPositions(r, selection);

    // value() of an unknown name yields an empty std::function, and calling it throws
    // bad_function_call, so a misspelt op fails loudly.
    QCOMPARE(operations().value(op)(r, argument), outcome);
    QCOMPARE(describeReport(r), after);
    QCOMPARE(positionsOf(r.SelectedCells()), selectedAfter);
    QCOMPARE(blockFaults(r), QString());
    // The layout holds: lines stacked from the top margin, cells side by side from the left one.
    int top = r.MarginsPx().top();
    for (int l = 0; l < r.LineCount(); ++l) {
        const TReportLine *line = r.GetLine(l);
        QCOMPARE(line->Top(), top);
        top += line->Height();
        int left = r.MarginsPx().left();
        for (int c = 0; c < line->CellCount(); ++c) {
            QCOMPARE(line->GetCell(c)->Left(), left);
            // Index must match the position even after cells were inserted or removed.
            QCOMPARE(line->GetCell(c)->Index(), c);
            left += line->GetCell(c)->Width();
        }
    }
}

void TestReportEditing::newTable()
{
    TReportControl r;
    r.SetPageLayout(pageOf762());
    QCOMPARE(r.PageWidth(), 762);
    QVERIFY(r.NewTable(6, 3));
    // 762 minus both 77 margins leaves 608, and 608 / 6 = 101.33 is truncated to 101 per column.
    QCOMPARE(describeReport(r), QStringLiteral("101 101 101 101 101 101 | 101 101 101 101 101 101 | "
                                               "101 101 101 101 101 101"));
    for (int l = 0; l < 3; ++l) {
        QCOMPARE(r.GetLine(l)->Height(), 22);
        QCOMPARE(r.GetLine(l)->UserHeight(), 22);
        QCOMPARE(r.GetLine(l)->Top(), 77 + 22 * l);
    }
    QCOMPARE(cellAt(r, 2, 5)->CellRect(), rectFromEdges(77 + 505, 121, 77 + 606, 143));
}

void TestReportEditing::newTableNeedsEmptyReport()
{
    TReportControl r;
    buildReport(r, QStringLiteral("100:a"));
    // NewTable refuses a report that already has lines and leaves it as it was.
    QVERIFY(!r.NewTable(3, 3));
    QCOMPARE(describeReport(r), QStringLiteral("100:a"));
}

void TestReportEditing::textsOfCombinedBlocks()
{
    // The block's text needs more room than its two lines give: only the bottom line grows.
    TReportControl r;
    buildReport(r, QStringLiteral("100:一 100 | 100:二\r\n三\r\n四 100"));
    selectPositions(r, {QStringLiteral("0.0"), QStringLiteral("1.0")});
    QCOMPARE(r.CombineCells(), EditOutcome::Done);
    TReportCell *owner = cellAt(r, 0, 0);
    // The two cells' texts are joined with no separator.
    QCOMPARE(owner->Text(), QStringLiteral("一二\r\n三\r\n四"));
    QCOMPARE(r.GetLine(0)->Height(), 22);
    QCOMPARE(bottomEdge(owner->CellRect()), bottomEdge(r.GetLine(1)->LineRect()));
    QVERIFY(owner->CellRect().height() >= owner->BlockHeight());

    QVERIFY(r.SplitCell());
    QCOMPARE(owner->Text(), QStringLiteral("一二\r\n三\r\n四"));
    QCOMPARE(r.GetLine(0)->Height(), owner->RequiredHeight());
    QCOMPARE(r.GetLine(1)->Height(), 22);
}

void TestReportEditing::looksApplyToSelection()
{
    TReportControl r;
    buildReport(r, QStringLiteral("100:a 100:b | 100 100"));
    selectPositions(r, {QStringLiteral("0.0"), QStringLiteral("1.1")});
    const TReportCell *a = cellAt(r, 0, 0), *untouched = cellAt(r, 0, 1), *d = cellAt(r, 1, 1);

    // The switches and the widths both run left, top, right, bottom, as the checks confirm: only
    // the top and bottom lines stay on, 3 and 4 wide.
    r.SetCellBorders(false, true, false, true, 1, 3, 1, 4);
    for (const TReportCell *c : {a, d}) {
        QVERIFY(!c->LeftLine() && c->TopLine() && !c->RightLine() && c->BottomLine());
        QCOMPARE(c->TopLineWidth(), 3);
        QCOMPARE(c->BottomLineWidth(), 4);
    }
    QVERIFY(untouched->LeftLine());
    // The thicker top and bottom lines add exactly 5 to the cell's required height.
    QCOMPARE(a->RequiredHeight(), untouched->RequiredHeight() + 5);

    r.SetCellDiagonals(LeftDiagonal1 | RightDiagonal3);
    r.SetCellColors(0x0000FF, 0x00FF00);
    r.SetCellAlign(2, 0);
    LogFont bold;
    bold.lfWeight = 700;
    bold.lfHeight = -24;
    r.SetCellFont(bold);
    // a and d sit on different lines, so both lines become 40 high.
    r.SetLineHeight(40);
    for (const TReportCell *c : {a, d}) {
        QCOMPARE(c->Diagonals(), LeftDiagonal1 | RightDiagonal3);
        QCOMPARE(c->ForeColor(), ColorRef(0x0000FF));
        QCOMPARE(c->BackColor(), ColorRef(0x00FF00));
        QCOMPARE(c->HorzAlign(), 2);
        QCOMPARE(c->VertAlign(), 0);
        QCOMPARE(c->Font(), bold);
        QCOMPARE(c->Line()->Height(), 40);
        // Text starts one unit below the top line: line top + 3 + 1.
        QCOMPARE(c->TextRect().top(), c->Line()->Top() + c->TopLineWidth() + 1);
    }
    QCOMPARE(untouched->Diagonals(), 0);
    QCOMPARE(untouched->Font(), LogFont());
    // The larger font adds further height on top of the 5 from the border widths.
    QVERIFY(a->RequiredHeight() > untouched->RequiredHeight() + 5);
}

void TestReportEditing::clearCellText()
{
    TReportControl r;
    buildReport(r, QStringLiteral("100:a 100:b | 100A:c | 100a"));
    selectPositions(r, {QStringLiteral("0.1"), QStringLiteral("1.0")});
    r.ClearCellText();
    // Cell 0.1 and the block owner 1.0 lose their text, while a and the block structure stay.
    QCOMPARE(describeReport(r), QStringLiteral("100:a 100 | 100A | 100a"));
}

FREIGHT_TEST_MAIN(TestReportEditing)
#include "tst_report_editing.moc"
