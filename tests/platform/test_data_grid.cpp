/*
 * Drives a DataGrid over an in-memory MemTable of five waybill rows. It checks that grid and data
 * set share the current row, that footer sums follow every change, and that title clicks sort. It
 * also covers how layoutTitles stacks "upper|lower" titles, how frozen columns behave when
 * scrolled, editing and read-only rules, key hooks, fitted widths, footer placement and lazy
 * reading of a large SQLite query. init builds a fresh table and a 500 by 300 grid for each test
 * and installs ScriptedPrompts, whose shown list the tests read. cleanup destroys them in reverse
 * order.
 */
#include "data_grid.h"
#include "dataset.h"
#include "grid_delegate.h"
#include "grid_header.h"
#include "scripted_prompts.h"
#include "sum_list.h"
#include "title_levels.h"

#include <QComboBox>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include "test_main.h"

#include <QtTest>
#include <memory>

using DataSetStep = std::function<void(MemTable &)>;
// Lets a lambda that changes the table be a column of QTest data.
Q_DECLARE_METATYPE(DataSetStep)

namespace {

struct Row
{
    const char *code;
    double amount;
    int flag;
};

// Amounts in no particular order, so that sorting shows.
const Row Rows[] = {{"B02", 3, 0}, {"A01", 1, 1}, {"E05", 5, 0}, {"C03", 2, 1}, {"D04", 4, 0}};

// Appends and posts each row, then returns to the first row so every test starts at position 0.
std::unique_ptr<MemTable> waybills()
{
    auto t = std::make_unique<MemTable>();
    t->addField("Code", FieldType::String, 10);
    t->addField("Amount", FieldType::Float);
    t->addField("Flag", FieldType::Integer);
    t->open();
    for (const Row &r : Rows) {
        t->append();
        t->setValue("Code", QString::fromUtf8(r.code));
        t->setValue("Amount", r.amount);
        t->setValue("Flag", r.flag);
        t->post();
    }
    t->first();
    return t;
}

// Positions of the columns built by waybillColumns, used with cell() and the grid's column calls.
enum Column { CodeColumn, AmountColumn, FlagColumn };

// Code has a label footer, Amount a "0.00" format and sum footer, and Flag no footer, so its
// footer text is empty.
QList<GridColumn> waybillColumns()
{
    return {GridColumn("Code", "托运单号").withFooter(GridFooter::label("合计：")),
            GridColumn("Amount", "数量").withFormat("0.00").withFooter(GridFooter::sum("0.00")),
            GridColumn("Flag", "标志")};
}

// Texts as displayed, in the grid's current row order, so a sort or format shows in them.
QStringList columnTexts(const DataGrid &grid, int column)
{
    QStringList texts;
    for (int row = 0; row < grid.rowCount(); ++row)
        texts << grid.cellText(row, column);
    return texts;
}

// Renders a layout as "levels box;box", each box being text@level+levelSpan:first-last. For
// example, "客户@0+2:0-0" is column 0's title on level 0, spanning two levels.
QString describe(const TitleLayout &layout)
{
    QStringList boxes;
    for (const TitleBox &b : layout.boxes)
        boxes << QStringLiteral("%1@%2+%3:%4-%5").arg(b.text).arg(b.level).arg(b.levelSpan).arg(b.first).arg(b.last);
    return QString::number(layout.levels) + u' ' + boxes.join(u';');
}

void clickTitle(DataGrid &grid, int column)
{
    GridHeader *header = grid.titleHeader();
    // Aims at the middle of the column as shown and 4 pixels above the header's bottom, so with
    // stacked titles the click lands on the column's own lowest box.
    const QPoint at(header->shownPosition(column) + header->sectionSize(column) / 2, header->height() - 4);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
}

// Two narrow columns to freeze, then six wider ones than the grid can show at once; the
// upper title "费用" runs across the frozen edge.
enum { FrozenCount = 2, LastWideColumn = 7 };
QList<GridColumn> wideColumns()
{
    QList<GridColumn> columns{GridColumn("Code", "托运单号", 80).withFooter(GridFooter::label("合计：")),
                              GridColumn("Amount", "费用|数量", 80).withFormat("0.00").withFooter(GridFooter::sum("0.00"))};
    // Columns 2 to 7 alternate between the Code and Flag fields, 120 wide each, 720 in all, more
    // than the grid shows.
    for (int i = 0; i < 6; ++i)
        columns << GridColumn(i % 2 ? "Flag" : "Code", QStringLiteral("费用|列%1").arg(i), 120);
    return columns;
}

// The part of the grid (titles, cells and footer) left of x or from x on, in grid coordinates.
QImage gridPart(DataGrid &grid, bool left, int x)
{
    const QRect cells = grid.viewport()->geometry();
    // Spans from the top of the titles to the bottom of the footer, across the viewport's width.
    const QRect all(cells.left(), 0, cells.width(), cells.bottom() + 1 + grid.findChild<QWidget *>("gridFooter")->height());
    QRect part = all;
    (left ? part.setRight(cells.left() + x - 1) : part.setLeft(cells.left() + x));
    return grid.grab(part).toImage();
}

} // namespace

class DataGridTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<MemTable> m_table;
    std::unique_ptr<DataGrid> m_grid;
    ScriptedPrompts *m_prompts = nullptr;

    // Rows of the grid's model are the data set's rows in shown order.
    QModelIndex cell(int row, int column) const { return m_grid->model()->index(row, column); }

private slots:
    void init()
    {
        m_prompts = ScriptedPrompts::install();
        m_table = waybills();
        m_grid = std::make_unique<DataGrid>();
        // The width decides how many columns fit at once; the frozen-column tests depend on it.
        m_grid->resize(500, 300);
        m_grid->setColumns(waybillColumns());
        m_grid->setDataSet(m_table.get());
        m_grid->show();
        // Waiting for exposure gives real geometry for grabs and mouse clicks.
        QVERIFY(QTest::qWaitForWindowExposed(m_grid.get()));
    }

    void cleanup()
    {
        m_grid.reset();
        m_table.reset();
    }

    void showsRowsAsFormatted()
    {
        QCOMPARE(m_grid->rowCount(), 5);
        QCOMPARE(columnTexts(*m_grid, CodeColumn), QStringList({"B02", "A01", "E05", "C03", "D04"}));
        QCOMPARE(columnTexts(*m_grid, AmountColumn), QStringList({"3.00", "1.00", "5.00", "2.00", "4.00"}));
        QCOMPARE(m_grid->titleText(AmountColumn), QStringLiteral("数量"));
        QVERIFY(cell(0, AmountColumn).data(Qt::TextAlignmentRole).toInt() & Qt::AlignRight);
    }

    void gridAndDataSetShareTheCurrentRow()
    {
        // Works both ways: moving the data set moves the grid's current cell, and choosing a cell,
        // by call or by click, moves the data set.
        m_table->setPosition(3);
        QCOMPARE(m_grid->currentIndex().row(), 3);
        m_grid->setCurrentIndex(cell(1, CodeColumn));
        QCOMPARE(m_table->position(), 1);
        QTest::mouseClick(m_grid->viewport(), Qt::LeftButton, {}, m_grid->visualRect(cell(4, AmountColumn)).center());
        QCOMPARE(m_table->position(), 4);
        QCOMPARE(m_table->value("Code").toString(), QStringLiteral("D04"));
    }

    void leavingARowWhosePostIsRefusedStaysOnIt()
    {
        // Every post is refused, so leaving row 2 with its edit pending must fail.
        m_table->beforePost = [](DataSet &) { DataSet::abort(); };
        m_table->setPosition(2);
        m_table->edit();
        m_table->setValue("Amount", 50.0);
        m_grid->setCurrentIndex(cell(0, CodeColumn));
        QCOMPARE(m_table->position(), 2);
        // QTRY gives the grid time to return to row 2 after the refused move.
        QTRY_COMPARE(m_grid->currentIndex().row(), 2);
    }

    void footerSumsFollowTheData_data()
    {
        QTest::addColumn<DataSetStep>("step");
        QTest::addColumn<QString>("sum");
        QTest::newRow("unchanged") << DataSetStep([](MemTable &) {}) << "15.00";
        // Position 2 holds 5: 15 - 5 + 10.5 = 20.50, counted before any post.
        QTest::newRow("typing before post") << DataSetStep([](MemTable &t) {
            t.setPosition(2);
            t.edit();
            t.setValue("Amount", 10.5);
        }) << "20.50";
        QTest::newRow("edit cancelled") << DataSetStep([](MemTable &t) {
            t.edit();
            t.setValue("Amount", 100.0);
            t.cancel();
        }) << "15.00";
        // Row 0 goes 3 → 13 (25), then D04 goes 4 → 0: 21.00.
        QTest::newRow("two rows edited in turn") << DataSetStep([](MemTable &t) {
            t.edit();
            t.setValue("Amount", 13.0);
            t.post();
            t.setPosition(4);
            t.edit();
            t.setValue("Amount", 0.0);
            t.post();
        }) << "21.00";
        QTest::newRow("appended") << DataSetStep([](MemTable &t) {
            t.append();
            t.setValue("Amount", 7.25);
            t.post();
        }) << "22.25";
        QTest::newRow("insert cancelled") << DataSetStep([](MemTable &t) {
            t.insert();
            t.setValue("Amount", 7.0);
            t.cancel();
        }) << "15.00";
        QTest::newRow("deleted") << DataSetStep([](MemTable &t) {
            t.setPosition(2);
            t.remove();
        }) << "10.00";
        // Only A01 and C03 remain: 1 + 2 = 3.00.
        QTest::newRow("filtered") << DataSetStep([](MemTable &t) {
            t.setFilter("Flag=1");
            t.setFiltered(true);
        }) << "3.00";
        QTest::newRow("sorted") << DataSetStep([](MemTable &t) { t.setSort("Amount DESC"); }) << "15.00";
        // The last row goes 4 → 40 while updates are stopped: 15 + 36 = 51.00, once updates
        // resume.
        QTest::newRow("changed while display updates stopped") << DataSetStep([](MemTable &t) {
            t.disableControls();
            t.last();
            t.edit();
            t.setValue("Amount", 40.0);
            t.post();
            t.enableControls();
        }) << "51.00";
        QTest::newRow("emptied and refilled") << DataSetStep([](MemTable &t) {
            t.emptyTable();
            t.append();
            t.setValue("Amount", 2.5);
            t.post();
        }) << "2.50";
        QTest::newRow("closed") << DataSetStep([](MemTable &t) { t.close(); }) << "0.00";
    }

    void footerSumsFollowTheData()
    {
        QFETCH(DataSetStep, step);
        QFETCH(QString, sum);
        QCOMPARE(m_grid->footerText(AmountColumn), QStringLiteral("15.00"));
        step(*m_table);
        QCOMPARE(m_grid->footerText(AmountColumn), sum);
        QCOMPARE(m_grid->footerText(CodeColumn), QStringLiteral("合计："));
        QCOMPARE(m_grid->footerText(FlagColumn), QString());
    }

    void sumListWithoutFormatGivesGeneralNumbers()
    {
        // Field names match regardless of case; a name with no field sums to 0.
        SumList sums(m_table.get(), {"amount", "Flag", "Missing"});
        QCOMPARE(sums.sum("Amount"), 15.0);
        QCOMPARE(sums.sum("FLAG"), 2.0);
        QCOMPARE(sums.sum("Missing"), 0.0);
        QSignalSpy changed(&sums, &SumList::changed);
        m_table->edit();
        // Row 0's Flag goes 0 → 5 without a post: 2 + 5 = 7, and changed fires.
        m_table->setValue("Flag", 5);
        QVERIFY(!changed.isEmpty());
        QCOMPARE(sums.sum("Flag"), 7.0);

        GridColumn plain = m_grid->column(AmountColumn);
        plain.footer = GridFooter::sum();
        m_grid->setColumn(AmountColumn, plain);
        // The row is still being edited: 15 - 3 + 3.125 = 15.125, printed as a plain number with
        // no format.
        m_table->setValue("Amount", 3.125);
        QCOMPARE(m_grid->footerText(AmountColumn), QStringLiteral("15.125"));
    }

    void titleClickSortsAscendingThenDescending()
    {
        QSignalSpy clicked(m_grid.get(), &DataGrid::titleClicked);
        GridHeader *header = m_grid->titleHeader();

        // The first click sorts ascending by amount (1 to 5), the second descending, and a
        // different column starts again at ascending.
        clickTitle(*m_grid, AmountColumn);
        QCOMPARE(m_table->sort(), QStringLiteral("Amount"));
        QCOMPARE(columnTexts(*m_grid, CodeColumn), QStringList({"A01", "C03", "B02", "D04", "E05"}));
        QCOMPARE(header->sortIndicatorSection(), int(AmountColumn));
        QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);

        clickTitle(*m_grid, AmountColumn);
        QCOMPARE(m_table->sort(), QStringLiteral("Amount DESC"));
        QCOMPARE(columnTexts(*m_grid, CodeColumn), QStringList({"E05", "D04", "B02", "C03", "A01"}));
        QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);

        clickTitle(*m_grid, CodeColumn);
        QCOMPARE(m_table->sort(), QStringLiteral("Code"));
        QCOMPARE(header->sortIndicatorSection(), int(CodeColumn));
        QCOMPARE(clicked.count(), 3);
        QCOMPARE(clicked.last().at(0).toInt(), int(CodeColumn));

        // The indicator follows the data set's own sort, so clearing it there clears the arrow.
        m_table->setSort(QString());
        QCOMPARE(header->sortIndicatorSection(), -1);
    }

    void titleClickWithoutSortingOnlyTellsTheWindow()
    {
        QSignalSpy clicked(m_grid.get(), &DataGrid::titleClicked);
        // The click is still reported to the window, but neither the data set nor the indicator
        // changes.
        m_grid->setTitleSort(false);
        clickTitle(*m_grid, AmountColumn);
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(m_table->sort(), QString());
        QCOMPARE(m_grid->titleHeader()->sortIndicatorSection(), -1);
    }

    void titleLevels_data()
    {
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<bool>("multiLevel");
        QTest::addColumn<QString>("layout");
        QTest::newRow("one level") << QStringList{"客户", "总计"} << true << "1 客户@0+1:0-0;总计@0+1:1-1";
        // Titles without a "|" span both levels (levelSpan 2); "月份" covers columns 1 to 2 on level
        // 0.
        QTest::newRow("shared upper title")
            << QStringList{"客户", "月份|1", "月份|2", "总计"} << true
            << "2 客户@0+2:0-0;月份@0+1:1-2;总计@0+2:3-3;1@1+1:1-1;2@1+1:2-2";
        // "a|e" has only two parts, so e spans the last two levels.
        QTest::newRow("three levels") << QStringList{"a|b|c", "a|b|d", "a|e"} << true
                                      << "3 a@0+1:0-2;b@1+1:0-1;e@1+2:2-2;c@2+1:0-0;d@2+1:1-1";
        // Equal upper texts in columns that are not neighbours get separate boxes.
        QTest::newRow("same upper text apart")
            << QStringList{"实结|金额", "物品", "实结|日期"} << true
            << "2 实结@0+1:0-0;物品@0+2:1-1;实结@0+1:2-2;金额@1+1:0-0;日期@1+1:2-2";
        // Equal lower texts are not merged when their upper texts differ.
        QTest::newRow("same lower text only") << QStringList{"x|金额", "y|金额"} << true
                                              << "2 x@0+1:0-0;y@0+1:1-1;金额@1+1:0-0;金额@1+1:1-1";
        // With stacking off, the whole text, "|" included, is one box.
        QTest::newRow("multi-level off") << QStringList{"月份|1", "月份|2"} << false
                                         << "1 月份|1@0+1:0-0;月份|2@0+1:1-1";
    }

    void titleLevels()
    {
        QFETCH(QStringList, titles);
        QFETCH(bool, multiLevel);
        QFETCH(QString, layout);
        QCOMPARE(describe(layoutTitles(titles, multiLevel)), layout);
    }

    // An upper title over frozen and scrolling columns is shown once on each side, so
    // that it stays readable on both.
    void titlesKeepApartAtTheFrozenEdge_data()
    {
        QTest::addColumn<int>("apartFrom");
        QTest::addColumn<QString>("layout");
        QTest::newRow("no frozen columns") << -1 << "2 单号@0+2:0-0;费用@0+1:1-2;运费@1+1:1-1;重量@1+1:2-2";
        // An edge at column 2 splits "费用" into one box for column 1 and one for column 2; an edge
        // at column 1, where the box begins, splits nothing.
        QTest::newRow("edge inside the box")
            << 2 << "2 单号@0+2:0-0;费用@0+1:1-1;费用@0+1:2-2;运费@1+1:1-1;重量@1+1:2-2";
        QTest::newRow("edge before the box") << 1 << "2 单号@0+2:0-0;费用@0+1:1-2;运费@1+1:1-1;重量@1+1:2-2";
    }

    void titlesKeepApartAtTheFrozenEdge()
    {
        QFETCH(int, apartFrom);
        QFETCH(QString, layout);
        QCOMPARE(describe(layoutTitles({"单号", "费用|运费", "费用|重量"}, true, apartFrom)), layout);
    }

    void frozenColumnsStayInPlaceWhenScrolledSideways()
    {
        m_grid->setColumns(wideColumns());
        m_grid->setUseMultiTitle(true);
        m_grid->setFixedColumns(FrozenCount);
        GridHeader *header = m_grid->titleHeader();
        const int edge = header->frozenWidth();
        // Two 80-wide frozen columns.
        QCOMPARE(edge, 160);
        QList<int> logical;
        // "费用" is split at the frozen edge: column 1 on the frozen side, columns 2 to 7 on the
        // scrolling side.
        QCOMPARE(describe(header->titleLayout(&logical)).section(u';', 0, 2),
                 QStringLiteral("2 托运单号@0+2:0-0;费用@0+1:1-1;费用@0+1:2-7"));

        const QImage frozen = gridPart(*m_grid, true, edge);
        const QImage scrolling = gridPart(*m_grid, false, edge);
        const QRect amountCell = m_grid->visualRect(cell(3, AmountColumn));
        QScrollBar *bar = m_grid->horizontalScrollBar();
        QVERIFY(bar->maximum() > 0);
        bar->setValue(bar->maximum());
        // The frozen side must be unchanged pixel for pixel after scrolling fully right, while the
        // other side moves.
        QCOMPARE(gridPart(*m_grid, true, edge), frozen);
        QVERIFY(gridPart(*m_grid, false, edge) != scrolling);

        // Points over the frozen columns are theirs, in the cells and in the titles.
        QCOMPARE(m_grid->visualRect(cell(3, AmountColumn)), amountCell);
        // The click lands where scrolled columns lie beneath the frozen ones; the frozen cell
        // takes it, and the scroll position is unchanged.
        QTest::mouseClick(m_grid->viewport(), Qt::LeftButton, {}, amountCell.center());
        QCOMPARE(m_grid->currentIndex(), cell(3, AmountColumn));
        QCOMPARE(m_table->position(), 3);
        QCOMPARE(bar->value(), bar->maximum());
        clickTitle(*m_grid, AmountColumn);
        QCOMPARE(m_table->sort(), QStringLiteral("Amount"));
        QCOMPARE(header->sortIndicatorSection(), int(AmountColumn));

        // A frozen cell is edited where it is shown.
        m_grid->edit(m_grid->currentIndex());
        auto *editor = m_grid->viewport()->findChild<QLineEdit *>();
        QVERIFY(editor);
        QVERIFY(editor->isVisible());
        QVERIFY(m_grid->visualRect(m_grid->currentIndex()).contains(editor->geometry().center()));
        // The editor lies wholly left of the frozen edge, over the frozen cell as shown.
        QVERIFY(editor->geometry().right() < edge);
    }

    void keysMoveTheCurrentCellAcrossTheFrozenEdge_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<bool>("scrolledToEnd");
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<int>("to");
        const QList<int> fiveLeft(5, Qt::Key_Left);
        // From the last frozen column, Right enters column 2, which must come back into view right
        // of the frozen edge even though the view was scrolled to its end.
        QTest::newRow("into the first scrolling column") << 1 << true << QList<int>{Qt::Key_Right} << 2;
        QTest::newRow("back into a frozen column") << 2 << false << QList<int>{Qt::Key_Left} << 1;
        // Five Lefts from column 7 pass columns 6 to 2, some of them scrolled beneath the frozen
        // ones.
        QTest::newRow("through columns beneath the frozen ones") << int(LastWideColumn) << true << fiveLeft << 2;
        // Home reaches a frozen column, which needs no scrolling, so the offset stays.
        QTest::newRow("home keeps the scrolled columns") << int(LastWideColumn) << true << QList<int>{Qt::Key_Home} << 0;
        QTest::newRow("end") << 0 << false << QList<int>{Qt::Key_End} << int(LastWideColumn);
    }

    void keysMoveTheCurrentCellAcrossTheFrozenEdge()
    {
        QFETCH(int, from);
        QFETCH(bool, scrolledToEnd);
        QFETCH(QList<int>, keys);
        QFETCH(int, to);
        m_grid->setColumns(wideColumns());
        m_grid->setFixedColumns(FrozenCount);
        m_grid->setFocus();
        m_grid->setCurrentIndex(cell(2, from));
        QScrollBar *bar = m_grid->horizontalScrollBar();
        bar->setValue(scrolledToEnd ? bar->maximum() : 0);
        // Read back after setting, since the bar clamps the value to its range.
        const int offset = bar->value();

        for (int key : keys)
            QTest::keyClick(m_grid.get(), Qt::Key(key));
        QCOMPARE(m_grid->currentIndex(), cell(2, to));
        QCOMPARE(m_table->position(), 2);
        const QRect shown = m_grid->visualRect(cell(2, to));
        GridHeader *header = m_grid->titleHeader();
        // A frozen target leaves the scrolling and sits at its fixed section position; any other
        // target must lie wholly between the frozen edge and the viewport's right side.
        if (header->isFrozen(to)) {
            QCOMPARE(bar->value(), offset);
            QCOMPARE(shown.left(), header->sectionPosition(to));
        } else {
            QVERIFY2(shown.left() >= header->frozenWidth() && shown.right() < m_grid->viewport()->width(),
                     qPrintable(QStringLiteral("%1-%2").arg(shown.left()).arg(shown.right())));
        }
    }

    void aColumnWiderThanTheViewScrollsToItsEnd()
    {
        m_grid->setColumns({GridColumn("Code", {}, 80), GridColumn("Amount", {}, 80), GridColumn("Flag", {}, 900),
                            GridColumn("Code", {}, 100)});
        m_grid->setFixedColumns(FrozenCount);
        const int width = m_grid->viewport()->width();
        QVERIFY(900 > width);
        QScrollBar *bar = m_grid->horizontalScrollBar();
        // The offset puts the 900-wide column's right end on the viewport's right edge, as the
        // next check confirms.
        bar->setValue(160 + 900 - width);
        QCOMPARE(m_grid->columnViewportPosition(FlagColumn) + m_grid->columnWidth(FlagColumn), width);
        m_grid->setCurrentIndex(cell(0, AmountColumn));
        // Entering that column from a frozen one aligns its left edge with the frozen edge
        // instead.
        QTest::keyClick(m_grid.get(), Qt::Key_Right);
        QCOMPARE(m_grid->columnViewportPosition(FlagColumn), m_grid->titleHeader()->frozenWidth());
    }

    void multiLevelTitlesFollowTheShownColumns()
    {
        m_grid->setColumns({GridColumn("Code", "客户"), GridColumn("Amount", "月份|数量"), GridColumn("Flag", "月份|标志")});
        GridHeader *header = m_grid->titleHeader();
        const int oneLevel = header->height();
        m_grid->setUseMultiTitle(true);
        QCOMPARE(header->levelCount(), 2);
        // Two levels double the header's height; hiding both "月份" columns leaves one level and the
        // single height.
        QCOMPARE(header->height(), 2 * oneLevel);
        QCOMPARE(header->visibleTitles(), QStringList({"客户", "月份|数量", "月份|标志"}));

        m_grid->setColumnVisible(1, false);
        m_grid->setColumnVisible(2, false);
        QCOMPARE(m_grid->visibleColumns(), QList<int>({0}));
        QCOMPARE(header->height(), oneLevel);
    }

    void cellColourHookSeesTheRow()
    {
        const QColor paleGreen(192, 220, 192);
        const QColor columnColour(Qt::yellow);
        GridColumn flag = m_grid->column(FlagColumn);
        flag.color = columnColour;
        m_grid->setColumn(FlagColumn, flag);
        // The hook gets the row's values; row 1 and row 3 have Flag = 1, and row 2's amount 5 is
        // above 4.
        m_grid->setCellColorHook([&](const GridCell &c, CellColors &colors) {
            if (c.value("Flag").toInt() == 1)
                colors.background = paleGreen;
            if (c.value("Amount").toDouble() > 4)
                colors.text = Qt::red;
        });
        const auto background = [&](int row, int column) {
            return cell(row, column).data(Qt::BackgroundRole).value<QBrush>().color();
        };
        QCOMPARE(background(1, CodeColumn), paleGreen);
        QCOMPARE(background(3, AmountColumn), paleGreen);
        // Row 0 has Flag = 0, so the column's own colour shows; the Code cell, with no colour at
        // all, has no background.
        QCOMPARE(background(0, FlagColumn), columnColour);
        QVERIFY(!cell(0, CodeColumn).data(Qt::BackgroundRole).isValid());
        QCOMPARE(cell(2, CodeColumn).data(Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::red));

        // An unposted change to Flag already recolours the row.
        m_table->edit();
        m_table->setValue("Flag", 1);
        QCOMPARE(background(0, CodeColumn), paleGreen);
    }

    void typingIntoACellEditsTheRow()
    {
        const QModelIndex amount = cell(1, AmountColumn);
        m_grid->setCurrentIndex(amount);
        m_grid->edit(amount);
        auto *editor = m_grid->viewport()->findChild<QLineEdit *>();
        QVERIFY(editor);
        // The editor starts from the stored value, not the "0.00" display.
        QCOMPARE(editor->text(), QStringLiteral("1"));
        editor->setText("9.5");
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_VERIFY(!m_grid->viewport()->findChild<QLineEdit *>());
        // Return ends the editor but does not post: the row stays in Edit, and the footer counts
        // 15 - 1 + 9.5 = 23.50.
        QCOMPARE(m_table->state(), DataSet::State::Edit);
        QCOMPARE(m_table->position(), 1);
        QCOMPARE(m_table->value("Amount").toDouble(), 9.5);
        QCOMPARE(m_grid->cellText(1, AmountColumn), QStringLiteral("9.50"));
        QCOMPARE(m_grid->footerText(AmountColumn), QStringLiteral("23.50"));
    }

    void leavingAnEditorUntouchedKeepsBrowsing()
    {
        const QModelIndex code = cell(2, CodeColumn);
        m_grid->setCurrentIndex(code);
        m_grid->edit(code);
        auto *editor = m_grid->viewport()->findChild<QLineEdit *>();
        QVERIFY(editor);
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_VERIFY(!m_grid->viewport()->findChild<QLineEdit *>());
        // An editor closed without a change starts no edit.
        QCOMPARE(m_table->state(), DataSet::State::Browse);
    }

    void aTextTheFieldRefusesIsReported()
    {
        // A text that is not a number is refused, reported once as an error prompt, and leaves the
        // value at 3.
        QVERIFY(!m_grid->model()->setData(cell(0, AmountColumn), "abc"));
        QCOMPARE(m_prompts->shown.size(), 1);
        QCOMPARE(m_prompts->shown[0].kind, QStringLiteral("error"));
        QVERIFY(m_prompts->lastText().contains(QStringLiteral("“abc”不是有效的数字！")));
        QCOMPARE(m_table->value("Amount").toDouble(), 3.0);
    }

    void readOnlySwitches_data()
    {
        QTest::addColumn<bool>("gridReadOnly");
        QTest::addColumn<bool>("columnReadOnly");
        QTest::addColumn<bool>("fieldReadOnly");
        QTest::addColumn<bool>("dataSetReadOnly");
        QTest::addColumn<bool>("editable");
        QTest::newRow("all editable") << false << false << false << false << true;
        QTest::newRow("grid read-only") << true << false << false << false << false;
        QTest::newRow("column read-only") << false << true << false << false << false;
        QTest::newRow("field read-only") << false << false << true << false << false;
        QTest::newRow("data set read-only") << false << false << false << true << false;
    }

    void readOnlySwitches()
    {
        QFETCH(bool, gridReadOnly);
        QFETCH(bool, columnReadOnly);
        QFETCH(bool, fieldReadOnly);
        QFETCH(bool, dataSetReadOnly);
        QFETCH(bool, editable);
        // Switching on then back off checks that the grid's switch can be cleared.
        m_grid->setReadOnly(true);
        m_grid->setReadOnly(gridReadOnly);
        m_grid->setColumnReadOnly(AmountColumn, columnReadOnly);
        m_table->fieldByName("Amount")->readOnly = fieldReadOnly;
        m_table->setReadOnly(dataSetReadOnly);

        const QModelIndex amount = cell(0, AmountColumn);
        QCOMPARE(bool(amount.flags() & Qt::ItemIsEditable), editable);
        QCOMPARE(m_grid->model()->setData(amount, "8"), editable);
        QCOMPARE(m_table->value("Amount").toDouble(), editable ? 8.0 : 3.0);
        // The column and field switches apply to Amount only, so Code depends only on the grid and
        // the data set.
        QCOMPARE(bool(cell(0, CodeColumn).flags() & Qt::ItemIsEditable), !gridReadOnly && !dataSetReadOnly);
    }

    void pickListColumnsOfferTheirTexts()
    {
        // The chosen text is written to the field when the current cell moves on.
        m_grid->setColumn(CodeColumn, GridColumn("Code").withPickList({"已付", "未付", "货到付款"}));
        m_grid->edit(cell(0, CodeColumn));
        auto *combo = m_grid->viewport()->findChild<QComboBox *>();
        QVERIFY(combo);
        QCOMPARE(combo->count(), 3);
        combo->setCurrentIndex(2);
        m_grid->setCurrentIndex(cell(0, AmountColumn));
        QCOMPARE(m_table->value("Code").toString(), QStringLiteral("货到付款"));
    }

    void editButtonHandsOverToTheWindowWithoutWriting()
    {
        // The column is read-only, so the editor only offers the button; clicking it emits the
        // column and starts no edit.
        m_grid->setColumn(CodeColumn, GridColumn("Code").withReadOnly().withEditButton());
        QSignalSpy button(m_grid.get(), &DataGrid::editButtonClicked);
        m_grid->edit(cell(0, CodeColumn));
        auto *editor = m_grid->viewport()->findChild<ButtonLineEdit *>();
        QVERIFY(editor);
        QVERIFY(editor->isReadOnly());
        editor->button()->click();
        QCOMPARE(button.count(), 1);
        QCOMPARE(button[0].at(0).toInt(), int(CodeColumn));
        QCOMPARE(m_table->state(), DataSet::State::Browse);
        QTRY_VERIFY(!m_grid->viewport()->findChild<ButtonLineEdit *>());
    }

    void keysGoToTheWindowFirst()
    {
        QList<int> keys;
        // The hook sees each key first; returning true consumes it, so Down leaves the row alone
        // while Up moves from 2 to 1.
        m_grid->onKeyPress = [&](QKeyEvent *e) {
            keys << e->key();
            return e->key() == Qt::Key_Down;
        };
        m_table->setPosition(2);
        QTest::keyClick(m_grid.get(), Qt::Key_Down);
        QCOMPARE(m_table->position(), 2);
        QTest::keyClick(m_grid.get(), Qt::Key_Up);
        QCOMPARE(keys, QList<int>({Qt::Key_Down, Qt::Key_Up}));
        QCOMPARE(m_table->position(), 1);
    }

    void enteringAnotherColumnIsReported()
    {
        QSignalSpy entered(m_grid.get(), &DataGrid::columnEntered);
        m_grid->setCurrentIndex(cell(0, FlagColumn));
        // A move within the same column changes only the row and is not reported.
        m_grid->setCurrentIndex(cell(2, FlagColumn));
        QCOMPARE(entered.count(), 1);
        QCOMPARE(entered[0].at(0).toInt(), int(FlagColumn));
    }

    void withoutColumnsEveryVisibleFieldShows()
    {
        // Without set columns, each visible field becomes a column titled by its display label,
        // and shows values unformatted ("3").
        m_table->fieldByName("Flag")->visible = false;
        m_table->fieldByName("Amount")->setDisplayLabel("金额");
        DataGrid grid;
        grid.setDataSet(m_table.get());
        QCOMPARE(grid.columnCount(), 2);
        QCOMPARE(grid.titleText(1), QStringLiteral("金额"));
        QCOMPARE(grid.cellText(0, 1), QStringLiteral("3"));
    }

    void fittedColumnsShareTheWidth()
    {
        m_grid->setColumns({GridColumn("Code", {}, 100), GridColumn("Amount", {}, 300)});
        m_grid->setFitColumnsToWidth(true);
        QHeaderView *header = m_grid->horizontalHeader();
        const int width = m_grid->viewport()->width();
        QCOMPARE(header->sectionSize(0) + header->sectionSize(1), width);
        // The 100 and 300 widths scale to fill the viewport in a 1:3 ratio, allowing a few pixels
        // for rounding.
        QVERIFY(qAbs(header->sectionSize(1) - 3 * header->sectionSize(0)) <= 3);
        m_grid->resize(800, 300);
        QCOMPARE(header->sectionSize(0) + header->sectionSize(1), m_grid->viewport()->width());
    }

    void footerSitsBetweenCellsAndScrollBar()
    {
        // At 200 wide the columns overflow, so the horizontal scroll bar appears; the footer sits
        // between the cells and the bar.
        m_grid->resize(200, 300);
        QTRY_VERIFY(m_grid->horizontalScrollBar()->isVisible());
        auto *footer = m_grid->findChild<QWidget *>("gridFooter");
        QVERIFY(footer);
        const QRect cells = m_grid->viewport()->geometry();
        QVERIFY(footer->isVisible());
        QCOMPARE(footer->geometry(), QRect(cells.left(), cells.bottom() + 1, cells.width(), footer->height()));
        const int footerHeight = footer->height();
        QVERIFY(footerHeight > 0);
        QCOMPARE(m_grid->horizontalScrollBar()->mapTo(m_grid.get(), QPoint(0, 0)).y(), footer->geometry().bottom() + 1);

        // Columns without footers hide the footer, and the cells grow by its height.
        m_grid->setColumns({GridColumn("Code", {}, 300), GridColumn("Amount", {}, 300)});
        QVERIFY(!footer->isVisible());
        QTRY_COMPARE(m_grid->viewport()->geometry().bottom(), cells.bottom() + footerHeight);
    }

    void largeQueryOpensWithoutReadingEveryRow()
    {
        QTemporaryDir dir;
        Database db;
        ConnectionSettings settings;
        settings.file = dir.filePath("grid.db");
        db.open(settings);
        db.execute("create table t (id integer primary key, amount float)");
        db.execute("with recursive n(x) as (select 1 union all select x + 1 from n where x < 20000) "
                   "insert into t select x, x * 0.5 from n");
        DataSet query(&db);
        query.setSql("select * from t order by id");
        DataGrid grid;
        grid.resize(400, 300);
        grid.setColumns({GridColumn("id"), GridColumn("amount")});
        grid.setDataSet(&query);
        query.open();
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        // The grid holds only the rows the data set has fetched so far.
        QVERIFY(grid.rowCount() < 1000);
        QCOMPARE(grid.rowCount(), query.rowCount());
        const int before = grid.rowCount();
        grid.scrollToBottom();
        QTRY_VERIFY(grid.rowCount() > before);
        // Ids start at 1 in order, so the first row fetched by scrolling has id before + 1.
        QCOMPARE(grid.cellText(before, 0), QString::number(before + 1));

        // The database sums every row; the grid still holds only what it showed.
        grid.setColumn(1, GridColumn("amount").withFooter(GridFooter::sum("0.00")));
        // 0.5 × (1 + … + 20000) = 0.5 × 200010000 = 100005000.
        QCOMPARE(grid.footerText(1), QStringLiteral("100005000.00"));
        QVERIFY(grid.rowCount() < 20000);
    }
};

FREIGHT_TEST_MAIN(DataGridTest)
#include "test_data_grid.moc"
