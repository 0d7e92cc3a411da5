/*
 * Drives the search window TFmSearch through its widgets: it sets cells of the condition grid
 * through the model, clicks buttons found by object name, and reads messages recorded by
 * ScriptedPrompts. Before each test, init installs a fresh prompt script and opens the fixture
 * list with a calculated field added, and a test then calls openWindow on that list or on a memory
 * copy. Searches change the caller's data set while the window is open. The tests check that
 * closing restores the caller's rows and keeps its current row. cleanup destroys the window before
 * the list and fails the test if an error prompt appeared or a scripted answer went unused.
 */
#include "child_window_host.h"
#include "communion.h"
#include "data_grid.h"
#include "dataset.h"
#include "departments_window.h"
#include "grid_printer.h"
#include "master_data_module.h"
#include "print_service.h"
#include "qel_button.h"
#include "scripted_prompts.h"
#include "search_filter.h"
#include "search_fixture.h"
#include "search_window.h"
#include "session.h"
#include "test_database.h"
#include "window_table.h"

#include "test_main.h"

#include <QComboBox>
#include <QListWidget>
#include <QMdiArea>
#include <QTimer>
#include <QtTest>

// "综合查询" as the user meets it: the condition grid, the display list, the buttons, the
// caller's data set while the window is open and after it has closed.
class SearchWindowTest : public QObject
{
    Q_OBJECT
private:
    using Col = TFmSearch::Column;

    TestDatabase m_test;
    Database *db = nullptr;
    // Hosts the child windows, and its window parents the search window.
    std::unique_ptr<ChildWindowHost> m_host;
    ScriptedPrompts *m_prompts = nullptr;
    std::unique_ptr<DataSet> m_list;
    // Points into m_list or a memory table, so it must be destroyed before them, which cleanup
    // does.
    std::unique_ptr<TFmSearch> w;

    // The fixture's rows, with a calculated field as the eleventh visible one.
    void openList()
    {
        m_list = std::make_unique<DataSet>(db);
        // PerPiece is Weight divided by Amount, for example 100 over 5 gives 20. It is null when
        // Amount is zero or less, so there is never a division by zero.
        m_list->addCalculatedField("PerPiece", FieldType::Float, [](const DataSet &ds, qsizetype row) {
            const double amount = ds.storeValue(row, "Amount").toDouble();
            return amount > 0 ? QVariant(ds.storeValue(row, "Weight").toDouble() / amount) : QVariant();
        })->setDisplayLabel(QStringLiteral("单件重量"));
        SearchFixture::openList(*m_list);
    }

    void openWindow(DataSet &target)
    {
        w = std::make_unique<TFmSearch>(m_host->window());
        w->setPrintTitle(QStringLiteral("托运单"));
        // The display list and the condition pick list are built from the data set given here.
        w->SetSearchDataSet(&target);
        w->show();
    }

    // A cell of the condition grid set as its editor sets it.
    void setCell(int row, Col column, const QString &text)
    {
        // Making the cell current first lets the window's current-cell handling run as it would
        // for a user before the value is committed.
        DataGrid *grid = w->conditionGrid();
        const QModelIndex index = grid->model()->index(row, column);
        grid->setCurrentIndex(index);
        QVERIFY(grid->model()->setData(index, text, Qt::EditRole));
    }

    QString cell(int row, Col column) const
    {
        // EditRole returns the stored text, for example the single blank a fresh value cell holds.
        return w->conditionGrid()->model()->index(row, column).data(Qt::EditRole).toString();
    }

    void enter(int row, Col column)
    {
        w->conditionGrid()->setCurrentIndex(w->conditionGrid()->model()->index(row, column));
    }

    // The field goes in first, because changing the field clears the value.
    void setCondition(int row, const QString &label, const QString &op, const QString &value)
    {
        setCell(row, Col::FieldColumn, label);
        setCell(row, Col::OperatorColumn, op);
        setCell(row, Col::ValueColumn, value);
    }

    void click(const char *button)
    {
        // Buttons are found by object name and must be visible before they are clicked.
        auto *b = w->findChild<TQelButton *>(button);
        QVERIFY2(b && b->isVisible(), button);
        QTest::mouseClick(b, Qt::LeftButton);
    }

    QStringList listTexts() const
    {
        QStringList texts;
        for (int i = 0; i < w->displayList()->count(); ++i)
            texts << w->displayList()->item(i)->text();
        return texts;
    }

private slots:
    void initTestCase()
    {
        QString error;
        // The program database holds Info_Dept, which the maintenance-window test fills.
        QVERIFY2(m_test.openProgramDatabase(&error, QStringLiteral("pw")), qPrintable(error));
        db = &m_test.db();
        SearchFixture::create(*db);
        m_host = std::make_unique<ChildWindowHost>(QSize(900, 700));
    }

    void init()
    {
        // Each test starts with a fresh prompt script, and the current action is allowed.
        m_prompts = ScriptedPrompts::install();
        session().CurrentActionAllowed = true;
        openList();
    }

    void cleanup()
    {
        // The window goes first, since it still refers to the list.
        w.reset();
        m_list.reset();
        // Any error prompt fails the test, as does any scripted answer that was never used.
        for (const ScriptedPrompts::Shown &s : m_prompts->shown)
            QVERIFY2(s.kind != "error", qPrintable(s.text));
        QVERIFY(m_prompts->answers.isEmpty());
    }

    void listsComeFromTheDataSet()
    {
        openWindow(*m_list);
        // The display list holds every field, including Id, 备注 and the calculated one, while the
        // condition pick list leaves out Id and 备注.
        QCOMPARE(listTexts(), QString("Id 单号 名称 托运人 托运人 计费方式 重量 件数 日期 备注 单件重量").split(u' '));
        QCOMPARE(w->conditionGrid()->column(Col::FieldColumn).pickList,
                 QString("单号 名称 托运人 托运人 计费方式 重量 件数 日期 单件重量").split(u' '));
        QCOMPARE(w->resultGrid()->dataSet(), m_list.get());
        QVERIFY(w->resultGrid()->isReadOnly());
        // The first ten are shown; the display list switches the result grid's columns.
        QCOMPARE(w->resultGrid()->visibleColumns(), (QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
        // Unchecking 名称 (position 1) and checking 单件重量 (position 10) changes the visible columns
        // to match.
        w->displayList()->item(1)->setCheckState(Qt::Unchecked);
        w->displayList()->item(10)->setCheckState(Qt::Checked);
        QCOMPARE(w->resultGrid()->visibleColumns(), (QList<int>{0, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
        // The window opens with one empty condition row.
        QCOMPARE(w->conditions()->recordCount(), 1);
    }

    void editingConditions()
    {
        openWindow(*m_list);
        DataGrid *grid = w->conditionGrid();
        // The picked columns take no typing; the value column does.
        enter(0, Col::FieldColumn);
        // Typing in a picked column opens no editor and leaves the cell empty.
        QTest::keyClick(grid, Qt::Key_A);
        QVERIFY(!grid->indexWidget(grid->currentIndex()));
        QCOMPARE(cell(0, Col::FieldColumn), QString());
        // They are picked from a list that takes no typing and starts with nothing chosen.
        grid->edit(grid->currentIndex());
        auto *picker = qobject_cast<QComboBox *>(grid->indexWidget(grid->currentIndex()));
        QVERIFY(picker);
        QVERIFY(!picker->isEditable());
        QCOMPARE(picker->currentIndex(), -1);
        picker->setCurrentIndex(picker->findText(QStringLiteral("名称")));
        grid->finishEditing(true);
        QCOMPARE(cell(0, Col::FieldColumn), QStringLiteral("名称"));
        // Choosing a field sets the value to a single blank.
        QCOMPARE(cell(0, Col::ValueColumn), QStringLiteral(" "));
        // Entering another column fills the operator; the first row has no join.
        enter(0, Col::ValueColumn);
        // Leaving the field column fills the operator with "=".
        QCOMPARE(cell(0, Col::OperatorColumn), QStringLiteral("="));
        QCOMPARE(cell(0, Col::JoinColumn), QString());
        // The first row has no join, so its join cell is read-only.
        QVERIFY(grid->column(Col::JoinColumn).readOnly);
        QTest::keyClick(grid, Qt::Key_X);
        QVERIFY(grid->indexWidget(grid->currentIndex()));
        grid->finishEditing(true);
        QCOMPARE(cell(0, Col::ValueColumn), QStringLiteral("x"));

        click("ButtonAddRow");
        QCOMPARE(w->conditions()->recordCount(), 2);
        // A new row puts the cursor on its join column, which can now be edited.
        QCOMPARE(grid->currentIndex(), grid->model()->index(1, Col::JoinColumn));
        QVERIFY(!grid->column(Col::JoinColumn).readOnly);
        setCell(1, Col::FieldColumn, QStringLiteral("重量"));
        enter(1, Col::OperatorColumn);
        // Entering the row's operator cell fills the join with 并且 and the operator with "=".
        QCOMPARE(cell(1, Col::JoinColumn), QStringLiteral("并且"));
        QCOMPARE(cell(1, Col::OperatorColumn), QStringLiteral("="));
        // Another field clears the value typed for the old one.
        setCell(0, Col::FieldColumn, QStringLiteral("单号"));
        QCOMPARE(cell(0, Col::ValueColumn), QStringLiteral(" "));
    }

    void searchShowsTheMatchesUntilAConditionIsEntered()
    {
        openWindow(*m_list);
        setCondition(0, QStringLiteral("名称"), "like", QStringLiteral("张"));
        click("ButtonAddRow");
        setCondition(1, QStringLiteral("重量"), ">", QStringLiteral("200"));
        click("Buttonsel");
        QCOMPARE(m_prompts->texts(), QStringList());
        // 名称 like 张 finds A01 and A02, and weight over 200 leaves only A02.
        QCOMPARE(SearchFixture::codes(*m_list), QStringList{"A02"});
        QCOMPARE(w->resultGrid()->rowCount(), 1);
        // Entering a condition cell takes the search off again.
        enter(0, Col::ValueColumn);
        QCOMPARE(SearchFixture::codes(*m_list).size(), SearchFixture::rows().size());
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        // The second row is left empty, and it is refused even though the first row is valid.
        QTest::newRow("no field name in the second row") << QString() << "x" << SearchFilter::wrongConditionMessage();
        QTest::newRow("letters in a number") << "重量" << "abc" << QStringLiteral("“重量”必须是数字！");
        // February 30 is not a valid date.
        QTest::newRow("a bad date") << "日期" << "2025-02-30" << QStringLiteral("“日期”必须是日期，如 2025-03-31！");
    }

    // "查询" with a refused row says why (caption "警告") and leaves every row shown.
    void refusals()
    {
        QFETCH(QString, label);
        QFETCH(QString, value);
        QFETCH(QString, message);
        openWindow(*m_list);
        setCondition(0, QStringLiteral("名称"), "like", QStringLiteral("张"));
        click("ButtonAddRow");
        if (!label.isEmpty())
            setCondition(1, label, "=", value);
        click("Buttonsel");
        QCOMPARE(m_prompts->texts(), QStringList{message});
        QCOMPARE(m_prompts->shown.last().caption, QStringLiteral("警告"));
        QCOMPARE(SearchFixture::codes(*m_list).size(), SearchFixture::rows().size());
    }

    void addDeleteAndClear()
    {
        openWindow(*m_list);
        click("ButtonAddRow");
        // Adding a row while the current one is empty, then clearing with no condition entered,
        // each warn and change nothing.
        click("ButtonClearRow");
        QCOMPARE(m_prompts->texts(), (QStringList{QStringLiteral("您还没有输入当前的查询条件！"), QStringLiteral("您还没有输入查询条件！")}));
        for (const ScriptedPrompts::Shown &s : std::as_const(m_prompts->shown))
            QCOMPARE(s.caption, QStringLiteral("警告"));
        QCOMPARE(w->conditions()->recordCount(), 1);

        setCondition(0, QStringLiteral("名称"), "=", QStringLiteral("张三"));
        click("ButtonAddRow");
        setCondition(1, QStringLiteral("件数"), ">", QStringLiteral("1"));
        m_prompts->clear();
        // Answers are used in order: No keeps both rows, and Yes deletes the current row, which is
        // the second.
        m_prompts->answers << PromptService::Answer::No << PromptService::Answer::Yes;
        click("ButtonClearRow");
        QCOMPARE(w->conditions()->recordCount(), 2);
        click("ButtonClearRow");
        QCOMPARE(m_prompts->texts(), QStringList(2, QStringLiteral("是否要删除当前的查询条件！")));
        QCOMPARE(m_prompts->shown.last().caption, QStringLiteral("询问"));
        QCOMPARE(w->conditions()->recordCount(), 1);
        QCOMPARE(w->conditions()->value("FieldName").toString(), QStringLiteral("名称"));

        click("Buttonsel");
        QCOMPARE(SearchFixture::codes(*m_list), QStringList{"A01"});
        // ButtonClear removes every row and the search, after which ButtonAddRow works again from
        // zero rows.
        click("ButtonClear");
        QCOMPARE(w->conditions()->recordCount(), 0);
        QCOMPARE(SearchFixture::codes(*m_list).size(), SearchFixture::rows().size());
        click("ButtonAddRow");
        QCOMPARE(w->conditions()->recordCount(), 1);
    }

    void closingKeepsTheChosenRow_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("ownCondition");
        // Makes four rows: sql and memory, each with and without a condition set by the caller.
        for (const char *kind : {"sql", "memory"})
            for (const bool own : {false, true})
                QTest::addRow("%s%s", kind, own ? "/with the caller's own condition" : "") << QString::fromLatin1(kind) << own;
    }

    // Closing after moving to the third match leaves the caller on it, its rows as before.
    void closingKeepsTheChosenRow()
    {
        QFETCH(QString, kind);
        QFETCH(bool, ownCondition);
        MemTable memory;
        DataSet *target = m_list.get();
        if (kind == u"memory") {
            SearchFixture::copyToMemory(*m_list, memory);
            target = &memory;
        }
        // The memory table gets its own filter text, while the statement list gets an SqlCondition
        // on Amount ≥ 2.
        if (ownCondition && kind == u"memory") {
            memory.setFilter("Amount >= 2");
            memory.setFiltered(true);
        } else if (ownCondition) {
            m_list->setCondition(SqlCondition("Amount", SqlCondition::Op::GreaterOrEqual, 2));
        }
        // These are the caller's rows under its own condition, and they must come back after
        // closing.
        const QStringList before = SearchFixture::codes(*target);
        openWindow(*target);
        setCondition(0, QStringLiteral("日期"), ">=", QStringLiteral("2025-03-06"));
        click("Buttonsel");
        const QStringList found = SearchFixture::codes(*target);
        // At least three matches are needed to pick the third one.
        QVERIFY(found.size() >= 3);
        // The result grid shows the target itself, so moving its cursor moves the target's current
        // row.
        w->resultGrid()->setCurrentIndex(w->resultGrid()->model()->index(2, 1));
        const QString chosen = target->value("BillCode").toString();
        QCOMPARE(chosen, found[2]);
        click("ButtonExit");
        QVERIFY(!w->isVisible());
        QCOMPARE(SearchFixture::codes(*target), before);
        QCOMPARE(target->value("BillCode").toString(), chosen);
        // After closing, the memory table is filtered only if the caller had filtered it.
        QCOMPARE(target->isFiltered(), ownCondition && kind == u"memory");
    }

    void printsTheResultsUnderTheTitle()
    {
        QTemporaryDir dir;
        const QString pdf = dir.filePath("search.pdf");
        // Printing goes to a PDF file, and the output is reset right after so later printing is
        // unaffected.
        PrintService::instance().setPdfOutput(pdf);
        QSignalSpy printed(&PrintService::instance(), &PrintService::printed);
        openWindow(*m_list);
        click("ButtonPrint");
        PrintService::instance().setPdfOutput({});
        QCOMPARE(printed.size(), 1);
        QVERIFY(QFileInfo(pdf).size() > 0);
        QCOMPARE(w->printer()->headerCenterText(), QStringLiteral("托运单"));
        QCOMPARE(w->printer()->margins(), QMarginsF(2, 2, 2, 2));
        QVERIFY(w->printer()->options().testFlag(GridPrinter::StretchRows));
    }

    // "查找" of a maintenance window opens the search window over its data set, modally;
    // afterwards its rows are all there and it stands on the row chosen.
    void searchOfAMaintenanceWindow()
    {
        // Registers the child windows so OpenChildWindow can create TFmBm.
        registerWindows();
        DataSet *depts = DMZldj().ADOQrDept();
        // Closing the query makes the departments window read the three departments inserted
        // below.
        if (depts->isActive())
            depts->close();
        db->execute("delete from Info_Dept");
        for (const char *name : {"办公室", "财务部", "车队"})
            db->execute("insert into Info_Dept (DeptName) values (:n)", {{"n", QString::fromUtf8(name)}});
        QPointer<TFmBm> departments = OpenChildWindow<TFmBm>();
        QVERIFY(departments);

        bool shown = false;
        QString title, printTitle;
        qsizetype found = 0;
        QStringList listed;
        // departments->search() blocks while the modal window is open, so this zero-delay timer
        // runs inside its event loop and drives the window from there.
        QTimer::singleShot(0, this, [&] {
            if (auto *search = qobject_cast<TFmSearch *>(QApplication::activeModalWidget())) {
                shown = true;
                title = search->windowTitle();
                printTitle = search->printTitle();
                for (int i = 0; i < search->displayList()->count(); ++i)
                    if (search->displayList()->item(i)->checkState() == Qt::Checked)
                        listed << search->displayList()->item(i)->text();
                // Fills the condition row directly through its fields FieldName, YSF and NL, then
                // searches.
                search->conditions()->setValue("FieldName", QStringLiteral("部门"));
                search->conditions()->setValue("YSF", QStringLiteral("="));
                search->conditions()->setValue("NL", QStringLiteral("财务部"));
                search->runSearch();
                // The match count is read while the window is still open.
                found = depts->recordCount();
            }
            // Closes whatever modal window is open, so search() returns and the test cannot hang.
            if (QWidget *modal = QApplication::activeModalWidget())
                modal->close();
        });
        departments->search();
        QVERIFY(shown);
        QCOMPARE(title, QStringLiteral("部门综合查询"));
        QCOMPARE(printTitle, QStringLiteral("部门"));
        QCOMPARE(listed, (QStringList{"DeptId", QStringLiteral("部门")}));
        QCOMPARE(found, 1);
        // After closing, all three departments are back, and the current row stays on the
        // department that was found.
        QCOMPARE(depts->recordCount(), 3);
        QCOMPARE(depts->value("DeptName").toString(), QStringLiteral("财务部"));
        // Closes the child windows and lets pending events finish, so the next test starts with
        // none open.
        m_host->area()->closeAllSubWindows();
        ChildWindowHost::settle();
    }
};

FREIGHT_TEST_MAIN(SearchWindowTest)
#include "test_search_window.moc"
