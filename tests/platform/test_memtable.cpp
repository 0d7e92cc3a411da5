/*
 * Checks the in-memory table: rows added, removed, sorted and emptied without a database. It also
 * checks that disableControls collects changes into one reset at enableControls, and that values
 * change only in edit or append state.
 */
#include "dataset.h"

#include <QSignalSpy>
#include "test_main.h"

#include <QtTest>

class MemTableTest : public QObject
{
    Q_OBJECT
private slots:
    void rowsLiveInMemory()
    {
        MemTable t;
        t.addField("Name", FieldType::String, 20);
        t.addField("Amount", FieldType::Float);
        t.open();
        QVERIFY(t.isEmpty());
        for (int i = 0; i < 3; ++i) {
            t.append();
            t.setValue("Name", QStringLiteral("行%1").arg(i));
            t.setValue("Amount", i * 2.5);
            QVERIFY(t.post());
        }
        QCOMPARE(t.recordCount(), 3);
        t.first();
        // Removing the first row leaves the cursor on the next one, 行1.
        QVERIFY(t.remove());
        QCOMPARE(t.value("Name").toString(), QStringLiteral("行1"));
        // The rows left hold Amounts 2.5 and 5.0. The sort puts the cursor on the first row, 5.0.
        t.setSort("Amount DESC");
        QCOMPARE(t.value("Amount").toDouble(), 5.0);
        t.emptyTable();
        QCOMPARE(t.recordCount(), 0);
    }

    void disabledControlsSendOneResetAtTheEnd()
    {
        MemTable t;
        t.addField("N", FieldType::Integer);
        t.open();
        QSignalSpy resets(&t, &DataSet::reset);
        QSignalSpy inserted(&t, &DataSet::rowInserted);
        t.disableControls();
        for (int i = 0; i < 5; ++i) {
            t.append();
            t.setValue("N", i);
            t.post();
        }
        // While controls are disabled, no row signal is sent.
        QCOMPARE(inserted.count(), 0);
        t.enableControls();
        QCOMPARE(resets.count(), 1);
        QCOMPARE(inserted.count(), 0);
    }

    void editingNeedsEditState()
    {
        MemTable t;
        t.addField("N", FieldType::Integer);
        t.open();
        t.append();
        t.setValue("N", 1);
        t.post();
        // After post the table is no longer in edit state, so setting a value throws DbError until
        // edit is called.
        QVERIFY_THROWS_EXCEPTION(DbError, t.setValue("N", 2));
        t.edit();
        t.setValue("N", 2);
        // Cancelling the edit puts back the posted value 1.
        t.cancel();
        QCOMPARE(t.value("N").toInt(), 1);
    }
};

FREIGHT_TEST_MAIN(MemTableTest)
#include "test_memtable.moc"
