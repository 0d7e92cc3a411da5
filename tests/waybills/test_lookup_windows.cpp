/*
 * Opens the lookup maintenance windows through the window catalogue, as the main menu does, and
 * checks their layout and rules. Fixed payment owners refuse edit and delete, and an owner used as
 * a waybill's freight owner is not deleted. Duplicate names are refused on save, deletes ask
 * first, and a pending change is saved, dropped or kept on close. init resets the lookup tables to
 * known rows and installs fresh scripted prompts with queued answers. cleanup closes every window
 * and fails if an error was shown, an answer was left unused or a transaction was left open.
 */
#include "child_window_host.h"
#include "data_grid.h"
#include "dataset.h"
#include "lookup_windows.h"
#include "permission_catalogue.h"
#include "scripted_prompts.h"
#include "session.h"
#include "test_database.h"
#include "waybill_data_module.h"
#include "window_catalogue.h"
#include "window_table.h"

#include "test_main.h"

#include <QAction>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

// The windows of the business lookups as the main menu opens them: their rules on the
// fixed payment owners, deletion, duplicate names, saving and closing.
class LookupWindowsTest : public QObject
{
    Q_OBJECT
private:
    using Command = TFormMaintenance::Command;
    using Answer = PromptService::Answer;

    TestDatabase m_test;
    Database *db = nullptr;
    std::unique_ptr<ChildWindowHost> m_host;
    ScriptedPrompts *m_prompts = nullptr;

    // The window that the main menu's command opens.
    TFormMaintenance *openFromMenu(const QString &action)
    {
        // Returns null when no sub-window is active or its widget is not a TFormMaintenance.
        WindowCatalogue::open(action, m_host->window());
        ChildWindowHost::settle();
        QMdiSubWindow *sub = m_host->area()->activeSubWindow();
        return sub ? qobject_cast<TFormMaintenance *>(sub->widget()) : nullptr;
    }

    // Does not settle after clicking; the checks read the prompts and the data set directly after
    // the click.
    static void click(TFormMaintenance *w, Command command)
    {
        QToolButton *button = w->toolButton(command);
        QVERIFY2(button && button->isEnabled(), qPrintable(TFormMaintenance::captionOf(command)));
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // Types into the grid's cell of the current row, character by character, as a user does.
    static void typeCurrent(TFormMaintenance *w, const QString &field, const QString &text)
    {
        DataGrid *grid = w->grid();
        // The cell is taken at the data set's current position and the field's column, so the
        // cursor must already be on the row to change.
        const QModelIndex index = grid->model()->index(int(w->mainDataSet()->position()), grid->columnIndex(field));
        grid->setCurrentIndex(index);
        grid->edit(index);
        auto *editor = qobject_cast<QLineEdit *>(grid->indexWidget(index));
        QVERIFY(editor);
        // Select-all followed by Backspace empties the cell, so the typed text replaces the old
        // value rather than extending it.
        editor->selectAll();
        QTest::keyClick(editor, Qt::Key_Backspace);
        // Each UCS-4 code point goes out as one key event carrying Key_unknown and its text, so
        // Chinese characters, and those that need surrogate pairs, arrive whole.
        for (char32_t c : text.toUcs4())
            QTest::sendKeyEvent(QTest::Click, editor, Qt::Key_unknown, QString::fromUcs4(&c, 1), Qt::NoModifier);
    }

    // The table and field are formatted into the SQL, and only the value is bound.
    int count(const QString &table, const QString &field, const QString &value)
    {
        return db->scalar(QStringLiteral("select count(*) from %1 where %2 = :v").arg(table, field), {{"v", value}}).toInt();
    }

    QVariant ownId(const QString &name)
    {
        return db->scalar("select OwnID from Work_ChargeOwn where OwnName = :n", {{"n", name}});
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_test.openProgramDatabase(&error, QStringLiteral("pw")), qPrintable(error));
        db = &m_test.db();
        m_host = std::make_unique<ChildWindowHost>(QSize(900, 700));
        registerWindows();
    }

    void init()
    {
        m_prompts = ScriptedPrompts::install();
        session().CurrentActionAllowed = true;
        // Waybills are removed first so that no owner starts out referenced;
        // ownerInUseIsNotDeleted inserts its own waybill.
        db->execute("delete from Work_SubmitBill");
        db->execute("delete from Work_DrawType");
        db->execute("delete from Info_BackCode_org");
        // Owners with OwnID 1 and 2 are kept; with the two inserted below the list has 4 rows, the
        // count menuOpensTheWindow expects.
        db->execute("delete from Work_ChargeOwn where OwnID > 2");
        // The rate is reset so the insurance-rate tests start from 0.
        db->execute("update Work_InsureRate set Rate = 0");
        for (const char *name : {"自提", "送货上门"})
            db->execute("insert into Work_DrawType (DrawType) values (:n)", {{"n", QString::fromUtf8(name)}});
        for (const char *name : {"上海办", "深圳办"})
            db->execute("insert into Work_ChargeOwn (OwnName) values (:n)", {{"n", QString::fromUtf8(name)}});
        db->execute("insert into Info_BackCode_org (BackCodeOrg) values (:n)", {{"n", QStringLiteral("广州站")}});
    }

    void cleanup()
    {
        m_host->area()->closeAllSubWindows();
        ChildWindowHost::settle();
        QVERIFY(m_host->area()->subWindowList().isEmpty());
        for (const ScriptedPrompts::Shown &s : m_prompts->shown)
            QVERIFY2(s.kind != "error", qPrintable(s.text));
        // Every queued answer must have been used by a question; a leftover answer means an
        // expected prompt was not shown.
        QVERIFY(m_prompts->answers.isEmpty());
        // No transaction may stay open, including after a refused or failed save.
        QVERIFY(!db->inTransaction());
    }

    void menuOpensTheWindow_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("className");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("toolBar");
        QTest::addColumn<QString>("column");
        QTest::addColumn<int>("rows");
        // The tool bar of the editable lookups; the insurance rate offers only 修改, so its row has
        // its own string.
        const QString full = QStringLiteral("增加 修改 删除 | 保存 取消");
        QTest::newRow("insurance rate") << "Ywcl_bxl" << "TFmBxl" << QStringLiteral("保险率")
                                        << QStringLiteral("修改 | 保存 取消") << QStringLiteral("保险率") << 1;
        QTest::newRow("pickup methods") << "Ywcl_thfs" << "TFmThfs" << QStringLiteral("送货方式") << full
                                        << QStringLiteral("送货方式") << 2;
        // 4 rows: the two owners init keeps plus the two it inserts.
        QTest::newRow("payment owners") << "Ywcl_yfgs" << "TFmYfgs" << QStringLiteral("款项归属") << full
                                        << QStringLiteral("款项归属") << 4;
        QTest::newRow("feedback organisations") << "Ywcl_hdgsjg" << "TFmBackCode_Org" << QStringLiteral("回单反馈机构")
                                                << full << QStringLiteral("回单反馈机构") << 1;
    }

    void menuOpensTheWindow()
    {
        QFETCH(QString, action);
        QFETCH(QString, className);
        QFETCH(QString, caption);
        QFETCH(QString, toolBar);
        QFETCH(QString, column);
        QFETCH(int, rows);
        TFormMaintenance *w = openFromMenu(action);
        QVERIFY(w);
        QCOMPARE(QString::fromLatin1(w->metaObject()->className()), className);
        QCOMPARE(w->windowTitle(), caption);
        // The menu item and the permission carry the window's caption.
        const auto &catalogue = permissionCatalogue();
        // The catalogue entry is the one whose innerName equals the menu action.
        const auto entry = std::ranges::find(catalogue, action, &PermissionEntry::innerName);
        QVERIFY(entry != catalogue.end());
        QCOMPARE(entry->displayLabel, caption);
        QCOMPARE(w->subWindow()->size(), QSize(237, 287));
        QStringList bar;
        for (QAction *a : w->toolBar()->actions())
            bar << (a->isSeparator() ? QStringLiteral("|") : a->text());
        QCOMPARE(bar.join(u' '), toolBar);
        QCOMPARE(w->grid()->visibleColumns().size(), 1);
        QCOMPARE(w->grid()->titleText(w->grid()->visibleColumns().first()), column);
        QVERIFY(w->grid()->isReadOnly());
        QVERIFY(w->mainDataSet()->isActive());
        QCOMPARE(w->mainDataSet()->recordCount(), rows);
    }

    void fixedOwnersAreKept_data()
    {
        QTest::addColumn<QString>("owner");
        QTest::addColumn<Command>("command");
        QTest::addColumn<QString>("message");
        QTest::newRow("modify head office") << QStringLiteral("总公司") << Command::Edit << QStringLiteral("不能修改！");
        QTest::newRow("modify driver") << QStringLiteral("司机") << Command::Edit << QStringLiteral("不能修改！");
        QTest::newRow("delete head office") << QStringLiteral("总公司") << Command::Delete << QStringLiteral("不能删除！");
        QTest::newRow("delete driver") << QStringLiteral("司机") << Command::Delete << QStringLiteral("不能删除！");
    }

    void fixedOwnersAreKept()
    {
        QFETCH(QString, owner);
        QFETCH(Command, command);
        QFETCH(QString, message);
        TFormMaintenance *w = openFromMenu("Ywcl_yfgs");
        QVERIFY(w->mainDataSet()->locate("OwnName", owner));
        click(w, command);
        QCOMPARE(m_prompts->texts(), QStringList{message});
        QCOMPARE(m_prompts->shown.first().caption, QStringLiteral("提示"));
        // The refusal leaves the data set in Browse and the owner's row in the table.
        QCOMPARE(w->mainDataSet()->state(), DataSet::State::Browse);
        QCOMPARE(count("Work_ChargeOwn", "OwnName", owner), 1);
    }

    void ownerInUseIsNotDeleted_data()
    {
        QTest::addColumn<QString>("waybillColumn");
        QTest::addColumn<bool>("deleted");
        // Only OwnID blocks the delete; an owner used only as GoodsValueOwnID, or on no waybill,
        // is deleted.
        QTest::newRow("freight owner of a waybill") << "OwnID" << false;
        QTest::newRow("goods-payment owner only") << "GoodsValueOwnID" << true;
        QTest::newRow("on no waybill") << "" << true;
    }

    void ownerInUseIsNotDeleted()
    {
        QFETCH(QString, waybillColumn);
        QFETCH(bool, deleted);
        const QString owner = QStringLiteral("深圳办");
        // An empty column name means no waybill is inserted.
        if (!waybillColumn.isEmpty())
            db->execute(QStringLiteral("insert into Work_SubmitBill (BillCode, %1) values ('TY1', :id)").arg(waybillColumn),
                        {{"id", ownId(owner)}});
        TFormMaintenance *w = openFromMenu("Ywcl_yfgs");
        QVERIFY(w->mainDataSet()->locate("OwnName", owner));
        // Yes is queued only when the delete goes ahead, because a refused delete asks nothing and
        // cleanup fails on an unused answer.
        if (deleted)
            m_prompts->answers.enqueue(Answer::Yes);
        click(w, Command::Delete);
        if (deleted) {
            QCOMPARE(m_prompts->texts(), QStringList{QStringLiteral("是否确认要删除此运费归属？")});
            QCOMPARE(m_prompts->shown.first().caption, QStringLiteral("询问"));
            // 3 rows: the 4 set up by init minus the deleted owner.
            QCOMPARE(w->mainDataSet()->recordCount(), 3);
        } else {
            QCOMPARE(m_prompts->texts(), QStringList{QStringLiteral("不能删除！")});
        }
        QCOMPARE(count("Work_ChargeOwn", "OwnName", owner), deleted ? 0 : 1);
    }

    // "保存" stores the owner and reads the list again in one transaction; a refusal or a
    // failed write leaves nothing behind and the row in editing.
    void savingAnOwner_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("failAtWrite");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("new owner") << QStringLiteral("杭州办") << 0 << QStringList();
        QTest::newRow("taken name") << QStringLiteral("上海办") << 0
                                    << QStringList{QStringLiteral("您已输入此款项归属！"), QStringLiteral("保存失败！")};
        QTest::newRow("write fails") << QStringLiteral("杭州办") << 1 << QStringList{QStringLiteral("保存失败！")};
    }

    void savingAnOwner()
    {
        QFETCH(QString, name);
        QFETCH(int, failAtWrite);
        QFETCH(QStringList, messages);
        TFormMaintenance *w = openFromMenu("Ywcl_yfgs");
        DataSet *owners = w->mainDataSet();
        bool postedInTransaction = false;
        // The hook records whether a transaction was open when the row posted; it is cleared after
        // Save because it captures locals by reference.
        owners->afterPost = [&](DataSet &) { postedInTransaction = db->inTransaction(); };
        click(w, Command::Add);
        typeCurrent(w, "OwnName", name);
        // failAtWrite(1) makes a write during Save fail. It is reset to 0, the value the
        // successful row uses, before anything else writes.
        db->failAtWrite(failAtWrite);
        click(w, Command::Save);
        db->failAtWrite(0);
        owners->afterPost = nullptr;
        QStringList shown;
        for (const QString &text : m_prompts->texts())
            shown << text.section(u'\n', 0, 0);
        QCOMPARE(shown, messages);
        // init inserted 上海办, so a refused duplicate still finds one row, while 杭州办 finds none.
        const int before = name == QStringLiteral("上海办") ? 1 : 0;
        if (messages.isEmpty()) {
            QVERIFY(postedInTransaction);
            QCOMPARE(owners->state(), DataSet::State::Browse);
            QCOMPARE(count("Work_ChargeOwn", "OwnName", name), 1);
            // 5 rows: the 4 from init plus the saved owner, read again from the table with the id
            // the database gave it.
            QCOMPARE(owners->recordCount(), 5);
            QVERIFY(owners->locate("OwnName", name));
            QCOMPARE(owners->value("OwnID"), ownId(name));
        } else {
            // On refusal or failure the row stays in Insert; Cancel discards it and the count
            // falls back to 4.
            QCOMPARE(owners->state(), DataSet::State::Insert);
            QCOMPARE(count("Work_ChargeOwn", "OwnName", name), before);
            click(w, Command::Cancel);
            QCOMPARE(owners->recordCount(), 4);
        }
    }

    void feedbackOrganisationNamesAreUnique()
    {
        TFormMaintenance *w = openFromMenu("Ywcl_hdgsjg");
        DataSet *organisations = w->mainDataSet();
        click(w, Command::Add);
        typeCurrent(w, "BackCodeOrg", QStringLiteral("广州站"));
        click(w, Command::Save);
        QCOMPARE(m_prompts->texts(), (QStringList{QStringLiteral("您已输入此机构！"), QStringLiteral("保存失败！")}));
        QCOMPARE(organisations->state(), DataSet::State::Insert);
        // The count stays at the single row init inserted, so the refused duplicate wrote nothing.
        QCOMPARE(count("Info_BackCode_org", "BackCodeOrg", QStringLiteral("广州站")), 1);

        m_prompts->clear();
        // A name with an apostrophe is saved and then found by the bound count query.
        typeCurrent(w, "BackCodeOrg", QStringLiteral("O'Neil 站"));
        click(w, Command::Save);
        QVERIFY(m_prompts->shown.isEmpty());
        QCOMPARE(organisations->state(), DataSet::State::Browse);
        QCOMPARE(count("Info_BackCode_org", "BackCodeOrg", QStringLiteral("O'Neil 站")), 1);
        // Read back: the new row carries the key the database gave it.
        QVERIFY(organisations->locate("BackCodeOrg", QStringLiteral("O'Neil 站")));
        QVERIFY(organisations->value("ID").toInt() > 0);
    }

    void deleteAsksFirst_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("question");
        QTest::newRow("pickup method") << "Ywcl_thfs" << "Work_DrawType" << "DrawType" << QStringLiteral("自提")
                                       << QStringLiteral("是否确认要删除此提货方式？");
        QTest::newRow("feedback organisation") << "Ywcl_hdgsjg" << "Info_BackCode_org" << "BackCodeOrg"
                                               << QStringLiteral("广州站") << QStringLiteral("是否确认要删除此机构？");
    }

    void deleteAsksFirst()
    {
        QFETCH(QString, action);
        QFETCH(QString, table);
        QFETCH(QString, field);
        QFETCH(QString, name);
        QFETCH(QString, question);
        TFormMaintenance *w = openFromMenu(action);
        // No runs first: the row must survive it and is located again for Yes, which removes it,
        // making two questions in all.
        for (Answer answer : {Answer::No, Answer::Yes}) {
            QVERIFY(w->mainDataSet()->locate(field, name));
            m_prompts->answers.enqueue(answer);
            click(w, Command::Delete);
            QCOMPARE(m_prompts->shown.last().text, question);
            QCOMPARE(m_prompts->shown.last().caption, QStringLiteral("询问"));
            QCOMPARE(count(table, field, name), answer == Answer::Yes ? 0 : 1);
        }
        QCOMPARE(m_prompts->shown.size(), 2);
    }

    void insuranceRateIsEditedAndReadBack()
    {
        TFormMaintenance *w = openFromMenu("Ywcl_bxl");
        click(w, Command::Edit);
        typeCurrent(w, "Rate", QStringLiteral("0.003"));
        click(w, Command::Save);
        QVERIFY(m_prompts->shown.isEmpty());
        // The table and the data set both show 0.003, so Save wrote the row and read it back as
        // the only record.
        QCOMPARE(db->scalar("select Rate from Work_InsureRate").toDouble(), 0.003);
        QCOMPARE(w->mainDataSet()->recordCount(), 1);
        QCOMPARE(w->mainDataSet()->value("Rate").toDouble(), 0.003);
    }

    // 保险率 and 送货方式 ask before closing on a pending change; 款项归属 and 回单反馈机构
    // drop it without asking.
    void closingWithAPendingChange_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("answer"); // -1: no question
        QTest::addColumn<bool>("closes");
        QTest::addColumn<bool>("stored");
        // answer holds an Answer as an int; closes says whether the window is gone after close,
        // and stored whether the typed text reached the table.
        QTest::newRow("送货方式, cancel") << "Ywcl_thfs" << "Work_DrawType" << "DrawType" << QStringLiteral("物流自提")
                                       << int(Answer::Cancel) << false << false;
        QTest::newRow("送货方式, yes") << "Ywcl_thfs" << "Work_DrawType" << "DrawType" << QStringLiteral("物流自提")
                                    << int(Answer::Yes) << true << true;
        QTest::newRow("送货方式, no") << "Ywcl_thfs" << "Work_DrawType" << "DrawType" << QStringLiteral("物流自提")
                                   << int(Answer::No) << true << false;
        QTest::newRow("保险率, cancel") << "Ywcl_bxl" << "Work_InsureRate" << "Rate" << QStringLiteral("0.005")
                                     << int(Answer::Cancel) << false << false;
        QTest::newRow("款项归属") << "Ywcl_yfgs" << "Work_ChargeOwn" << "OwnName" << QStringLiteral("杭州办") << -1
                              << true << false;
        QTest::newRow("回单反馈机构") << "Ywcl_hdgsjg" << "Info_BackCode_org" << "BackCodeOrg"
                                << QStringLiteral("杭州站") << -1 << true << false;
    }

    void closingWithAPendingChange()
    {
        QFETCH(QString, action);
        QFETCH(QString, table);
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(int, answer);
        QFETCH(bool, closes);
        QFETCH(bool, stored);
        // QPointer turns null when the window or data set is deleted, which is how the test
        // detects that closing happened.
        QPointer<TFormMaintenance> w = openFromMenu(action);
        QPointer<DataSet> data = w->mainDataSet();
        // Windows without Add, such as the insurance rate, are changed through Edit.
        click(w, w->action(Command::Add) ? Command::Add : Command::Edit);
        typeCurrent(w, field, text);
        // No answer is queued for the windows that drop the change without asking.
        if (answer >= 0)
            m_prompts->answers.enqueue(Answer(answer));
        w->subWindow()->close();
        ChildWindowHost::settle();
        if (answer >= 0) {
            QCOMPARE(m_prompts->texts(), QStringList{QStringLiteral("是否保存所做的修改？")});
            QCOMPARE(m_prompts->shown.first().caption, QStringLiteral("询问"));
        } else {
            QVERIFY(m_prompts->shown.isEmpty());
        }
        QCOMPARE(w.isNull(), closes);
        QStringList values;
        for (const SqlRecord &r : db->rows(QStringLiteral("select %1 from %2").arg(field, table)))
            values << r.value(0).toString();
        QCOMPARE(values.contains(text), stored);
        if (!closes) {
            QVERIFY(data->isEditing());
            // Cancel ends the kept edit so that cleanup can close the window.
            click(w, Command::Cancel);
        } else if (data) {
            // A shared data set is closed with its window, an edit dropped with it.
            QVERIFY(!data->isActive());
        }
    }
};

FREIGHT_TEST_MAIN(LookupWindowsTest)
#include "test_lookup_windows.moc"
