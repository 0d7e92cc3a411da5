/*
 * Checks findScannedWaybill against three waybills inserted once for the whole test. A scan is
 * trimmed and matches a waybill's own code first. Otherwise a trailing "-n" with n above 0 makes
 * it a label of the code before the dash. Each hit must also carry the id stored under that code.
 */
#include "test_database.h"
#include "waybill_scan.h"

#include "test_main.h"

#include <QtTest>

// What a scanned code finds: a waybill by its own code, or by the code of one of its labels.
class WaybillScanTest : public QObject
{
    Q_OBJECT
private:
    TestDatabase m_test;
    Database *db = nullptr;

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_test.openProgramDatabase(&error, QStringLiteral("pw")), qPrintable(error));
        db = &m_test.db();
        // "A" and "A-1" make "A-1" both a waybill's own code and a label of "A", so the rows below
        // show which reading wins.
        for (const char *code : {"TY12", "A-1", "A"})
            db->execute("insert into Work_SubmitBill (BillCode, DeliveryOK, ReciveOK, SettleOK) values (:c, 1, 1, 1)",
                        {{"c", QString::fromLatin1(code)}});
    }

    void findsByCodeOrLabel_data()
    {
        QTest::addColumn<QString>("scanned");
        QTest::addColumn<QString>("found"); // empty: nothing
        QTest::newRow("own code") << "TY12" << "TY12";
        QTest::newRow("blanks a scanner adds") << " TY12\t" << "TY12";
        QTest::newRow("label of a piece") << "TY12-3" << "TY12";
        QTest::newRow("own code with a dash wins") << "A-1" << "A-1";
        QTest::newRow("label of that one") << "A-1-2" << "A-1";
        QTest::newRow("label of another") << "A-2" << "A";
        QTest::newRow("piece 0 is no label") << "TY12-0" << "";
        QTest::newRow("unknown") << "TY99" << "";
        QTest::newRow("label of an unknown") << "TY99-1" << "";
        QTest::newRow("empty") << "  " << "";
    }

    void findsByCodeOrLabel()
    {
        QFETCH(QString, scanned);
        QFETCH(QString, found);
        const std::optional<ScannedWaybill> waybill = findScannedWaybill(*db, scanned);
        // No result is compared as an empty string, which is what the empty "found" rows expect.
        QCOMPARE(waybill ? waybill->billCode : QString(), found);
        // The id is checked only on a hit, since for an empty "found" the scalar query has no row
        // to compare with.
        if (waybill)
            QCOMPARE(waybill->id,
                     db->scalar("select SubmitBillID from Work_SubmitBill where BillCode = :c", {{"c", found}}).toInt());
    }
};

FREIGHT_TEST_MAIN(WaybillScanTest)
#include "test_waybill_scan.moc"
