/*
 * Fills templates that the tests build and save in a temporary folder, then checks the texts that
 * land in the cells. FillBillTemplate fills single waybills, and FillManifestTemplate fills
 * manifests that run over several pages. init gives every test fresh scripted prompts, so the
 * recorded prompts are only its own, and tests compare them with the expected messages or with
 * none. Manifest tests compare the report-pages-* folders in the temporary path before and after,
 * to show paging writes nothing to disk. A refused fill must leave the template unfilled, and an
 * unreadable file must leave an empty report.
 */
#include "bill_filling.h"
#include "gbk_codec.h"
#include "report_editor.h"
#include "report_fixtures.h"
#include "report_pages.h"
#include "scripted_prompts.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include "test_main.h"

#include <QtTest>

namespace {

// The manifest's column placeholders, in the order the data line from manifestLines holds them.
const QStringList Columns = {"[物品]", "[量]", "[托运人]"};

// Lines of cells given by their texts, every cell 100 wide.
void buildLines(TReportControl &report, const QList<QStringList> &lines)
{
    for (const QStringList &texts : lines) {
        TReportLine *line = addLine(report, QList<int>(texts.size(), 100));
        for (int c = 0; c < texts.size(); ++c)
            line->GetCell(c)->SetText(texts[c]);
    }
    // addLine lays out each line while its cells are still blank, so the texts set afterwards need
    // this final layout.
    report.Relayout();
}

// A manifest with a heading, a data line of `perPage` rows, its spare lines and a footer.
QList<QStringList> manifestLines(int perPage)
{
    QList<QStringList> lines{{"第[当前页]页/共[总页]页", "[车号]", "合计[合数]件"},
                             {QString::number(perPage), "[物品]", "[量]", "[托运人]"}};
    for (int r = 1; r < perPage; ++r)
        lines << QStringList{QStringLiteral("空%1").arg(r), "-", "-", "-"};
    lines << QStringList{"[车号]"};
    return lines;
}

// Row r is 物品r, r and 托运人r, so the second column's quantities are 1, 2, 3 and so on.
QList<QStringList> rowsOf(int count)
{
    QList<QStringList> rows;
    for (int r = 1; r <= count; ++r)
        rows << QStringList{QStringLiteral("物品%1").arg(r), QString::number(r), QStringLiteral("托运人%1").arg(r)};
    return rows;
}

QStringList textsOfLine(const TReportControl &report, int line)
{
    QStringList texts;
    for (int c = 0; c < report.GetLine(line)->CellCount(); ++c)
        texts << cellAt(report, line, c)->Text();
    return texts;
}

QStringList jobFolders()
{
    // Folders paging might leave in the temporary path; tests compare this list before and after.
    return QDir(QDir::tempPath()).entryList({QStringLiteral("report-pages-*")}, QDir::Dirs);
}

} // namespace

// Filling templates from plain texts: waybills four places per field, manifests over pages.
class TestBillFilling : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // init runs before each test function and each data row, so each one gets a fresh
        // recorder.
        m_prompts = ScriptedPrompts::install();
        // m_dir is one folder for the whole test object; saveTemplate overwrites t.ept in it each
        // time.
        QVERIFY(m_dir.isValid());
    }

    void waybillFillsWholeAndWithinPlaceholders_data()
    {
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("expected");
        // As these rows expect, [单据号], marked true in waybillValues, is filled inside a longer
        // text, while [托运人], marked false, is filled only in a cell that holds the placeholder
        // alone.
        QTest::newRow("within, text around") << "单号：[单据号]号" << "单号：TY0001号";
        QTest::newRow("whole cell") << "[托运人]" << "O'Brien \"老王\"";
        QTest::newRow("whole placeholder inside a longer text stays") << "托运人：[托运人]" << "托运人：[托运人]";
        QTest::newRow("long Chinese address")
            << "[收货人地址]" << QString("浙江省宁波市海曙区中山西路一百二十八号三单元五楼五零二室（请先电话联系收货人）");
        // The editor shows the text as given; what a saved file can keep of it is checked in the
        // next test.
        QTest::newRow("text GBK cannot hold") << "[货物名称]" << "한국 김치 😀";
    }

    void waybillFillsWholeAndWithinPlaceholders()
    {
        QFETCH(QString, cell);
        QFETCH(QString, expected);
        const QString path = saveTemplate({{cell}});
        TFormEReportEditor w;
        QVERIFY(FillBillTemplate(w, path, waybillValues()));
        QCOMPARE(cellAt(*w.ReportControl1, 0, 0)->Text(), expected);
        QVERIFY2(!w.IsModified(), "a bill just filled is closed without asking to save it");
        QVERIFY(m_prompts->shown.isEmpty());
    }

    void textGbkCannotHoldIsSavedAsTheEngineWritesIt()
    {
        TFormEReportEditor w;
        QVERIFY(FillBillTemplate(w, saveTemplate({{"[货物名称]"}}), waybillValues()));
        TReportControl saved;
        QVERIFY(saved.LoadFromData(w.ReportControl1->SaveToData()));
        // After save and load, the text is what a GBK round trip of the value yields, not the
        // value itself.
        QCOMPARE(cellAt(saved, 0, 0)->Text(), gbk::decode(gbk::encode(QStringLiteral("한국 김치 😀"))));
    }

    void fivePlacesOfAFieldGetFourValues()
    {
        TFormEReportEditor w;
        QVERIFY(FillBillTemplate(w, saveTemplate({{"[单据号]", "[单据号]", "[单据号]"}, {"号[单据号]", "[单据号]"}}),
                                 waybillValues()));
        QCOMPARE(textsOfLine(*w.ReportControl1, 0), (QStringList{"TY0001", "TY0001", "TY0001"}));
        QCOMPARE(textsOfLine(*w.ReportControl1, 1), (QStringList{"号TY0001", "[单据号]"}));
    }

    // Pages stay in memory, texts GBK cannot hold included, and nothing reaches the disk.
    void manifestRunsOverPages()
    {
        const QStringList before = jobFolders();
        // 25 rows at 10 per page give pages of rows 1–10, 11–20 and 21–25.
        ManifestValues values = manifest(25);
        values.rows[14][0] = QStringLiteral("한국 김치 😀");
        {
            // Scoped so the editor is destroyed before the last folder check.
            TFormEReportEditor w;
            QVERIFY(FillManifestTemplate(w, saveTemplate(manifestLines(10)), values));
            QCOMPARE(w.PageCount(), 3);
            const QList<QList<int>> numbers{{1, 10}, {11, 20}, {21, 25}};
            QCOMPARE(jobFolders(), before);
            for (int p = 1; p <= 3; ++p) {
                if (p > 1)
                    w.findChild<QAction *>(QStringLiteral("ToolButtonNext"))->trigger();
                QCOMPARE(w.CurrentPage(), p);
                const TReportControl &page = *w.ReportControl1;
                // The heading gets the page number and count, the car number, and the [合数] total
                // that manifest() computed.
                QCOMPARE(textsOfLine(page, 0), (QStringList{QStringLiteral("第%1页/共3页").arg(p), "浙B12345", "合计325件"}));
                const int first = numbers[p - 1][0], last = numbers[p - 1][1];
                for (int r = first; r <= last; ++r)
                    QCOMPARE(textsOfLine(page, 1 + r - first), QStringList{QString::number(r)} + values.rows[r - 1]);
                if (p == 3)
                    for (int spare = 5; spare < 10; ++spare)
                        QCOMPARE(textsOfLine(page, 1 + spare), (QStringList{QStringLiteral("空%1").arg(spare), "-", "-", "-"}));
                // The footer's [车号] stays unfilled, while the heading's is filled.
                QCOMPARE(textsOfLine(page, 11), QStringList{"[车号]"});
            }
        }
        QCOMPARE(jobFolders(), before);
    }

    void manifestOfExactlyOnePageStaysInTheWindow()
    {
        const QStringList before = jobFolders();
        TFormEReportEditor w;
        QVERIFY(FillManifestTemplate(w, saveTemplate(manifestLines(10)), manifest(10)));
        // Ten rows on a ten-row template need no paging, which shows as a page count of zero.
        QCOMPARE(w.PageCount(), 0);
        QCOMPARE(jobFolders(), before);
        QCOMPARE(textsOfLine(*w.ReportControl1, 10), (QStringList{"10", "物品10", "10", "托运人10"}));
        QVERIFY(!w.IsModified());
    }

    void refusals_data()
    {
        QTest::addColumn<QList<QStringList>>("lines");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("message");
        // 物品 in the second line has no brackets, so no line holds a column placeholder.
        QTest::newRow("no data line") << QList<QStringList>{{"[物品]"}, {"10", "物品"}} << 3
                                      << "报表模板“t.ept”无法填写：没有数据行（第二行起，含有“[物品]”等列占位符的一行）。";
        QTest::newRow("rows per page not a number") << QList<QStringList>{{"x"}, {"十", "[物品]"}} << 3
                                                    << "报表模板“t.ept”无法填写：数据行（第2行）的第一格“十”不是每页行数（至少为1的整数）。";
        QTest::newRow("rows per page zero") << QList<QStringList>{{"x"}, {"0", "[物品]"}} << 3
                                            << "报表模板“t.ept”无法填写：数据行（第2行）的第一格“0”不是每页行数（至少为1的整数）。";
        // Three rows per page need two lines after the data line; this template has one.
        QTest::newRow("too few lines") << QList<QStringList>{{"x"}, {"3", "[物品]"}, {"", ""}} << 3
                                       << "报表模板“t.ept”无法填写：每页3行，但数据行（第2行）之后只有1行。";
        QTest::newRow("wider line after") << QList<QStringList>{{"x"}, {"2", "[物品]"}, {"", "", ""}} << 3
                                          << "报表模板“t.ept”无法填写：第3行的格数多于数据行（第2行）。";
        QTest::newRow("cell without column") << QList<QStringList>{{"x"}, {"1", "[物品]", "备注"}} << 3
                                             << "报表模板“t.ept”无法填写：数据行（第2行）的第3格“备注”不是列占位符。";
        // A valid template with no rows is refused with a message of its own.
        QTest::newRow("no waybills") << manifestLines(2) << 0 << "该发货单没有托运单，无法打印！";
    }

    void refusals()
    {
        QFETCH(QList<QStringList>, lines);
        QFETCH(int, rows);
        QFETCH(QString, message);
        const QString path = saveTemplate(lines);
        // The template as the editor opens it, to compare with what a refused fill leaves behind.
        const QByteArray unfilled = [&path] {
            TFormEReportEditor opened;
            opened.OpenReport(path);
            return opened.ReportControl1->SaveToData();
        }();
        TFormEReportEditor w;
        QVERIFY(!FillManifestTemplate(w, path, manifest(rows)));
        QCOMPARE(m_prompts->texts(), QStringList{message});
        // A refusal leaves the template loaded but unfilled.
        QCOMPARE(w.ReportControl1->SaveToData(), unfilled);
    }

    void missingTemplateNamesFileAndFolder()
    {
        TFormEReportEditor w;
        // The report folder is never created, so both templates are missing.
        QVERIFY(!FillBillTemplate(w, m_dir.filePath("report/submitbill.ept"), waybillValues()));
        QVERIFY(!FillManifestTemplate(w, m_dir.filePath("report/consignbill.ept"), manifest(3)));
        const QString folder = QDir::toNativeSeparators(m_dir.filePath("report"));
        // Both messages come in call order and name the folder with native separators.
        QCOMPARE(m_prompts->texts(), (QStringList{QStringLiteral("找不到报表模板文件“submitbill.ept”（查找位置：%1）。").arg(folder),
                                                  QStringLiteral("找不到报表模板文件“consignbill.ept”（查找位置：%1）。").arg(folder)}));
    }

    // A template that is there but cannot be read says which file, where, and why.
    void unreadableTemplateNamesFileFolderAndReason_data()
    {
        QTest::addColumn<bool>("folder");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("why");
        QTest::newRow("a folder of that name") << true << QByteArray() << "这不是一个文件";
        QTest::newRow("not a template") << false << QByteArray("not a template") << "打开文件错误（signature at offset 0";
        QTest::newRow("empty file") << false << QByteArray() << "打开文件错误（";
    }

    void unreadableTemplateNamesFileFolderAndReason()
    {
        QFETCH(bool, folder);
        QFETCH(QByteArray, content);
        QFETCH(QString, why);
        const QString path = m_dir.filePath("unreadable/consignbill.ept");
        // For the folder row, mkpath makes the template path itself a directory.
        QVERIFY(QDir(m_dir.path()).mkpath(folder ? "unreadable/consignbill.ept" : "unreadable"));
        if (!folder) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        TFormEReportEditor w;
        // A fresh editor's report, which a failed fill must leave unchanged.
        const QByteArray empty = w.ReportControl1->SaveToData();
        QVERIFY(!FillManifestTemplate(w, path, manifest(3)));
        QCOMPARE(m_prompts->shown.size(), 1);
        QCOMPARE(m_prompts->shown.first().kind, QStringLiteral("error"));
        const QString expected = QStringLiteral("无法读取报表模板文件“consignbill.ept”（位置：%1）：")
                                     .arg(QDir::toNativeSeparators(m_dir.filePath("unreadable")));
        // The message must begin with the file, its folder and the expected start of the reason.
        QVERIFY2(m_prompts->lastText().startsWith(expected + why), qPrintable(m_prompts->lastText()));
        QCOMPARE(w.ReportControl1->SaveToData(), empty);
        // Removed so the next data row starts without the folder; m_dir itself lasts for the whole
        // test object.
        QDir(m_dir.filePath("unreadable")).removeRecursively();
    }

private:
    QString saveTemplate(const QList<QStringList> &lines)
    {
        TReportControl r;
        buildLines(r, lines);
        const QString path = m_dir.filePath("t.ept");
        // QVERIFY returns from the function it is in when it fails; inside this void lambda it can
        // be used even though saveTemplate returns a path.
        [&] { QVERIFY(r.SaveToFile(path)); }();
        return path;
    }

    static QList<BillValue> waybillValues()
    {
        return {{"[单据号]", "TY0001", true},
                {"[托运人]", "O'Brien \"老王\"", false},
                {"[收货人地址]", "浙江省宁波市海曙区中山西路一百二十八号三单元五楼五零二室（请先电话联系收货人）", false},
                {"[货物名称]", "한국 김치 😀", false}};
    }

    static ManifestValues manifest(int rows)
    {
        ManifestValues v;
        v.columns = Columns;
        v.rows = rowsOf(rows);
        // [合数] is 1 + 2 + … + rows, the sum of the quantities from rowsOf: 25 × 26 / 2 = 325 for
        // 25 rows.
        v.pageValues = {{"[车号]", "浙B12345", false}, {"[合数]", QString::number(rows * (rows + 1) / 2), true}};
        return v;
    }

    ScriptedPrompts *m_prompts = nullptr;
    QTemporaryDir m_dir;
};

FREIGHT_TEST_MAIN(TestBillFilling)
#include "tst_bill_filling.moc"
