/*
 * Checks the shipped report templates. The first test loads each of the two waybill templates from
 * TEMPLATE_DIR and counts, cell by cell, where each placeholder that bill printing fills appears,
 * either as a cell's whole text or inside it; the count must match the expected number of places.
 * The second test fills the manifest template with eleven rows while scripted prompts are
 * installed. It expects two pages, no prompts shown, and no block faults.
 */
#include "bill_filling.h"
#include "report_description.h"
#include "report_editor.h"
#include "scripted_prompts.h"

#include "test_main.h"

#include <QtTest>

// The placeholders bill printing fills in the waybill template; whole-cell ones must be a cell's entire text.
class TestShippedTemplates : public QObject
{
    Q_OBJECT

private slots:
    void waybillHasEveryPlaceholder_data();
    void waybillHasEveryPlaceholder();
    void manifestFillsTenRowsAPage();
};

void TestShippedTemplates::waybillHasEveryPlaceholder_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("placeholder");
    QTest::addColumn<bool>("wholeCell");
    QTest::addColumn<int>("places");
    const QStringList within = {"[公司名]", "[单据号]", "[托运日期]", "[重量]", "[体积]", "[运费]", "[送货费]",
                                "[投保价值]", "[保险费]", "[合计费用]", "[委托结贷款]"};
    const QStringList whole = {"[托运人]", "[收货人及电话]", "[收货人地址]", "[提货方式]", "[货物名称]",
                               "[数量]", "[结算方式]", "[运货须知]", "[编制]"};
    // Every placeholder gets one data row per template, so both templates must carry the same set;
    // the row name joins file and placeholder to keep names unique.
    for (const QString file : {"submitbill.ept", "submitbill_t.ept"}) {
        for (const QString &p : within)
            // The code also shows as a barcode.
            QTest::addRow("%s %s", qPrintable(file), qPrintable(p)) << file << p << false << (p == "[单据号]" ? 2 : 1);
        for (const QString &p : whole)
            QTest::addRow("%s %s", qPrintable(file), qPrintable(p)) << file << p << true << 1;
    }
}

void TestShippedTemplates::waybillHasEveryPlaceholder()
{
    QFETCH(QString, file);
    QFETCH(QString, placeholder);
    QFETCH(bool, wholeCell);
    QFETCH(int, places);
    TReportControl r;
    QString error;
    QVERIFY2(r.LoadFromFile(QStringLiteral(TEMPLATE_DIR "/") + file, &error), qPrintable(error));
    QCOMPARE(blockFaults(r), QString());
    int found = 0;
    for (int l = 0; l < r.LineCount(); ++l) {
        for (int c = 0; c < r.GetLine(l)->CellCount(); ++c) {
            const QString &text = r.GetLine(l)->GetCell(c)->Text();
            // The bool adds 1 only when the whole cell text equals the placeholder, so a cell
            // holding it beside other text adds 0. For an embedded placeholder every occurrence
            // counts: a cell reading "[运费] [运费]" adds 2.
            found += wholeCell ? text == placeholder : text.count(placeholder);
        }
    }
    QCOMPARE(found, places);
}

void TestShippedTemplates::manifestFillsTenRowsAPage()
{
    ScriptedPrompts *prompts = ScriptedPrompts::install();
    ManifestValues values;
    values.columns = QStringList{"[物品]", "[量]", "[托运人]", "[收货人]", "[收货人电话]", "[简要地址]", "[方式]", "[备注]"};
    // Eleven rows, each cell holding its row number, is one more than a page's ten, so the filled
    // report must run onto a second page.
    for (int r = 1; r <= 11; ++r)
        values.rows << QStringList(values.columns.size(), QString::number(r));
    TFormEReportEditor w;
    QVERIFY(FillManifestTemplate(w, QStringLiteral(TEMPLATE_DIR "/consignbill.ept"), values));
    // An empty list of recorded prompt texts means filling asked the user nothing.
    QCOMPARE(prompts->texts(), QStringList());
    QCOMPARE(w.PageCount(), 2);
    QCOMPARE(blockFaults(*w.ReportControl1), QString());
}

FREIGHT_TEST_MAIN(TestShippedTemplates)
#include "tst_shipped_templates.moc"
