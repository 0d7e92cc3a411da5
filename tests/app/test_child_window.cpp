/*
 * Exercises TFormBaseChild in two roles: as a child window inside a QMdiArea, and as a modal
 * picker. Three small subclasses drive it. Probe counts how often queryClose, closing and
 * activated are called, and can refuse to close. OtherProbe is a second window type. ListProbe
 * builds the shared tool bar over a MemTable. initTestCase builds one ChildWindowHost for the
 * whole run. Before each test, init installs fresh ScriptedPrompts. After each test, cleanup
 * closes every sub-window, settles, requires an empty area and fails on any prompt of kind
 * "error".
 */
#include "child_window.h"
#include "child_window_host.h"
#include "communion.h"
#include "dataset.h"
#include "editor_binding.h"
#include "scripted_prompts.h"
#include "session.h"

#include <QFrame>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>
#include <stdexcept>
#include "test_main.h"

#include <QtTest>

// TFormBaseChild: a child window inside the main window's area, or a modal picker.
namespace {
// Counts each hook the base class calls, so tests can check that a window was asked to close
// exactly once. Its tool bar, panel and line edit give the styling and binding tests something to
// inspect.
class Probe : public TFormBaseChild
{
public:
    explicit Probe(QWidget *parent = nullptr) : TFormBaseChild(parent)
    {
        setWindowTitle(QStringLiteral("探针"));
        toolBar = new QToolBar(this);
        toolBar->addAction(QStringLiteral("关闭"));
        clientLayout()->addWidget(toolBar);
        panel = new QFrame(this);
        clientLayout()->addWidget(panel);
        box = new QLineEdit(panel);
        // The first-showing test expects the sub-window frame to take exactly this size, 300 by
        // 250.
        setInitialSize(QSize(300, 250));
    }

    // Read by queryClose: while true, every close request is refused.
    bool refuseClose = false;
    int queries = 0;
    int closings = 0;
    int activations = 0;
    QToolBar *toolBar;
    QFrame *panel;
    QLineEdit *box;

protected:
    bool queryClose() override
    {
        ++queries;
        // Returning false vetoes the close, but queries still counts the ask, so a refused close
        // can be told apart from one that was never asked.
        return !refuseClose;
    }
    void closing() override { ++closings; }
    void activated() override
    {
        ++activations;
        // Calls the base so its own activation work still runs; activationOpensClosedDataSets
        // relies on that to reopen the table.
        TFormBaseChild::activated();
    }
};

// An empty second window type. Opening it moves the focus away from a Probe and shows that a
// different type gets its own sub-window.
class OtherProbe : public TFormBaseChild
{
};

// A window of lists with the shared tool bar: moves over `rows`, prints recorded.
class ListProbe : public TFormBaseChild
{
public:
    ListProbe()
    {
        rows.addField(QStringLiteral("No"), FieldType::Integer);
        // The resulting order is checked caption by caption in
        // listToolBarHasTheLookOfEveryChildWindow: four moves, a separator, two print pairs, a
        // separator, then close.
        bar = makeToolBar();
        addMoveActions(bar, &rows);
        bar->addSeparator();
        // The callback gets false for print and true for preview. With failPrint set it throws,
        // and the test expects the exception's text in a single error prompt instead of the
        // exception escaping the action.
        addPrintActions(bar, [this](bool preview) {
            prints << preview;
            if (failPrint)
                throw std::runtime_error("打印机未就绪");
        });
        // The third argument is appended to both captions, giving 打印明细 and 预览明细 in the expected
        // listing.
        addPrintActions(bar, [this](bool preview) { detailPrints << preview; }, QStringLiteral("明细"));
        addCloseAction(bar);
        clientLayout()->addWidget(bar);
    }

    // Returns the first tool-bar action whose text equals caption exactly, or nullptr when none
    // does.
    QAction *action(const QString &caption) const
    {
        for (QAction *a : bar->actions())
            if (a->text() == caption)
                return a;
        return nullptr;
    }
    // Opens rows and appends rows numbered 1 to count in No; fill(4) gives rows 1, 2, 3, 4 for the
    // move tests.
    void fill(int count)
    {
        rows.open();
        for (int no = 1; no <= count; ++no) {
            rows.append();
            rows.setValue(QStringLiteral("No"), no);
            rows.post();
        }
    }

    // Stays closed until fill runs, which moveActionsWaitForTheFirstQuery relies on.
    MemTable rows;
    QToolBar *bar;
    // Each print call appends its preview flag, so both the order and the kind of calls can be
    // compared as one list.
    QList<bool> prints;
    QList<bool> detailPrints;
    bool failPrint = false;
};
} // namespace

class ChildWindowTest : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<ChildWindowHost> m_host;
    ScriptedPrompts *m_prompts = nullptr;

private slots:
    void initTestCase()
    {
        // Built once for the run. The picker centring test compares against this window's frame
        // geometry.
        m_host = std::make_unique<ChildWindowHost>(QSize(900, 700));
        m_host->window()->move(100, 50);
    }

    void init()
    {
        // Installed per test; cleanup and several tests read its shown list.
        m_prompts = ScriptedPrompts::install();
        session().CurrentActionAllowed = true;
    }

    void cleanup()
    {
        // Every test must leave the area empty: each window is asked to close, settle lets closed
        // windows be freed, and the list must then be empty. A test that sets refuseClose must
        // therefore reset it before returning.
        m_host->area()->closeAllSubWindows();
        ChildWindowHost::settle();
        QVERIFY(m_host->area()->subWindowList().isEmpty());
        // Nothing went to the error box (a missing tool-bar picture, an uncaught error).
        for (const ScriptedPrompts::Shown &s : m_prompts->shown)
            QVERIFY2(s.kind != "error", qPrintable(s.text));
    }

    void childWindowShowsInTheAreaAndIsFreedWhenClosed()
    {
        QPointer<Probe> window = OpenChildWindow<Probe>();
        QVERIFY(window);
        QCOMPARE(m_host->area()->subWindowList().size(), 1);
        // The sub-window's widget is the Probe itself, and subWindow() returns that same frame.
        QCOMPARE(m_host->area()->subWindowList().first()->widget(), window.data());
        QVERIFY(window->isVisible());
        QVERIFY(!window->isPicker());
        QVERIFY(!window->pickerPanel()->isVisible());
        QCOMPARE(window->subWindow(), m_host->area()->subWindowList().first());
        QCOMPARE(window->font().family(), QApplication::font().family());
        // Child windows take the application's font family at 9 points.
        QCOMPARE(window->font().pointSize(), 9);

        // A second request brings the same window to the front.
        OpenChildWindow<OtherProbe>();
        // OpenChildWindow hands back the existing Probe instead of creating another, so the area
        // still holds two sub-windows: one Probe and one OtherProbe.
        QCOMPARE(OpenChildWindow<Probe>(), window.data());
        QCOMPARE(m_host->area()->subWindowList().size(), 2);
        QCOMPARE(m_host->area()->activeSubWindow()->widget(), window.data());

        // close() asks queryClose once and calls closing once. The window is still read
        // afterwards, and the test expects it gone only after settle, leaving the OtherProbe.
        QVERIFY(window->close());
        QCOMPARE(window->queries, 1);
        QCOMPARE(window->closings, 1);
        ChildWindowHost::settle();
        QVERIFY(window.isNull());
        QCOMPARE(m_host->area()->subWindowList().size(), 1);
    }

    // Closing the QMdiSubWindow frame instead of the widget must still reach queryClose only once,
    // and must free both the frame and the window.
    void closingTheFrameAsksTheWindowOnce()
    {
        QPointer<Probe> window = OpenChildWindow<Probe>();
        QPointer<QMdiSubWindow> frame = window->subWindow();
        QVERIFY(frame->close());
        QCOMPARE(window->queries, 1);
        QCOMPARE(window->closings, 1);
        ChildWindowHost::settle();
        QVERIFY(window.isNull());
        QVERIFY(frame.isNull());
    }

    void firstShowingAppliesTheLookAndTheSize()
    {
        Probe *window = OpenChildWindow<Probe>();
        // ApplyToolbarLook, then StyleWindow.
        QVERIFY(window->toolBar->styleSheet().contains("coolbarGroup.BMP"));
        QCOMPARE(window->panel->palette().color(QPalette::Window), PanelColor);
        QCOMPARE(window->subWindow()->size(), QSize(300, 250));
    }

    // A bound editor passes RequiredFieldsFilled while its field is empty. Once it is marked
    // required with a message, the empty Name fails the check and that message is shown. cancel()
    // drops the appended row before table leaves scope.
    void editorsAreOptionalUnlessMarkedRequired()
    {
        Probe *window = OpenChildWindow<Probe>();
        MemTable table;
        table.addField("Name", FieldType::String, 20);
        table.open();
        table.append();
        EditorBinding::text(window->box, &table, "Name");
        QVERIFY(RequiredFieldsFilled(window));
        ControlConvention::setRequired(window->box, QStringLiteral("请输入名称！"));
        QVERIFY(!RequiredFieldsFilled(window));
        QCOMPARE(m_prompts->lastText(), QStringLiteral("请输入名称！"));
        table.cancel();
    }

    void activationOpensClosedDataSets()
    {
        MemTable table;
        table.addField("Name", FieldType::String, 20);
        // Created directly and added with ChildWindows::add, so openOnActivation is registered
        // before the first activation. The table stays closed until add runs.
        Probe *window = new Probe;
        window->openOnActivation(&table);
        QVERIFY(!table.isActive());
        ChildWindows::add(window);
        QVERIFY(table.isActive());

        OpenChildWindow<OtherProbe>();
        // The table is closed while another window is in front; bringing the Probe back activates
        // it again, and that reopens the table.
        table.close();
        const int before = window->activations;
        OpenChildWindow<Probe>();
        QVERIFY(window->activations > before);
        QVERIFY(table.isActive());
    }

    void refusedCloseKeepsTheWindowOpen()
    {
        QPointer<Probe> window = OpenChildWindow<Probe>();
        OpenChildWindow<OtherProbe>();
        window->refuseClose = true;
        // "全部关闭": every child window is asked; the one that refuses stays.
        m_host->area()->closeAllSubWindows();
        ChildWindowHost::settle();
        QVERIFY(window);
        QCOMPARE(m_host->area()->subWindowList().size(), 1);
        QCOMPARE(window->closings, 0);
        QVERIFY(!window->close());
        ChildWindowHost::settle();
        QVERIFY(window);
        QVERIFY(window->isVisible());
        // Reset so that cleanup's closeAllSubWindows can close it and find the area empty.
        window->refuseClose = false;
    }

    void pickerIsAModalTopLevelWindowCentredOnTheMainWindow()
    {
        QWidget *owner = OpenChildWindow<OtherProbe>();
        // The picker is a top-level window parented to owner, not a sub-window. It is not deleted
        // on close, so its result can still be read after execPicker returns.
        auto picker = CreatePicker<Probe>(owner);
        QVERIFY(picker->isPicker());
        QVERIFY(picker->isWindow());
        QCOMPARE(picker->parentWidget(), owner);
        QVERIFY(!picker->testAttribute(Qt::WA_DeleteOnClose));
        QVERIFY(picker->windowFlags().testFlag(Qt::WindowMinMaxButtonsHint));
        QVERIFY(picker->windowFlags().testFlag(Qt::WindowSystemMenuHint));

        bool panelShown = false;
        QPoint centre;
        bool modal = false;
        // execPicker blocks in a modal loop, so a zero timer runs these checks from inside the
        // loop and then presses OK to end it. The values are captured by reference and checked
        // once execPicker returns.
        QTimer::singleShot(0, picker.get(), [&] {
            panelShown = picker->pickerPanel()->isVisible();
            centre = picker->frameGeometry().center();
            modal = QApplication::activeModalWidget() == picker.get() || picker->isModal();
            QTest::mouseClick(picker->pickerOkButton(), Qt::LeftButton);
        });
        QVERIFY(picker->execPicker());
        QVERIFY(panelShown);
        QVERIFY(modal);
        // Up to 2 pixels of rounding are allowed between the picker's centre and the main window's
        // centre.
        QVERIFY((centre - m_host->window()->frameGeometry().center()).manhattanLength() <= 2);
        QCOMPARE(picker->pickerResult(), TFormBaseChild::PickerResult::Ok);
        // Not freed on close: the caller reads it, then frees it.
        ChildWindowHost::settle();
        QVERIFY(picker->isHidden());
        QCOMPARE(picker->closings, 1);
        // closing ran exactly once, and the area still holds only the owner.
        QCOMPARE(m_host->area()->subWindowList().size(), 1);
    }

    void pickerCancelAndCloseBoxReturnNothing()
    {
        auto picker = CreatePicker<Probe>(m_host->window());
        QTimer::singleShot(0, picker.get(), [&] { QTest::mouseClick(picker->pickerCancelButton(), Qt::LeftButton); });
        // Cancel makes execPicker return false with PickerResult::Cancel. The same picker is run
        // again, and closing it with close() also returns false.
        QVERIFY(!picker->execPicker());
        QCOMPARE(picker->pickerResult(), TFormBaseChild::PickerResult::Cancel);

        QTimer::singleShot(0, picker.get(), [&] { picker->close(); });
        QVERIFY(!picker->execPicker());
    }

    void pickerThatRefusesToCloseStaysOpen()
    {
        auto picker = CreatePicker<Probe>(m_host->window());
        picker->refuseClose = true;
        bool stillOpen = false;
        // The first OK is refused by queryClose, so the picker stays visible with no result. The
        // second OK, after refuseClose is cleared, ends the loop, so queries counts both asks.
        QTimer::singleShot(0, picker.get(), [&] {
            QTest::mouseClick(picker->pickerOkButton(), Qt::LeftButton);
            stillOpen = picker->isVisible() && picker->pickerResult() == TFormBaseChild::PickerResult::None;
            picker->refuseClose = false;
            QTest::mouseClick(picker->pickerOkButton(), Qt::LeftButton);
        });
        QVERIFY(picker->execPicker());
        QVERIFY(stillOpen);
        QCOMPARE(picker->queries, 2);
    }

    void pickerButtonsDoNothingInAChildWindow()
    {
        QPointer<Probe> window = OpenChildWindow<Probe>();
        // In a child window, acceptPicker and rejectPicker neither close the window nor ask
        // queryClose.
        window->acceptPicker();
        window->rejectPicker();
        ChildWindowHost::settle();
        QVERIFY(window);
        QCOMPARE(window->queries, 0);
    }

    void listToolBarHasTheLookOfEveryChildWindow()
    {
        auto *window = OpenChildWindow<ListProbe>();
        QStringList captions;
        for (QAction *a : window->bar->actions())
            captions << (a->isSeparator() ? QStringLiteral("|") : a->text());
        // Captions in order, with each separator written as |.
        QCOMPARE(captions.join(u' '), QStringLiteral("最前 上条 下条 最后 | 打印 预览 打印明细 预览明细 | 关闭"));
        QCOMPARE(window->bar->objectName(), QStringLiteral("ToolBar1"));
        QCOMPARE(window->bar->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
        QCOMPARE(window->bar->iconSize(), QSize(16, 16));
        // Every action other than a separator must carry an icon.
        for (QAction *a : window->bar->actions())
            QVERIFY2(a->isSeparator() || !a->icon().isNull(), qPrintable(a->text()));
    }

    void moveActionsStepThroughTheRows_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("startNo");
        QTest::addColumn<int>("endNo");
        // fill(4) numbers the rows 1 to 4. Prior from 1 and next from 4 stay where they are; first
        // and last jump to 1 and 4.
        QTest::newRow("first") << QStringLiteral("最前") << 3 << 1;
        QTest::newRow("prior") << QStringLiteral("上条") << 3 << 2;
        QTest::newRow("prior at the top") << QStringLiteral("上条") << 1 << 1;
        QTest::newRow("next") << QStringLiteral("下条") << 2 << 3;
        QTest::newRow("next at the bottom") << QStringLiteral("下条") << 4 << 4;
        QTest::newRow("last") << QStringLiteral("最后") << 2 << 4;
    }

    void moveActionsStepThroughTheRows()
    {
        QFETCH(QString, caption);
        QFETCH(int, startNo);
        QFETCH(int, endNo);
        auto *window = OpenChildWindow<ListProbe>();
        window->fill(4);
        // locate makes the row with the given No current before the action runs.
        QVERIFY(window->rows.locate(QStringLiteral("No"), startNo));
        window->action(caption)->trigger();
        QCOMPARE(window->rows.value(QStringLiteral("No")).toInt(), endNo);
    }

    // Before the first query the list's data set is closed: the moves do nothing.
    void moveActionsWaitForTheFirstQuery()
    {
        auto *window = OpenChildWindow<ListProbe>();
        for (const char *caption : {"最前", "上条", "下条", "最后"})
            window->action(QString::fromUtf8(caption))->trigger();
        // The four triggers leave rows closed and show no prompt, so moves on a closed data set
        // are ignored silently.
        QVERIFY(!window->rows.isActive());
        QVERIFY(m_prompts->shown.isEmpty());
    }

    void printActionsTellPreviewAndShowTheirErrors()
    {
        auto *window = OpenChildWindow<ListProbe>();
        for (const char *caption : {"打印", "预览", "预览明细", "打印明细"})
            window->action(QString::fromUtf8(caption))->trigger();
        // Print passes false and preview passes true; the detail pair is triggered preview first,
        // so its list reads true, false.
        QCOMPARE(window->prints, (QList<bool>{false, true}));
        QCOMPARE(window->detailPrints, (QList<bool>{true, false}));

        window->failPrint = true;
        window->action(QStringLiteral("打印"))->trigger();
        // The thrown runtime_error reaches the user as one error prompt carrying its text.
        QCOMPARE(m_prompts->shown.size(), 1);
        QCOMPARE(m_prompts->shown.first().kind, QStringLiteral("error"));
        QCOMPARE(m_prompts->shown.first().text, QStringLiteral("打印机未就绪"));
        // Clearing the prompts keeps cleanup's error check from failing on this expected error.
        m_prompts->clear();
    }

    void closeActionClosesTheWindow()
    {
        QPointer<ListProbe> window = OpenChildWindow<ListProbe>();
        // The close action closes the window, and it is freed once settle runs.
        window->action(QStringLiteral("关闭"))->trigger();
        ChildWindowHost::settle();
        QVERIFY(window.isNull());
        QVERIFY(m_host->area()->subWindowList().isEmpty());
    }
};

FREIGHT_TEST_MAIN(ChildWindowTest)
#include "test_child_window.moc"
