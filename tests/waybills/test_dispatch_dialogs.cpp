/*
 * Tests the two dispatch dialogs against one program database opened for the whole run.
 * initTestCase seeds a customer and four waybills and sends every print job to one PDF in a
 * temporary directory. init installs scripted prompts before each test, so m_prompts can be
 * checked afterwards. The search tests pick the short or full address box, type into it, query,
 * and compare the grid's rows and footer totals. The checklist test adds waybills for one
 * shipment, prints every office, and reads each job's PDF back through pdftotext as its printed
 * signal fires.
 */
#include "checklist_window.h"
#include "data_grid.h"
#include "dataset.h"
#include "print_service.h"
#include "scripted_prompts.h"
#include "test_database.h"
#include "unshipped_search_window.h"
#include "user_input.h"

#include "test_main.h"

#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// The text of a PDF, with the whitespace of its layout squeezed.
QString pdfText(const QString &path)
{
    QProcess p;
    p.start("pdftotext", {path, "-"});
    // A failed run, or one that takes more than 30 seconds, gives an empty string, so the caller's
    // contains checks fail instead of hanging.
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput()).simplified();
}
} // namespace

// The two dialogs of dispatch: the unshipped waybills found by address, and the goods
// checklists printed per destination office.
class DispatchDialogsTest : public QObject
{
    Q_OBJECT
private:
    TestDatabase m_test;
    Database *db = nullptr;
    ScriptedPrompts *m_prompts = nullptr;
    // Every job writes to the same job.pdf, so each job's text must be read inside the printed
    // handler, before the next job replaces it.
    QTemporaryDir m_dir;

    // Amount and weight feed the footer totals; volume, charge and ReciveOK are fixed. Shipment
    // and office default to empty QVariants, and GoodsName is 货物 followed by the code.
    void addWaybill(const QString &code, const QString &shortAddress, const QString &address, int amount, double weight,
                    int deliveryOk = 1, const QVariant &shipment = {}, const QVariant &office = {})
    {
        db->execute("insert into Work_SubmitBill (BillCode, SimpleAddress, DrawAddress, Amount, Weight, Volume, GoodsName, "
                    "TotalCharge, DeliveryOK, ReciveOK, ConsignBillID, office) "
                    "values (:c, :s, :a, :n, :w, 1, :g, 100, :d, 1, :ship, :office)",
                    {{"c", code}, {"s", shortAddress}, {"a", address}, {"n", amount}, {"w", weight},
                     {"g", QStringLiteral("货物") + code}, {"d", deliveryOk}, {"ship", shipment}, {"office", office}});
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_test.openProgramDatabase(&error, QStringLiteral("pw")), qPrintable(error));
        db = &m_test.db();
        const int customer = int(db->insertReturningId(
            "insert into Info_Customer (CustomerNo, CustomerName, SimpleCustomer, ChargeType, NowBalance, Sex) "
            "values ('K1', :n, :n, 0, 0, 0)",
            {{"n", QStringLiteral("华丰纺织")}}, "CustomerID"));
        // The short and full addresses hold a literal % or _, so searches for those characters
        // show whether they are matched as plain text.
        addWaybill("W1", QStringLiteral("杭州%西"), QStringLiteral("杭州市西湖区1号"), 2, 10.5);
        addWaybill("W2", QStringLiteral("杭州_东"), QStringLiteral("杭州市上城区2号"), 3, 4);
        addWaybill("W3", QStringLiteral("宁波"), QStringLiteral("宁波市100%仓库"), 5, 1.25);
        // W4 has DeliveryOK 0 and shipment 99, and no search row ever expects it, even though its
        // short address 杭州 would match.
        addWaybill("W4", QStringLiteral("杭州"), QStringLiteral("杭州市已发货"), 7, 7, 0, 99);
        // Only W1 gets a consignor, whose name theChosenWaybillAndItsConsignor expects in the
        // CustomerID column.
        db->execute("update Work_SubmitBill set CustomerID = :c where BillCode = 'W1'", {{"c", customer}});
        PrintService::instance().setPdfOutput(m_dir.filePath("job.pdf"));
    }

    void init() { m_prompts = ScriptedPrompts::install(); }

    void searchByAddress_data()
    {
        QTest::addColumn<bool>("fullAddress");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("weight");
        QTest::newRow("percent sign as itself") << false << "%" << QStringList{"W1"} << "2" << "10.50";
        QTest::newRow("underscore as itself") << false << "_" << QStringList{"W2"} << "3" << "4.00";
        // W1 and W2 match, giving an amount of 2+3=5 and a weight of 10.5+4=14.50, shown with two
        // decimals.
        QTest::newRow("part of the short address") << false << QStringLiteral("杭州") << QStringList{"W1", "W2"} << "5"
                                                   << "14.50";
        // Blank input returns all three unshipped waybills: 2+3+5=10 in amount and
        // 10.5+4+1.25=15.75 in weight.
        QTest::newRow("blanks only: all") << false << "   " << QStringList{"W1", "W2", "W3"} << "10" << "15.75";
        QTest::newRow("full address with a percent sign") << true << "100%" << QStringList{"W3"} << "5" << "1.25";
        QTest::newRow("full address, empty box: all") << true << "" << QStringList{"W1", "W2", "W3"} << "10" << "15.75";
        // An empty result still shows zero totals, 0 and 0.00.
        QTest::newRow("hostile text matches nothing") << true << "'; drop table Work_SubmitBill; --" << QStringList{}
                                                      << "0" << "0.00";
    }

    void searchByAddress()
    {
        QFETCH(bool, fullAddress);
        QFETCH(QString, typed);
        QFETCH(QStringList, codes);
        QFETCH(QString, amount);
        QFETCH(QString, weight);
        TFmCxwfh search;
        search.show();
        QCOMPARE(search.windowTitle(), QStringLiteral("按收货地址查询未发货"));
        QTest::mouseClick(fullAddress ? search.byAddress() : search.bySimpleAddress(), Qt::LeftButton, {}, QPoint(5, 5));
        UserInput::typeText(fullAddress ? search.addressBox() : search.simpleAddressBox(), typed);
        QTest::mouseClick(search.findChild<QPushButton *>("BtnQuery"), Qt::LeftButton);
        DataGrid *grid = search.grid();
        QStringList shown;
        // Rows are sorted before comparing, so the grid's own order does not matter.
        for (int row = 0; row < grid->rowCount(); ++row)
            shown << grid->cellText(row, grid->columnIndex("BillCode"));
        shown.sort();
        QCOMPARE(shown, codes);
        QCOMPARE(grid->footerText(grid->columnIndex("BillCode")), QStringLiteral("合计："));
        QCOMPARE(grid->footerText(grid->columnIndex("Amount")), amount);
        QCOMPARE(grid->footerText(grid->columnIndex("Weight")), weight);
        // The table must still hold exactly the four seeded rows. This holds because Qt runs test
        // slots in declaration order, and checklistsPerOffice, which adds more rows, comes later.
        QCOMPARE(db->scalar("select count(*) from Work_SubmitBill").toInt(), 4);
    }

    void theChosenWaybillAndItsConsignor()
    {
        TFmCxwfh search;
        search.show();
        // locate moves the current record to W1, and position() gives the grid row used just
        // below.
        QVERIFY(search.waybills()->locate("BillCode", QStringLiteral("W1")));
        DataGrid *grid = search.grid();
        QCOMPARE(grid->cellText(int(search.waybills()->position()), grid->columnIndex("CustomerID")),
                 QStringLiteral("华丰纺织"));
        QTest::mouseClick(search.findChild<QPushButton *>("BtnOk"), Qt::LeftButton);
        // BtnOk accepts the dialog, and chosenBillCode reports the waybill at the current record.
        QCOMPARE(search.result(), int(QDialog::Accepted));
        QCOMPARE(search.chosenBillCode(), QStringLiteral("W1"));
    }

    // One print job per office chosen, each with only that office's waybills and the
    // shipment's number above the grid; a shipment without offices prints nothing.
    void checklistsPerOffice()
    {
        const int shipment = int(db->insertReturningId(
            "insert into Work_ConsignBill (BillCode, AffirmOK) values ('FH0042', 0)", {}, "ConsignBillID"));
        // L1 and L3 share 上海办 and L2 has 北京办, so the list should show two offices. L4 has no
        // office and L5 belongs to another shipment, so neither one adds an entry.
        addWaybill("L1", "", "", 1, 1, 0, shipment, QStringLiteral("上海办"));
        addWaybill("L2", "", "", 1, 1, 0, shipment, QStringLiteral("北京办"));
        addWaybill("L3", "", "", 1, 1, 0, shipment, QStringLiteral("上海办"));
        addWaybill("L4", "", "", 1, 1, 0, shipment);
        addWaybill("L5", "", "", 1, 1, 0, shipment + 1, QStringLiteral("广州办"));
        TFm_print_list checklist(shipment);
        checklist.show();
        QCOMPARE(checklist.windowTitle(), QStringLiteral("打印对货清单"));
        QStringList offices;
        for (int i = 0; i < checklist.offices()->count(); ++i)
            offices << checklist.offices()->item(i)->text();
        offices.sort();
        QCOMPARE(offices, (QStringList{QStringLiteral("上海办"), QStringLiteral("北京办")}));

        QStringList titles, texts;
        // The lambda captures locals by reference, so it is disconnected straight after the click,
        // before those locals go out of scope.
        connect(&PrintService::instance(), &PrintService::printed, this, [&](const QString &title) {
            titles << title;
            texts << pdfText(m_dir.filePath("job.pdf"));
        });
        checklist.offices()->selectAll();
        // Results are checked right after the click, so printing must emit printed before the
        // click returns.
        QTest::mouseClick(checklist.findChild<QPushButton *>("BtnPrint"), Qt::LeftButton);
        disconnect(&PrintService::instance(), &PrintService::printed, this, nullptr);
        QCOMPARE(titles.size(), 2);
        for (int i = 0; i < 2; ++i) {
            // Titles are matched against the list in its displayed order, not the sorted copy.
            const QString office = checklist.offices()->item(i)->text();
            QCOMPARE(titles[i], office + QStringLiteral("货物清点单"));
            QVERIFY2(texts[i].contains(QStringLiteral("发货单号: FH0042")), qPrintable(texts[i]));
            const QStringList expected = office == QStringLiteral("上海办") ? QStringList{"L1", "L3"} : QStringList{"L2"};
            // Each code must appear only in its own office's text, so L4 and L5 must appear in
            // neither.
            for (const QString code : {"L1", "L2", "L3", "L4", "L5"})
                QCOMPARE(texts[i].contains(code), expected.contains(code));
        }
        // No prompt may appear while printing a shipment that has offices.
        QVERIFY(m_prompts->shown.isEmpty());

        // shipment + 5 has no waybills, so the office list is empty and pressing print must emit
        // no job.
        TFm_print_list empty(shipment + 5);
        empty.show();
        QCOMPARE(empty.offices()->count(), 0);
        QSignalSpy jobs(&PrintService::instance(), &PrintService::printed);
        QTest::mouseClick(empty.findChild<QPushButton *>("BtnPrint"), Qt::LeftButton);
        QCOMPARE(jobs.count(), 0);
    }
};

FREIGHT_TEST_MAIN(DispatchDialogsTest)
#include "test_dispatch_dialogs.moc"
