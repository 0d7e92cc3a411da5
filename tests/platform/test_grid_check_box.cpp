/*
 * Tests a DataGrid column declared withCheckBox over an in-memory MemTable. The tests cover how
 * the cell reports and paints its value, toggling by mouse and keyboard, posting when the row is
 * left, and four ways of making the cell read-only. init builds a fresh five-row table and a shown
 * grid for every test, and it counts posts through afterPost. Click targets come from
 * GridDelegate::checkBoxRect, fed the same option fields the view uses, so clicks land where the
 * box is drawn.
 */
#include "data_grid.h"
#include "dataset.h"
#include "grid_delegate.h"
#include "scripted_prompts.h"

#include "test_main.h"

#include <QtTest>
#include <memory>

namespace {

// Column indices in the order init passes the grid's columns.
enum Column { NameColumn, FlagColumn };

// Flags 0, 1, 0, 1 and one row without a value.
std::unique_ptr<MemTable> flaggedRows()
{
    // Names run a to e from u'a' + i, and the fifth row's Flag has no value. The table ends on its
    // first row, so position 0 is current when a test starts.
    auto t = std::make_unique<MemTable>();
    t->addField("Name", FieldType::String, 10);
    t->addField("Flag", FieldType::Integer);
    t->open();
    const QList<QVariant> flags = {0, 1, 0, 1, QVariant()};
    for (qsizetype i = 0; i < flags.size(); ++i) {
        t->append();
        t->setValue("Name", QString(QChar(char16_t(u'a' + i))));
        t->setValue("Flag", flags[i]);
        t->post();
    }
    t->first();
    return t;
}

} // namespace

class GridCheckBoxTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<MemTable> m_table;
    std::unique_ptr<DataGrid> m_grid;
    int m_posts = 0;

    QModelIndex cell(int row, int column = FlagColumn) const { return m_grid->model()->index(row, column); }

    // Builds the view option for the row's Flag cell, so the rectangle returned is where the
    // delegate paints and hit-tests the box.
    QRect boxRect(int row) const
    {
        QStyleOptionViewItem option;
        option.rect = m_grid->visualRect(cell(row));
        option.widget = m_grid.get();
        option.direction = m_grid->layoutDirection();
        return GridDelegate::checkBoxRect(option);
    }

    void clickAt(const QPoint &point) { QTest::mouseClick(m_grid->viewport(), Qt::LeftButton, {}, point); }

    // Reads the row's Flag by field index without moving the current row.
    int flag(int row) const { return m_table->valueAt(row, m_table->fieldByName("Flag")->index()).toInt(); }

private slots:
    void init()
    {
        ScriptedPrompts::install();
        m_table = flaggedRows();
        m_posts = 0;
        // Counting posts lets tests tell when a toggled row has been written.
        m_table->afterPost = [this](DataSet &) { ++m_posts; };
        m_grid = std::make_unique<DataGrid>();
        m_grid->resize(300, 200);
        m_grid->setColumns({GridColumn("Name", "名称", 80), GridColumn("Flag", "权限", 60).withCheckBox()});
        m_grid->setDataSet(m_table.get());
        m_grid->show();
        // Waits for the window to be shown, so visual rectangles and grabbed pixels are valid.
        QVERIFY(QTest::qWaitForWindowExposed(m_grid.get()));
    }

    void cleanup()
    {
        // The grid is destroyed before the table it was given.
        m_grid.reset();
        m_table.reset();
    }

    void showsTheValueAsACheckBoxWithoutText()
    {
        QList<int> states;
        for (int row = 0; row < 5; ++row) {
            // The null Flag in row 4 shows as unchecked, and no cell shows 0 or 1 as text.
            states << cell(row).data(Qt::CheckStateRole).toInt();
            QVERIFY(cell(row).data(Qt::DisplayRole).toString().isEmpty());
        }
        QCOMPARE(states, QList<int>({Qt::Unchecked, Qt::Checked, Qt::Unchecked, Qt::Checked, Qt::Unchecked}));
        QVERIFY(!cell(0, NameColumn).data(Qt::CheckStateRole).isValid());
        // The Flag cell changes through its check state, not as edited text.
        QVERIFY(cell(0).flags() & Qt::ItemIsUserCheckable);
        QVERIFY(!(cell(0).flags() & Qt::ItemIsEditable));
    }

    // Rows 1 (ticked) and 2 (not ticked) are neither current nor selected.
    void drawsTheBoxCentredAndNoText()
    {
        const QImage image = m_grid->viewport()->grab().toImage();
        const QRect ticked = boxRect(1);
        const QRect empty = boxRect(2);
        // The box centre must be within one pixel of the cell centre horizontally.
        QVERIFY(qAbs(ticked.center().x() - m_grid->visualRect(cell(1)).center().x()) <= 1);
        bool boxesDiffer = false;
        for (int y = 0; y < ticked.height(); ++y)
            for (int x = 0; x < ticked.width(); ++x)
                boxesDiffer |= image.pixel(ticked.topLeft() + QPoint(x, y)) != image.pixel(empty.topLeft() + QPoint(x, y));
        QVERIFY(boxesDiffer);
        // Left of the box the cell is plain background in both rows: no "1" or "0" drawn.
        const QRect cellRect = m_grid->visualRect(cell(1));
        const QColor background = image.pixelColor(cellRect.left() + 2, cellRect.center().y());
        for (int row : {1, 2}) {
            const QRect r = m_grid->visualRect(cell(row));
            for (int x = r.left() + 2; x < boxRect(row).left() - 1; ++x)
                QCOMPARE(image.pixelColor(x, r.center().y()), background);
        }
    }

    void toggles_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("expected");
        // Clicking the box, or pressing space on the current cell, turns row 1 from 1 to 0 and
        // leaves it in Edit, unposted. A click beside the box only makes row 1 current, keeping 1
        // in Browse.
        QTest::newRow("click on the box") << "box" << 0;
        QTest::newRow("space key") << "space" << 0;
        QTest::newRow("click beside the box") << "beside" << 1;
    }

    void toggles()
    {
        QFETCH(QString, how);
        QFETCH(int, expected);
        if (how == "box") {
            clickAt(boxRect(1).center());
        } else if (how == "beside") {
            clickAt(QPoint(m_grid->visualRect(cell(1)).left() + 2, boxRect(1).center().y()));
        } else {
            m_grid->setCurrentIndex(cell(1));
            QTest::keyClick(m_grid.get(), Qt::Key_Space);
        }
        QCOMPARE(m_table->position(), 1);
        QCOMPARE(flag(1), expected);
        QCOMPARE(m_table->state(), expected == 1 ? DataSet::State::Browse : DataSet::State::Edit);
        QCOMPARE(cell(1).data(Qt::CheckStateRole).toInt(), int(expected ? Qt::Checked : Qt::Unchecked));
    }

    void aTickWritesOneAndTheRowIsStoredWhenLeft()
    {
        // Row 4 has no value, so a tick writes 1 and the row stays unposted.
        clickAt(boxRect(4).center()); // no value yet
        QCOMPARE(m_table->value("Flag").toInt(), 1);
        QCOMPARE(m_posts, 0);
        // Clicking row 2 leaves row 4, which posts it once, and then toggles row 2 from 0 to 1 in
        // the same click.
        clickAt(boxRect(2).center());
        QCOMPARE(m_posts, 1);
        QCOMPARE(m_table->storeValue(m_table->storeRowAt(4), "Flag").toInt(), 1);
        QCOMPARE(m_table->position(), 2);
        QCOMPARE(m_table->value("Flag").toInt(), 1);
        clickAt(boxRect(2).center());
        QCOMPARE(m_table->value("Flag").toInt(), 0);
        // Moving up leaves row 2, so its 0 is posted as the second post.
        QTest::keyClick(m_grid.get(), Qt::Key_Up);
        QCOMPARE(m_posts, 2);
        QCOMPARE(flag(2), 0);
    }

    void readOnlyCellsDoNotToggle_data()
    {
        QTest::addColumn<QString>("where");
        QTest::newRow("grid") << "grid";
        QTest::newRow("column") << "column";
        QTest::newRow("field") << "field";
        QTest::newRow("data set") << "data set";
    }

    void readOnlyCellsDoNotToggle()
    {
        QFETCH(QString, where);
        // Each read-only setting must clear the checkable flag. Clicks, space and setData must
        // then leave Flag at 1 with no edit begun.
        if (where == "grid")
            m_grid->setReadOnly(true);
        else if (where == "column")
            m_grid->setColumnReadOnly(FlagColumn, true);
        else if (where == "field")
            m_table->fieldByName("Flag")->readOnly = true;
        else
            m_table->setReadOnly(true);
        QVERIFY(!(cell(1).flags() & Qt::ItemIsUserCheckable));
        clickAt(boxRect(1).center());
        QTest::keyClick(m_grid.get(), Qt::Key_Space);
        QVERIFY(!m_grid->model()->setData(cell(1), int(Qt::Unchecked), Qt::CheckStateRole));
        QCOMPARE(flag(1), 1);
        QCOMPARE(m_table->state(), DataSet::State::Browse);
    }
};

FREIGHT_TEST_MAIN(GridCheckBoxTest)
#include "test_grid_check_box.moc"
