/*
 * Opens each lookup picker over the program database and drives it through a timer that fires
 * inside its modal loop. initTestCase resets the pickup methods to three names and adds two
 * payment owners. pickerTable feeds the OK and Cancel tests one row per picker: the field to
 * locate and the field whose value OK returns. Each test installs fresh scripted prompts, and
 * cleanup fails on any prompt of kind error.
 */
#include "child_window_host.h"
#include "data_grid.h"
#include "dataset.h"
#include "lookup_pickers.h"
#include "scripted_prompts.h"
#include "test_database.h"
#include "waybill_data_module.h"

#include "test_main.h"

#include <QPushButton>
#include <QTimer>
#include <QtTest>

// The pickers of payment owner, pickup method and settlement type: the value each returns
// on OK, nothing on Cancel, and the shared lists left as they were.
class LookupPickersTest : public QObject
{
    Q_OBJECT
private:
    TestDatabase m_test;
    Database *db = nullptr;
    std::unique_ptr<ChildWindowHost> m_host;
    ScriptedPrompts *m_prompts = nullptr;

    // Maps the kind name to its picker class; any other name gives TFmJsfs.
    std::unique_ptr<TFormLookupPicker> create(const QString &kind)
    {
        QWidget *owner = m_host->window();
        if (kind == "TFmYfgsxz")
            return CreatePicker<TFmYfgsxz>(owner);
        if (kind == "TFmShfsxz")
            return CreatePicker<TFmShfsxz>(owner);
        return CreatePicker<TFmJsfs>(owner);
    }

    // Runs the picker; `choose` runs once it shows. A picker that a failing step leaves
    // open is cancelled after a while.
    bool run(TFormLookupPicker *picker, const std::function<void()> &choose)
    {
        // Both timers take the picker as context, so they are dropped if it is destroyed. The
        // 10-second one rejects a picker left open, so execPicker returns instead of hanging. The
        // zero one runs choose inside execPicker's loop.
        QTimer::singleShot(10000, picker, [picker] { picker->rejectPicker(); });
        QTimer::singleShot(0, picker, choose);
        return picker->execPicker();
    }

    void pickerTable()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("nameField");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("resultField");
        QTest::newRow("payment owner") << "TFmYfgsxz" << QStringLiteral("款项归属") << "Work_ChargeOwn" << "OwnName"
                                       << QStringLiteral("深圳办") << "OwnID";
        QTest::newRow("pickup method") << "TFmShfsxz" << QStringLiteral("送货方式选择") << "Work_DrawType" << "DrawType"
                                       << QStringLiteral("送货上门") << "DrawTypeID";
        // For settlement type the result field is the name field itself, so OK returns the located
        // text.
        QTest::newRow("settlement type") << "TFmJsfs" << QStringLiteral("结算方式") << "Work_BalanceType"
                                         << "BalanceTypeName" << QStringLiteral("货到付款") << "BalanceTypeName";
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_test.openProgramDatabase(&error, QStringLiteral("pw")), qPrintable(error));
        db = &m_test.db();
        m_host = std::make_unique<ChildWindowHost>(QSize(900, 700));
        // Work_DrawType is emptied first so the pickup picker lists exactly these three rows.
        db->execute("delete from Work_DrawType");
        for (const char *name : {"自提", "送货上门", "物流站自提"})
            db->execute("insert into Work_DrawType (DrawType) values (:n)", {{"n", QString::fromUtf8(name)}});
        for (const char *name : {"上海办", "深圳办"})
            db->execute("insert into Work_ChargeOwn (OwnName) values (:n)", {{"n", QString::fromUtf8(name)}});
    }

    void init() { m_prompts = ScriptedPrompts::install(); }

    void cleanup()
    {
        for (const ScriptedPrompts::Shown &s : m_prompts->shown)
            QVERIFY2(s.kind != "error", qPrintable(s.text));
    }

    void okReturnsTheChosenValue_data() { pickerTable(); }

    void okReturnsTheChosenValue()
    {
        QFETCH(QString, kind);
        QFETCH(QString, caption);
        QFETCH(QString, table);
        QFETCH(QString, nameField);
        QFETCH(QString, name);
        QFETCH(QString, resultField);
        // The expected value and the row count are read before the picker opens, from the same
        // table it lists.
        const QVariant expected =
            db->scalar(QStringLiteral("select %1 from %2 where %3 = :n").arg(resultField, table, nameField), {{"n", name}});
        const int rows = db->scalar(QStringLiteral("select count(*) from %1").arg(table)).toInt();
        auto picker = create(kind);
        QCOMPARE(picker->windowTitle(), caption);
        QVERIFY(picker->dataSet()->isActive());
        const bool ok = run(picker.get(), [&] {
            QVERIFY(picker->pickerPanel()->isVisible());
            QCOMPARE(picker->size(), QSize(234, 284));
            QCOMPARE(picker->grid()->visibleColumns().size(), 1);
            QVERIFY(picker->dataSet()->locate(nameField, name));
            QTest::mouseClick(picker->pickerOkButton(), Qt::LeftButton);
        });
        QVERIFY(ok);
        QCOMPARE(picker->chosenValue().toString(), expected.toString());
        // The list stays whole for the other windows that locate in it.
        QVERIFY(picker->dataSet()->filter().isEmpty());
        QVERIFY(!picker->dataSet()->isFiltered());
        // A record count equal to the table's count shows that choosing hid no rows.
        QCOMPARE(picker->dataSet()->recordCount(), rows);
    }

    void cancelReturnsNothing_data() { pickerTable(); }

    void cancelReturnsNothing()
    {
        QFETCH(QString, kind);
        QFETCH(QString, nameField);
        QFETCH(QString, name);
        auto picker = create(kind);
        const bool ok = run(picker.get(), [&] {
            QVERIFY(picker->dataSet()->locate(nameField, name));
            QTest::mouseClick(picker->pickerCancelButton(), Qt::LeftButton);
        });
        // execPicker returns false on Cancel even though a row was located first.
        QVERIFY(!ok);
        QCOMPARE(picker->pickerResult(), TFormBaseChild::PickerResult::Cancel);
    }

    void doubleClickChoosesAnOwner()
    {
        auto picker = CreatePicker<TFmYfgsxz>(m_host->window());
        const bool ok = run(picker.get(), [&] {
            QVERIFY(QTest::qWaitForWindowExposed(picker.get()));
            DataSet *owners = picker->dataSet();
            QVERIFY(owners->locate("OwnName", QStringLiteral("上海办")));
            // The located owner's row is noted and the cursor moved to the first row, so only the
            // double-click can bring the choice back to it.
            const int row = int(owners->position());
            owners->first();
            DataGrid *grid = picker->grid();
            const QPoint at = grid->visualRect(grid->model()->index(row, 0)).center();
            // Press and release come before the double-click, then a final release, following the
            // sequence of events a real double-click sends.
            QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, at);
        });
        QVERIFY(ok);
        // chosenValue is the OwnID of the clicked owner, not its name.
        QCOMPARE(picker->chosenValue().toInt(),
                 db->scalar("select OwnID from Work_ChargeOwn where OwnName = :n", {{"n", QStringLiteral("上海办")}}).toInt());
    }
};

FREIGHT_TEST_MAIN(LookupPickersTest)
#include "test_lookup_pickers.moc"
