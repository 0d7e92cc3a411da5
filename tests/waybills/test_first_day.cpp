/*
 * Runs the waybill windows against a database prepared as on first start. initTestCase answers the
 * setup prompts from a queue and a timer, shares the database and registers the windows. Each test
 * then opens a window through the catalogue and drives its tool buttons, pickers and editors as a
 * clerk would. It checks the prompts shown and the rows written. cleanup closes every sub-window
 * and clears the recorded prompts, so each test starts with an empty work area.
 */
#include "child_window_host.h"
#include "company_dialog.h"
#include "consignees_window.h"
#include "consignors_window.h"
#include "database_setup.h"
#include "dataset.h"
#include "dispatch_window.h"
#include "registration_window.h"
#include "scripted_prompts.h"
#include "session.h"
#include "test_database.h"
#include "user_input.h"
#include "waybill_data_module.h"
#include "window_catalogue.h"
#include "window_table.h"

#include "test_main.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

// A new database as the first start leaves it: the super user's password and the company's
// name answered, nothing else set up. The first waybill saves; a command that needs the
// company's name says where to fill it in.
class FirstDayTest : public QObject
{
    Q_OBJECT
private:
    using Command = TFormMaintenance::Command;

    TestDatabase m_test;
    Database *db = nullptr;
    QTemporaryDir m_dir;
    std::unique_ptr<ChildWindowHost> m_host;
    ScriptedPrompts *m_prompts = nullptr;

    // Returns the window the command opened, read as the active sub-window after settling. It
    // returns null when no sub-window is active or its widget is not a TFormMaintenance, which the
    // callers' QVERIFY(w) catches.
    TFormMaintenance *open(const char *command)
    {
        WindowCatalogue::open(QString::fromLatin1(command), m_host->window());
        ChildWindowHost::settle();
        QMdiSubWindow *sub = m_host->area()->activeSubWindow();
        return sub ? qobject_cast<TFormMaintenance *>(sub->widget()) : nullptr;
    }

    // Fails with the command's caption when the button is missing or disabled, so a refused
    // command names itself instead of clicking nothing.
    static void click(TFormMaintenance *w, Command command)
    {
        QToolButton *button = w->toolButton(command);
        QVERIFY2(button && button->isEnabled(), qPrintable(TFormMaintenance::captionOf(command)));
        QTest::mouseClick(button, Qt::LeftButton);
        ChildWindowHost::settle();
    }

    // The click opens a modal picker and blocks in its loop. The zero timer fires inside that
    // loop, finds the picker as the active modal widget, locates the row whose field holds text
    // and presses OK. If the modal widget is not a Picker, or no row matches, chose stays false
    // and the check reports the text.
    template <typename Picker> static void pick(QToolButton *button, const QString &field, const QString &text)
    {
        bool chose = false;
        QTimer::singleShot(0, [&] {
            auto *picker = qobject_cast<Picker *>(QApplication::activeModalWidget());
            if (!picker)
                return;
            chose = picker->mainDataSet()->locate(field, text);
            QTest::mouseClick(picker->pickerOkButton(), Qt::LeftButton);
        });
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY2(chose, qPrintable(text));
    }

    // Focus leaves the editor, as when the clerk tabs or clicks elsewhere.
    static void leave(QWidget *editor)
    {
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(editor, &out);
    }

    // Only an editable QLineEdit is accepted. Focus is set before typing and taken away after, so
    // whatever the window does on focus-out runs as it would for a clerk.
    static void type(QWidget *editor, const QString &text)
    {
        auto *box = qobject_cast<QLineEdit *>(editor);
        QVERIFY(box && !box->isReadOnly());
        box->setFocus();
        UserInput::typeText(box, text);
        leave(box);
    }

    static void choose(QWidget *editor, const QString &text)
    {
        auto *list = qobject_cast<QComboBox *>(editor);
        QVERIFY(list);
        const int index = list->findText(text);
        QVERIFY2(index >= 0, qPrintable(text));
        list->setCurrentIndex(index);
        // QComboBox emits activated only on a user's choice, not on setCurrentIndex, so it is
        // emitted by hand with the same index.
        emit list->activated(index);
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_test.open(&error), qPrintable(error));
        db = &m_test.db();
        // Two inputs are queued for the prompts prepareDatabase shows; the empty-queue check after
        // it proves both were used.
        m_prompts = ScriptedPrompts::install();
        m_prompts->inputs << QStringLiteral("Pw1") << QStringLiteral("Pw1");
        // The zero timer fires once prepareDatabase shows the modal company dialog, then types the
        // company's name and confirms it with Return.
        QTimer::singleShot(0, [] {
            auto *dialog = qobject_cast<CompanyDialog *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            UserInput::typeText(dialog->nameBox(), QStringLiteral("沐岩货运"));
            QTest::keyClick(dialog->nameBox(), Qt::Key_Return);
        });
        // The settings file lives in the temporary directory, so preparing the database writes no
        // lasting settings.
        QSettings settings(m_dir.filePath("freight.ini"), QSettings::IniFormat);
        QVERIFY(prepareDatabase(*db, settings));
        QVERIFY(m_prompts->inputs.isEmpty());
        // Clears what setup recorded, so the tests see only their own prompts.
        m_prompts->clear();
        Database::setShared(db);

        m_host = std::make_unique<ChildWindowHost>(QSize(1280, 900));
        registerWindows();
        session().CurrentOperatorName = QStringLiteral("ADMIN");
        session().CurrentActionAllowed = true;
    }

    void cleanup()
    {
        m_host->area()->closeAllSubWindows();
        ChildWindowHost::settle();
        m_prompts->clear();
    }

    void theFirstWaybillSaves()
    {
        // The office's first partners, as the clerk enters them in 托运人 and 收货人.
        db->execute("insert into Info_Customer (CustomerNo, CustomerName, SimpleCustomer, ChargeType, WeightPrice, NowBalance) "
                    "values ('K1', '杭州华丰纺织有限公司', '华丰', 0, 2, 0)");
        db->execute("insert into Info_DrawMan (DrawManNo, DrawManName, SimpleDrawMan, Tel, Address) "
                    "values ('S1', '王芳', '王', '027-8888', '武汉市江汉区建设路1号')");
        auto *w = qobject_cast<TFmJddj *>(open("Ywcl_Jddj"));
        QVERIFY(w);
        click(w, Command::Add);
        // Add shows no prompt because Sys_Company holds the name typed during setup; the
        // data-driven test below empties it to get the message instead.
        QVERIFY2(m_prompts->shown.isEmpty(), qPrintable(m_prompts->texts().join(u'|')));
        pick<TFmKhzl>(w->consignorButton(), "CustomerNo", "K1");
        pick<TFmShrzl>(w->consigneeButton(), "DrawManNo", "S1");
        type(w->editor("GoodsName"), QStringLiteral("服装"));
        choose(w->editor("DrawType"), QStringLiteral("送货上门"));
        type(w->editor("Amount"), "3");
        type(w->editor("Weight"), "50");
        // ShipCharge gets no text, only a focus-out, as when the clerk passes over it.
        leave(w->editor("ShipCharge"));
        choose(w->editor("BalanceType"), QStringLiteral("已付"));
        click(w, Command::Save);
        QVERIFY2(m_prompts->shown.isEmpty(), qPrintable(m_prompts->texts().join(u'|')));
        // The join checks that DrawType stores the id of the chosen pickup method, read back here
        // as its name.
        const QList<SqlRecord> rows = db->rows("select b.TotalCharge, t.DrawType from Work_SubmitBill b "
                                               "join Work_DrawType t on t.DrawTypeID = b.DrawType");
        QCOMPARE(rows.size(), 1);
        // 100.0 is the consignor's WeightPrice of 2 times the weight of 50 typed above.
        QCOMPARE(rows.first().value("TotalCharge").toDouble(), 100.0);
        QCOMPARE(rows.first().value("DrawType").toString(), QStringLiteral("送货上门"));
    }

    // 接单登记 and 发货管理 start a new bill from the company's row.
    void missingCompanyNameSaysWhereToFillItIn_data()
    {
        // Each command runs twice: a null QString means the company row is removed, and two spaces
        // mean a row whose name is blank.
        QTest::addColumn<QByteArray>("command");
        QTest::addColumn<QString>("company");
        for (const char *command : {"Ywcl_Jddj", "Ywcl_Fhgl"}) {
            QTest::addRow("%s, no row", command) << QByteArray(command) << QString();
            QTest::addRow("%s, blank name", command) << QByteArray(command) << QStringLiteral("  ");
        }
    }

    void missingCompanyNameSaysWhereToFillItIn()
    {
        QFETCH(QByteArray, command);
        QFETCH(QString, company);
        // The company rows are kept and written back at the end, with Name, Tel and Address, so
        // later tests still find the name.
        const QList<SqlRecord> kept = db->rows("select Name, Tel, Address from Sys_Company");
        db->execute("delete from Sys_Company");
        if (!company.isNull())
            db->execute("insert into Sys_Company (Name) values (:n)", {{"n", company}});
        TFormMaintenance *w = open(command.constData());
        QVERIFY(w);
        click(w, Command::Add);
        QCOMPARE(m_prompts->texts(), QStringList{QStringLiteral("请先在 系统管理→公司信息 中填写公司名称。")});
        // The refused Add leaves no row in editing.
        QVERIFY(!w->mainDataSet()->isEditing());
        db->execute("delete from Sys_Company");
        for (const SqlRecord &r : kept)
            db->execute("insert into Sys_Company (Name, Tel, Address) values (:n, :t, :a)",
                        {{"n", r.value("Name")}, {"t", r.value("Tel")}, {"a", r.value("Address")}});
    }
};

FREIGHT_TEST_MAIN(FirstDayTest)
#include "test_first_day.moc"
