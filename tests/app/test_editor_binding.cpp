/*
 * Checks EditorBinding, which ties Qt editors to the fields of a MemTable. The editors are a line
 * edit for text, a line edit for numbers, a date edit, a drop-down over fixed texts and a lookup
 * list over a second table. init builds a two-row goods table and a rows table with two stored
 * rows, binds one editor per field in a shown window, and leaves the first row current. cleanup
 * frees the window before the tables it watches. Each test then moves through, edits, cancels or
 * closes the table and compares the editors with the field values.
 */
#include "dataset.h"
#include "editor_binding.h"
#include "scripted_prompts.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include "test_main.h"

#include <QtTest>

// Editors bound to an in-memory table with two stored rows.
class EditorBindingTest : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<MemTable> m_rows;
    std::unique_ptr<MemTable> m_goods;
    std::unique_ptr<QWidget> m_window;

    // Appends one row and posts it. QVERIFY here returns only from this helper, so a failed post
    // is reported but init carries on.
    void addRow(const QString &name, double amount, const QVariant &day, int chargeType, int goods)
    {
        m_rows->append();
        m_rows->setValue("Name", name);
        m_rows->setValue("Amount", amount);
        m_rows->setValue("Day", day);
        m_rows->setValue("ChargeType", chargeType);
        m_rows->setValue("GoodsID", goods);
        QVERIFY(m_rows->post());
    }

    // Finds an editor by type alone; only one QDateEdit exists, while the two combos need names to
    // tell them apart.
    template <typename T> T *editor() { return m_window->findChild<T *>(); }
    QComboBox *combo(const QString &name) { return m_window->findChild<QComboBox *>(name); }

private slots:
    void init()
    {
        m_goods = std::make_unique<MemTable>();
        m_goods->addField("ID", FieldType::Integer);
        m_goods->addField("Title", FieldType::String, 20);
        m_goods->open();
        for (int id : {1, 2}) {
            m_goods->append();
            m_goods->setValue("ID", id);
            m_goods->setValue("Title", id == 1 ? QStringLiteral("钢材") : QStringLiteral("水泥"));
            m_goods->post();
        }

        m_rows = std::make_unique<MemTable>();
        m_rows->addField("Name", FieldType::String, 8);
        // displayFormat 0.00 makes the stored 12.5 show as 12.50.
        m_rows->addField("Amount", FieldType::Float)->displayFormat = "0.00";
        m_rows->addField("Day", FieldType::DateTime);
        Field *charge = m_rows->addField("ChargeType", FieldType::Integer);
        const QStringList chargeTexts{"重量", "体积", "面议"};
        // ChargeType stores an index into chargeTexts: 1 shows 体积, 0 shows 重量, and null shows
        // empty. onSetText maps a text back with indexOf, so a text outside the list gives -1.
        charge->onGetText = [chargeTexts](const Field &, const QVariant &v) {
            return v.isNull() ? QString() : chargeTexts.value(v.toInt());
        };
        charge->onSetText = [chargeTexts](const Field &, const QString &t) { return QVariant(chargeTexts.indexOf(t)); };
        m_rows->addField("GoodsID", FieldType::Integer);
        m_rows->open();
        // Row 甲 has amount 12.5, a midnight date, ChargeType 1 and GoodsID 2 (水泥). Row 乙 has
        // amount 3, a null date, ChargeType 0 and GoodsID 1 (钢材).
        addRow("甲", 12.5, QDateTime(QDate(2024, 3, 1), QTime(0, 0)), 1, 2);
        addRow("乙", 3, QVariant(), 0, 1);
        m_rows->first();

        m_window = std::make_unique<QWidget>();
        EditorBinding::text(new QLineEdit(m_window.get()), m_rows.get(), "Name")->editor()->setObjectName("name");
        EditorBinding::number(new QLineEdit(m_window.get()), m_rows.get(), "Amount")->editor()->setObjectName("amount");
        EditorBinding::date(new QDateEdit(m_window.get()), m_rows.get(), "Day");
        auto *charges = new QComboBox(m_window.get());
        charges->setObjectName("charge");
        EditorBinding::dropDown(charges, m_rows.get(), "ChargeType", chargeTexts);
        auto *goods = new QComboBox(m_window.get());
        goods->setObjectName("goods");
        // Shows Title from m_goods and writes the matching ID into GoodsID.
        EditorBinding::lookupList(goods, m_rows.get(), "GoodsID", m_goods.get(), "ID", "Title");
        m_window->show();
    }

    void cleanup()
    {
        // The window and its bindings go first, before the tables they are bound to.
        m_window.reset();
        m_rows.reset();
        m_goods.reset();
    }

    void editorsFollowTheCurrentRow()
    {
        auto *name = m_window->findChild<QLineEdit *>("name");
        QCOMPARE(name->text(), QStringLiteral("甲"));
        QCOMPARE(m_window->findChild<QLineEdit *>("amount")->text(), QStringLiteral("12.50"));
        QCOMPARE(editor<QDateEdit>()->date(), QDate(2024, 3, 1));
        QCOMPARE(combo("charge")->currentText(), QStringLiteral("体积"));
        QCOMPARE(combo("goods")->currentText(), QStringLiteral("水泥"));

        m_rows->next();
        QCOMPARE(name->text(), QStringLiteral("乙"));
        QCOMPARE(EditorBinding::of(editor<QDateEdit>())->shownText(), QString());
        QCOMPARE(combo("charge")->currentText(), QStringLiteral("重量"));
        QCOMPARE(combo("goods")->currentText(), QStringLiteral("钢材"));

        // Closing the table empties the line edit and leaves the lookup combo with no current
        // item, index -1.
        m_rows->close();
        QCOMPARE(name->text(), QString());
        QCOMPARE(combo("goods")->currentIndex(), -1);
    }

    void typingEditsTheRowAndCancelShowsItAgain()
    {
        auto *name = m_window->findChild<QLineEdit *>("name");
        name->setFocus();
        name->selectAll();
        QTest::keyClicks(name, "Bing");
        QCOMPARE(m_rows->state(), DataSet::State::Edit);
        QCOMPARE(m_rows->value("Name").toString(), QStringLiteral("Bing"));
        // The field's size of 8 becomes the line edit's maximum length.
        QCOMPARE(name->maxLength(), 8);
        // cancel drops the edit, and the editor shows the stored name again.
        m_rows->cancel();
        QCOMPARE(name->text(), QStringLiteral("甲"));
    }

    void numberEditorWritesNumbersAndEmptyAsNull()
    {
        auto *amount = m_window->findChild<QLineEdit *>("amount");
        amount->selectAll();
        QTest::keyClicks(amount, "7.25");
        QCOMPARE(m_rows->value("Amount").toDouble(), 7.25);
        // A letter is not taken, so the text stays 7.25.
        QTest::keyClick(amount, Qt::Key_A);
        QCOMPARE(amount->text(), QStringLiteral("7.25"));
        amount->selectAll();
        // Erasing the whole text writes null, not zero.
        QTest::keyClick(amount, Qt::Key_Backspace);
        QVERIFY(m_rows->fieldByName("Amount")->isNull());
    }

    // Money takes no third decimal and never reads "1,00" as a hundred; other numbers keep
    // their decimals. Only a text the field takes reaches it.
    void numberEditorTakesWhatTheFieldTakes_data()
    {
        QTest::addColumn<bool>("money");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<double>("stored");
        // stored is the value left by the last text the field took. For money, 12.345 stops at
        // 12.34. 1,00 is no longer taken at the comma, so the 1.0 from the first key stays stored
        // while the box still reads 1,00.
        QTest::newRow("money, third decimal") << true << "12.345" << "12.34" << 12.34;
        QTest::newRow("money, misplaced comma") << true << "1,00" << "1,00" << 1.0;
        QTest::newRow("money, thousands") << true << "1,000.5" << "1,000.5" << 1000.5;
        QTest::newRow("money, letter") << true << "8x" << "8" << 8.0;
        QTest::newRow("plain, decimals kept") << false << "0.653" << "0.653" << 0.653;
        QTest::newRow("plain, misplaced comma") << false << "1,00" << "1,00" << 1.0;
    }
    void numberEditorTakesWhatTheFieldTakes()
    {
        QFETCH(bool, money);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(double, stored);
        m_rows->fieldByName("Amount")->money = money;
        auto *amount = m_window->findChild<QLineEdit *>("amount");
        amount->selectAll();
        QTest::keyClicks(amount, typed);
        QCOMPARE(amount->text(), shown);
        QCOMPARE(m_rows->value("Amount").toDouble(), stored);
    }

    // Leaving a text the field did not take says why and drops what typing it wrote.
    void anUntakenAmountIsToldOnLeaving()
    {
        ScriptedPrompts *prompts = ScriptedPrompts::install();
        m_rows->fieldByName("Amount")->money = true;
        auto *amount = m_window->findChild<QLineEdit *>("amount");
        amount->selectAll();
        QTest::keyClicks(amount, "1,00");
        // Return leaves the editor. The untaken 1,00 is told once, with the text in the message;
        // the 1 written while typing is dropped, so the field is null and the box empty.
        QTest::keyClick(amount, Qt::Key_Return);
        QCOMPARE(prompts->texts(), QStringList{QStringLiteral("金额的千位分隔符位置不正确：1,00")});
        QVERIFY(m_rows->fieldByName("Amount")->isNull());
        QCOMPARE(amount->text(), QString());
    }

    void dateEditorWritesMidnightAndDeleteEmptiesIt()
    {
        auto *day = editor<QDateEdit>();
        // Setting a date puts the row into Edit and stores that date at midnight.
        day->setDate(QDate(2025, 12, 31));
        QCOMPARE(m_rows->state(), DataSet::State::Edit);
        QCOMPARE(m_rows->value("Day").toDateTime(), QDateTime(QDate(2025, 12, 31), QTime(0, 0)));
        // Delete empties the field. shownText, not the QDateEdit's date(), shows the empty state,
        // since a QDateEdit always holds some date.
        QTest::keyClick(day, Qt::Key_Delete);
        QVERIFY(m_rows->fieldByName("Day")->isNull());
        QCOMPARE(EditorBinding::of(day)->shownText(), QString());
    }

    void listsWriteThroughConversionAndKeys()
    {
        QComboBox *charges = combo("charge");
        charges->setCurrentIndex(2);
        // activated is emitted by hand, as a user's pick would emit it; index 2 is stored as 2
        // through the drop-down.
        emit charges->activated(2);
        QCOMPARE(m_rows->value("ChargeType").toInt(), 2);

        QComboBox *goods = combo("goods");
        goods->setCurrentIndex(0);
        emit goods->activated(0);
        QCOMPARE(m_rows->value("GoodsID").toInt(), 1);
        QVERIFY(m_rows->post());

        // Posting a third goods row refills the lookup list to three items, and the current 钢材
        // stays selected.
        m_goods->append();
        m_goods->setValue("ID", 3);
        m_goods->setValue("Title", QStringLiteral("木材"));
        m_goods->post();
        QCOMPARE(goods->count(), 3);
        QCOMPARE(goods->currentText(), QStringLiteral("钢材"));
    }

    void readOnlyListIgnoresKeysAndInactiveDataSetTakesNoInput()
    {
        QComboBox *charges = combo("charge");
        EditorBinding::of(charges)->setReadOnly(true);
        charges->setFocus();
        // A read-only list ignores Down: the text stays 体积 and the row stays in Browse.
        QTest::keyClick(charges, Qt::Key_Down);
        QCOMPARE(charges->currentText(), QStringLiteral("体积"));
        QCOMPARE(m_rows->state(), DataSet::State::Browse);

        // With the table closed, typed text is refused and the box stays empty.
        m_rows->close();
        auto *name = m_window->findChild<QLineEdit *>("name");
        QTest::keyClicks(name, "x");
        QCOMPARE(name->text(), QString());
    }

    void typingIntoAnEmptyDataSetAppendsARow()
    {
        m_rows->first();
        // Removes rows until none are left. Typing then appends a row in Insert state and writes
        // the text into it.
        while (!m_rows->isEmpty())
            m_rows->remove();
        auto *name = m_window->findChild<QLineEdit *>("name");
        QTest::keyClicks(name, "New");
        QCOMPARE(m_rows->state(), DataSet::State::Insert);
        QCOMPARE(m_rows->value("Name").toString(), QStringLiteral("New"));
        QCOMPARE(name->text(), QStringLiteral("New"));
    }
};

FREIGHT_TEST_MAIN(EditorBindingTest)
#include "test_editor_binding.moc"
