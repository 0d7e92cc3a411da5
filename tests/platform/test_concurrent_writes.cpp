/*
 * Checks how a data set's post and remove react when a second connection has already changed or
 * deleted the row it read. The write is refused as a Conflict with a fixed message, and the
 * clerk's edit is kept in Edit state. A change to a column the clerk did not touch does not block
 * a post. Each test starts from a single Goods row 'G1', reinserted in init and read through
 * m_goods on the test's connection. m_other opens the same settings and plays the other
 * workstation. The last test checks that awkward stored values read back exactly, because both
 * writes succeed only if they do.
 */
#include "dataset.h"
#include "test_database.h"

#include "test_main.h"

#include <QtTest>

// Two workstations on one database: this test's connection edits through a data set,
// a second connection plays the other workstation.
class ConcurrentWritesTest : public QObject
{
    Q_OBJECT
private:
    TestDatabase m_test;
    Database *db = nullptr;
    // A second connection to the same database; writes through it bypass m_goods, which keeps the
    // values it read until requery.
    std::unique_ptr<Database> m_other;
    // Rebuilt in init for every test and dropped in cleanup, so no data set outlives the row it
    // was opened on.
    std::unique_ptr<DataSet> m_goods;

    // The exact text every refused write must carry; expectConflict compares it character for
    // character.
    const QString ConflictText = QStringLiteral("该记录已被其他用户修改，请刷新后重试");

    // Reads straight from the database through db, so it shows what is saved rather than what
    // m_goods holds; column is pasted into the SQL text and must be a column name.
    QVariant stored(const QString &column)
    {
        return db->scalar(QStringLiteral("select %1 from Goods where Code = 'G1'").arg(column));
    }

    // Passes only if write throws a DbError of kind Conflict with ConflictText; a write that
    // returns normally fails the test, and any other exception type is not caught here.
    void expectConflict(const std::function<void()> &write)
    {
        try {
            write();
            QFAIL("the write went through");
        } catch (const DbError &e) {
            QCOMPARE(e.kind(), DbError::Kind::Conflict);
            QCOMPARE(e.message(), ConflictText);
        }
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_test.open(&error), qPrintable(error));
        db = &m_test.db();
        const SqlDialect &d = db->dialect();
        // Column types come from the connection's dialect, so one statement serves whichever kind
        // of database m_test opened.
        db->execute(QStringLiteral("create table Goods (GoodsID %1, Code varchar(20) not null, Name varchar(100), "
                                   "Amount %2, Qty integer, Made %3)")
                        .arg(d.identityKeyType(), d.floatType(), d.dateTimeType()));
        db->addNameSpellings({"GoodsID", "Code", "Name", "Amount", "Qty", "Made"});
        m_other = std::make_unique<Database>();
        m_other->open(m_test.settings());
    }

    void init()
    {
        // Every test starts from exactly one row, whatever the previous test changed or deleted;
        // m_goods opens after the insert so it reads these values.
        db->execute("delete from Goods");
        db->execute("insert into Goods (Code, Name, Amount, Qty, Made) values ('G1', 'one', 2.5, 3, :m)",
                    {{"m", QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9))}});
        m_goods = std::make_unique<DataSet>(db);
        m_goods->setSql("select * from Goods where Code = 'G1'");
        m_goods->open();
    }

    void cleanup() { m_goods.reset(); }

    void concurrentEditIsDetected_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("theirs");
        QTest::addColumn<QVariant>("mine");
        QTest::newRow("text") << "Name" << QVariant("theirs") << QVariant("mine");
        QTest::newRow("text to null") << "Name" << QVariant() << QVariant("mine");
        // 2.51 against the stored 2.5: even a small float change must be caught.
        QTest::newRow("float") << "Amount" << QVariant(2.51) << QVariant(9.0);
        QTest::newRow("integer") << "Qty" << QVariant(4) << QVariant(5);
        QTest::newRow("date-time") << "Made" << QVariant(QDateTime(QDate(2024, 5, 6), QTime(7, 8, 10)))
                                   << QVariant(QDateTime(QDate(2025, 1, 1), QTime(0, 0)));
    }
    void concurrentEditIsDetected()
    {
        QFETCH(QString, column);
        QFETCH(QVariant, theirs);
        QFETCH(QVariant, mine);
        // The other workstation writes first, while m_goods still holds the values it read in
        // init.
        m_other->execute(QStringLiteral("update Goods set %1 = :v where Code = 'G1'").arg(column), {{"v", theirs}});
        m_goods->edit();
        m_goods->setValue(column, mine);
        expectConflict([&] { m_goods->post(); });
        // The edit is kept for the clerk; the other workstation's value stays.
        const FieldType type = m_goods->fieldByName(column)->type();
        QCOMPARE(m_goods->state(), DataSet::State::Edit);
        QCOMPARE(m_goods->value(column), RowCodec::convert(mine, type));
        // Both sides go through the field's type so that, for example, an integer and a double of
        // equal value compare equal.
        QCOMPARE(RowCodec::convert(stored(column), type), RowCodec::convert(theirs, type));
        m_goods->cancel();
    }

    void changesToOtherColumnsAreBothKept()
    {
        // Only Qty changes underneath; the post of Name succeeds and keeps Qty at 10.
        m_other->execute("update Goods set Qty = 10 where Code = 'G1'");
        m_goods->edit();
        m_goods->setValue("Name", "mine");
        QVERIFY(m_goods->post());
        QCOMPARE(stored("Name").toString(), QStringLiteral("mine"));
        QCOMPARE(stored("Qty").toInt(), 10);
    }

    void concurrentDeleteIsDetected()
    {
        m_other->execute("delete from Goods where Code = 'G1'");
        m_goods->edit();
        m_goods->setValue("Name", "mine");
        expectConflict([&] { m_goods->post(); });
        QCOMPARE(m_goods->state(), DataSet::State::Edit);
        m_goods->cancel();
        // After cancel the row is still gone, so remove is refused too and the row stays in the
        // data set.
        expectConflict([&] { m_goods->remove(); });
        QCOMPARE(m_goods->recordCount(), 1);
    }

    void deleteOfAChangedRowIsRefused()
    {
        // Amount was never edited here, yet the delete is refused because the row differs from
        // what was read.
        m_other->execute("update Goods set Amount = 7 where Code = 'G1'");
        expectConflict([&] { m_goods->remove(); });
        QCOMPARE(m_goods->recordCount(), 1);
        QCOMPARE(stored("Amount").toDouble(), 7.0);
    }

    // Values as read must match what is stored, or every save would be refused.
    void valuesAsReadMatch_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QVariant>("edited");
        QTest::newRow("quotes") << "Name" << QVariant(QStringLiteral("O'Brien \"货\" ''")) << QVariant("new");
        QTest::newRow("empty text") << "Name" << QVariant("") << QVariant("new");
        QTest::newRow("null text") << "Name" << QVariant() << QVariant("new");
        QTest::newRow("null float") << "Amount" << QVariant() << QVariant(1.0);
        // Floats whose decimal text is not exact (0.1 + 0.2, 2.675, 1/3) must still compare equal
        // to what was stored.
        QTest::newRow("float sum") << "Amount" << QVariant(0.1 + 0.2) << QVariant(1.0);
        QTest::newRow("float half cent") << "Amount" << QVariant(2.675) << QVariant(1.0);
        QTest::newRow("large float") << "Amount" << QVariant(123456789012.34) << QVariant(-0.01);
        QTest::newRow("tiny float") << "Amount" << QVariant(1e-7) << QVariant(0.0);
        QTest::newRow("third") << "Amount" << QVariant(1.0 / 3) << QVariant(0.0);
        QTest::newRow("integer") << "Qty" << QVariant(-7) << QVariant(8);
        QTest::newRow("date-time") << "Made" << QVariant(QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59)))
                                   << QVariant(QDateTime::currentDateTime());
        // Given as text, so the stored value carries milliseconds, or no time at all in the next
        // row.
        QTest::newRow("date-time with milliseconds") << "Made" << QVariant("2024-05-06 07:08:09.750")
                                                     << QVariant(QDateTime::currentDateTime());
        QTest::newRow("date only") << "Made" << QVariant("2024-05-06") << QVariant(QDateTime::currentDateTime());
    }
    void valuesAsReadMatch()
    {
        QFETCH(QString, column);
        QFETCH(QVariant, value);
        QFETCH(QVariant, edited);
        const QString set = QStringLiteral("update Goods set %1 = :v where Code = 'G1'").arg(column);
        // The value is written by the other connection and then read by requery; the post succeeds
        // only if the read value matches what is stored.
        m_other->execute(set, {{"v", value}});
        m_goods->requery();
        m_goods->edit();
        m_goods->setValue(column, edited);
        QVERIFY(m_goods->post());
        // Writes the original value back over the posted edit, so remove is checked against that
        // value as read again.
        m_other->execute(set, {{"v", value}});
        m_goods->requery();
        QVERIFY(m_goods->remove());
        QCOMPARE(db->scalar("select count(*) from Goods").toInt(), 0);
    }
};

FREIGHT_TEST_MAIN(ConcurrentWritesTest)
#include "test_concurrent_writes.moc"
