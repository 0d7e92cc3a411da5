/*
 * Checks the window rules shared by the program's forms against in-memory tables. These rules are
 * required editors, read-only looks by tag, the standard style, child windows in an MDI area, and
 * errors escaping handlers. bind attaches editors of each kind to m_table, and lookups to m_list.
 * init rebuilds both tables and the session before each test. Messages go to ScriptedPrompts
 * instead of real boxes, so tests compare their texts and kinds.
 */
#include "application.h"
#include "communion.h"
#include "data_grid.h"
#include "dataset.h"
#include "editor_binding.h"
#include "scripted_prompts.h"
#include "session.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

namespace {
// Chooses which EditorBinding factory bind uses.
enum class Editor { Text, Memo, Date, Number, Lookup, GridDropDown };

class ChildA : public QWidget
{
};
// Derives from ChildA so a ChildA2 window can answer a request for ChildA.
class ChildA2 : public ChildA
{
};
class ChildB : public QWidget
{
};

// The read-only look is judged by the editor's Base colour alone.
bool readOnlyLook(QWidget *editor)
{
    return editor->palette().color(QPalette::Base) == ReadOnlyColor;
}

bool isReadOnly(QWidget *editor)
{
    if (const EditorBinding *b = EditorBinding::of(editor))
        return b->isReadOnly();
    // Editors without a binding are plain QLineEdit objects in these tests, so the cast holds
    // here.
    return static_cast<QLineEdit *>(editor)->isReadOnly();
}

// Editable means the editor shows the application's normal Base colour.
bool editableLook(QWidget *editor)
{
    return editor->palette().color(QPalette::Base) == QApplication::palette().color(QPalette::Base);
}
} // namespace

Q_DECLARE_METATYPE(Editor)

class WindowRulesTest : public QObject
{
    Q_OBJECT
private:
    ScriptedPrompts *m_prompts = nullptr;
    std::unique_ptr<MemTable> m_table;
    std::unique_ptr<MemTable> m_list;

    // Date, Number and Lookup ignore field and always use D or N; the lookup stores N as an ID in
    // m_list and shows its Title.
    EditorBinding *bind(Editor kind, QWidget *parent, const QString &field)
    {
        switch (kind) {
        case Editor::Text: return EditorBinding::text(new QLineEdit(parent), m_table.get(), field);
        case Editor::Memo: return EditorBinding::memo(new QPlainTextEdit(parent), m_table.get(), field);
        case Editor::Date: return EditorBinding::date(new QDateEdit(parent), m_table.get(), "D");
        case Editor::Number: return EditorBinding::number(new QLineEdit(parent), m_table.get(), "N");
        case Editor::Lookup:
            return EditorBinding::lookupList(new QComboBox(parent), m_table.get(), "N", m_list.get(), "ID", "Title");
        case Editor::GridDropDown:
            return EditorBinding::dropDown(new QComboBox(parent), m_table.get(), field, {"甲", "乙"},
                                           EditorBinding::Family::Grid);
        }
        return nullptr;
    }

    void setRow(const QString &field, const QVariant &value)
    {
        // Leaves the row in edit state without posting.
        m_table->edit();
        m_table->setValue(field, value);
    }

private slots:
    void init()
    {
        m_prompts = ScriptedPrompts::install();
        session() = {};
        m_list = std::make_unique<MemTable>();
        m_list->addField("ID", FieldType::Integer);
        m_list->addField("Title", FieldType::String);
        m_list->open();
        // m_list has one choice, ID 7, for the lookup tests.
        m_list->append();
        m_list->setValue("ID", 7);
        m_list->setValue("Title", QStringLiteral("七"));
        m_list->post();
        m_table = std::make_unique<MemTable>();
        for (const char *name : {"A", "B", "M", "G"})
            m_table->addField(name, FieldType::String);
        m_table->addField("D", FieldType::DateTime);
        m_table->addField("N", FieldType::Float);
        m_table->open();
        // One empty row is posted, so m_table starts in browse state with every field null.
        m_table->append();
        QVERIFY(m_table->post());
    }

    void requiredEditorsAreReportedOneAtATimeInCreationOrder()
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        // Created in the order a, m, g, d, b; the memo and grid drop-down never block, so only a,
        // d and b are reported.
        EditorBinding *a = bind(Editor::Text, nullptr, "A")->required("请输入A！");
        EditorBinding *m = bind(Editor::Memo, nullptr, "M")->required("请输入备注！");
        EditorBinding *g = bind(Editor::GridDropDown, nullptr, "G")->required("请选择G！");
        EditorBinding *d = bind(Editor::Date, nullptr, "D")->required("请输入日期！");
        EditorBinding *b = bind(Editor::Text, nullptr, "B")->required("请输入B！");
        EditorBinding *optional = bind(Editor::Text, nullptr, "M");
        // Laid out, and so made children of the window, in another order than created:
        // the order of creation counts.
        for (EditorBinding *e : {optional, b, d, g, m, a})
            layout->addWidget(e->editor());
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));

        const QList<std::pair<QString, QVariant>> fills{
            {"A", "x"}, {"D", QDateTime(QDate(2024, 1, 2), QTime(0, 0))}, {"B", "y"}};
        const QList<EditorBinding *> reported{a, d, b};
        // Each step fills the field just reported, so the next call reports the next one in
        // creation order.
        for (int step = 0; step < 3; ++step) {
            m_prompts->clear();
            QVERIFY(!RequiredFieldsFilled(&window));
            QCOMPARE(m_prompts->texts(), QStringList{ControlConvention::requiredMessage(reported[step]->editor())});
            QCOMPARE(m_prompts->shown.first().caption, QStringLiteral("提示"));
            // The reported editor gets focus.
            QVERIFY(reported[step]->editor()->hasFocus());
            setRow(fills[step].first, fills[step].second);
        }
        m_prompts->clear();
        QVERIFY(RequiredFieldsFilled(&window));
        QVERIFY(m_prompts->shown.isEmpty());
    }

    void whatCountsAsEmpty_data()
    {
        QTest::addColumn<Editor>("editor");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("filled");
        QTest::newRow("text with blanks only") << Editor::Text << QVariant("   ") << false;
        // Tabs and control characters count as blanks, like spaces.
        QTest::newRow("text with tab and control character") << Editor::Text << QVariant("\t\x01 ") << false;
        QTest::newRow("text with blanks around a letter") << Editor::Text << QVariant(" x ") << true;
        QTest::newRow("empty date") << Editor::Date << QVariant() << false;
        QTest::newRow("date") << Editor::Date << QVariant(QDateTime(QDate(2024, 5, 6), QTime(0, 0))) << true;
        QTest::newRow("empty number") << Editor::Number << QVariant() << false;
        // Zero is a value, not empty.
        QTest::newRow("zero") << Editor::Number << QVariant(0.0) << true;
        QTest::newRow("lookup with no choice") << Editor::Lookup << QVariant() << false;
        QTest::newRow("lookup with a choice") << Editor::Lookup << QVariant(7) << true;
        QTest::newRow("empty memo never blocks") << Editor::Memo << QVariant() << true;
        QTest::newRow("empty grid drop-down never blocks") << Editor::GridDropDown << QVariant() << true;
    }

    void whatCountsAsEmpty()
    {
        QFETCH(Editor, editor);
        QFETCH(QVariant, value);
        QFETCH(bool, filled);
        QWidget window;
        bind(editor, &window, "A")->required("必填！");
        // The field matches what bind uses: D for dates, N for numbers and lookups, A otherwise.
        setRow(editor == Editor::Date ? "D" : editor == Editor::Number || editor == Editor::Lookup ? "N" : "A", value);
        QCOMPARE(RequiredFieldsFilled(&window), filled);
        QCOMPARE(m_prompts->texts(), filled ? QStringList() : QStringList{"必填！"});
    }

    void editorsFollowTheEditStateByTag()
    {
        QWidget window;
        QWidget *text1 = bind(Editor::Text, &window, "A")->tagged(1)->editor();
        QWidget *date1 = bind(Editor::Date, &window, "D")->tagged(1)->editor();
        QWidget *lookup1 = bind(Editor::Lookup, &window, "N")->tagged(1)->editor();
        QWidget *number1 = bind(Editor::Number, &window, "N")->tagged(1)->editor();
        QWidget *gridList1 = bind(Editor::GridDropDown, &window, "G")->tagged(1)->editor();
        QWidget *untaggedText = bind(Editor::Text, &window, "B")->editor();
        auto *plain1 = new QLineEdit(&window);
        ControlConvention::setTag(plain1, 1);
        auto *display = new QLineEdit(&window);
        ControlConvention::setDisplayOnly(display);
        auto *untaggedPlain = new QLineEdit(&window);
        // Re-applies the rule on every state change, so edit and post switch the look without
        // further calls.
        connect(m_table.get(), &DataSet::stateChanged, &window, [&] { SetEditorsReadOnly(&window, *m_table); });

        // Tag-1 editors follow the edit state; number and grid drop-down editors ignore the tag,
        // and untagged ones are left alone.
        const QList<QWidget *> following{text1, date1, lookup1, plain1};
        const QList<QWidget *> untouched{number1, gridList1, untaggedText, untaggedPlain};
        const auto lookedReadOnly = [](QWidget *e) { return readOnlyLook(e) && isReadOnly(e); };
        const auto lookedEditable = [](QWidget *e) { return editableLook(e) && !isReadOnly(e); };

        SetEditorsReadOnly(&window, *m_table);
        for (QWidget *e : following)
            QVERIFY2(lookedReadOnly(e), e->metaObject()->className());
        m_table->edit();
        for (QWidget *e : following)
            QVERIFY2(lookedEditable(e), e->metaObject()->className());
        // Display-only editors stay read-only even while the table is being edited.
        QVERIFY(lookedReadOnly(display));
        m_table->post();
        QVERIFY(lookedReadOnly(text1));
        QVERIFY(lookedReadOnly(display));
        for (QWidget *e : untouched)
            QVERIFY2(!readOnlyLook(e) && !isReadOnly(e), e->metaObject()->className());
    }

    void readOnlyListTakesNoChoice()
    {
        QWidget window;
        // With m_table in browse state, the tagged lookup is read-only.
        auto *lookup = static_cast<QComboBox *>(bind(Editor::Lookup, &window, "N")->tagged(1)->editor());
        SetEditorsReadOnly(&window, *m_table);
        window.show();
        QTest::mouseClick(lookup, Qt::LeftButton);
        QTest::keyClick(lookup, Qt::Key_Down);
        // Neither the click nor the key picks an item, and the table is not put into edit state.
        QCOMPARE(lookup->currentIndex(), -1);
        QCOMPARE(m_table->state(), DataSet::State::Browse);
    }

    void styleWindowGivesPanelsAndGridsTheStandardLook()
    {
        QWidget window;
        auto *panel = new QFrame(&window);
        panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
        auto *label = new QLabel(&window);
        label->setFrameStyle(QFrame::Box);
        auto *grid0 = new DataGrid(&window);
        auto *grid1 = new DataGrid(&window);
        grid1->setTag(1);
        auto *grid2 = new DataGrid(&window);
        grid2->setTag(2);
        // Saved before styling to prove that a tag-2 grid keeps its own title colour.
        const QColor ownTitle = grid2->titleColor();

        StyleWindow(&window);
        QCOMPARE(panel->frameShape(), QFrame::NoFrame);
        QVERIFY(panel->autoFillBackground());
        // A raised panel loses its frame and is filled grey; a label's Box frame is kept.
        QCOMPARE(panel->palette().color(QPalette::Window), QColor(0xE1, 0xE1, 0xE1));
        QCOMPARE(label->frameShape(), QFrame::Box);
        for (DataGrid *grid : {grid0, grid1}) {
            QVERIFY(grid->useMultiTitle());
            QVERIFY(!grid->isFlat());
            QCOMPARE(grid->fixedColor(), QColor(0xE1, 0xE1, 0xE1));
        }
        // Only tag 1 gets the olive title; tag 0 keeps another colour, and tag 2 is skipped for
        // multi-title.
        QCOMPARE(grid1->titleColor(), QColor(0x80, 0x80, 0x00));
        QVERIFY(grid0->titleColor() != QColor(0x80, 0x80, 0x00));
        QVERIFY(!grid2->useMultiTitle());
        QCOMPARE(grid2->titleColor(), ownTitle);
    }

    void openChildWindowRefusesWithoutPermission()
    {
        QMdiArea area;
        // Points the child-window registry at this test's area.
        ChildWindows::setArea(&area);
        // Without permission, no window is made and the refusal is shown once.
        session().CurrentActionAllowed = false;
        QCOMPARE(OpenChildWindow<ChildA>(), nullptr);
        QCOMPARE(m_prompts->texts(), QStringList{"对不起，你没有该操作权限"});
        QVERIFY(area.subWindowList().isEmpty());
    }

    void openChildWindowBringsTheOpenWindowToTheFront()
    {
        QMdiArea area;
        ChildWindows::setArea(&area);
        area.show();
        QVERIFY(QTest::qWaitForWindowActive(&area));
        session().CurrentActionAllowed = true;
        ChildA *a = OpenChildWindow<ChildA>();
        ChildB *b = OpenChildWindow<ChildB>();
        QVERIFY(a && b);
        QCOMPARE(area.activeSubWindow()->widget(), b);
        // A second request for ChildA returns the existing window and brings it to the front, with
        // no new sub-window.
        QCOMPARE(OpenChildWindow<ChildA>(), a);
        QCOMPARE(area.subWindowList().size(), 2);
        QCOMPARE(area.activeSubWindow()->widget(), a);

        // A window of a derived class answers for its base class.
        a->parentWidget()->close();
        // The closed sub-window leaves the list only later, so the count is waited for.
        QTRY_COMPARE(area.subWindowList().size(), 1);
        ChildWindows::add(new ChildA2);
        QCOMPARE(area.subWindowList().size(), 2);
        // The registered ChildA2 answers the ChildA request, so no extra window opens.
        QVERIFY(dynamic_cast<ChildA2 *>(OpenChildWindow<ChildA>()));
        QCOMPARE(area.subWindowList().size(), 2);
        QVERIFY(m_prompts->shown.isEmpty());
    }

    void errorsEscapingAHandlerAreShownAndTheProgramGoesOn()
    {
        QPushButton failing;
        connect(&failing, &QPushButton::clicked, [] { throw DbError(QStringLiteral("连接已断开")); });
        QPushButton aborting;
        connect(&aborting, &QPushButton::clicked, [] { DataSet::abort(); });
        failing.show();
        aborting.show();
        // An abort escaping a handler is silent; a DbError is shown as one error with its text.
        QTest::mouseClick(&aborting, Qt::LeftButton);
        QVERIFY(m_prompts->shown.isEmpty());
        QTest::mouseClick(&failing, Qt::LeftButton);
        QCOMPARE(m_prompts->shown.size(), 1);
        QCOMPARE(m_prompts->shown.first().kind, QStringLiteral("error"));
        QCOMPARE(m_prompts->shown.first().text, QStringLiteral("连接已断开"));
    }
};

int main(int argc, char *argv[])
{
    // Built by hand so the tests run under the program's FreightApplication instead of the plain
    // one a test macro makes.
    FreightApplication app(argc, argv);
    WindowRulesTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_window_rules.moc"
