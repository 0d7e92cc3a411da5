/*
 * Tests GridPrinter by printing a DataGrid to a PDF named through PrintService::setPdfOutput, then
 * reading the file back with the pdftotext and pdftoppm command-line tools. init builds 150 rows
 * with codes TY0000 to TY0149, a freight of 10.5 on every row and a weight equal to the row index.
 * It shows them in a grid with two-level titles and sum footers. Each test changes the grid, the
 * table or the printer's options, prints, and checks page counts, text and its position, colours
 * or the prompts shown.
 */
#include "data_grid.h"
#include "dataset.h"
#include "grid_printer.h"
#include "print_service.h"
#include "scripted_prompts.h"

#include <QPrinter>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QSignalSpy>
#include <QTemporaryDir>
#include "test_main.h"

#include <QtTest>
#include <memory>

namespace {

// 150 rows, which must fill at least two pages at the 9 point font set in init.
constexpr int RowCount = 150;

// Codes are zero-padded to four digits: 7 gives TY0007, and the last row is TY0149.
QString code(int i) { return QStringLiteral("TY%1").arg(i, 4, 10, QLatin1Char('0')); }

// Qt writes a CJK glyph's text as the lowest code point that the font maps to it, which
// for some ideographs is a radical (U+2F47 for 日, U+2EDA for 页); read them back as the
// ideographs.
QString unifiedIdeographs(QString text)
{
    // Characters in the Kangxi radicals block, U+2F00 to U+2FDF, become their ideographs through
    // NFKC normalisation. U+2EDA lies outside that block and is replaced by U+9875 directly.
    for (QChar &c : text) {
        if (c.unicode() >= 0x2F00 && c.unicode() <= 0x2FDF)
            c = QString(c).normalized(QString::NormalizationForm_KC).at(0);
        else if (c.unicode() == 0x2EDA)
            c = QChar(0x9875);
    }
    return text;
}

// Pages of the PDF as text, laid out as printed.
QStringList pdfPages(const QString &path)
{
    QProcess p;
    // -layout keeps each line's horizontal spacing, which the tests' regular expressions and
    // column positions depend on; - sends the text to standard output.
    p.start("pdftotext", {"-layout", path, "-"});
    // A missing tool, a failure or a 30 second timeout gives an empty list, so the callers' checks
    // fail.
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    // Pages are split at form feeds, and blank pieces left after the last page are dropped below.
    QStringList pages = unifiedIdeographs(QString::fromUtf8(p.readAllStandardOutput())).split(u'\f');
    while (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

// The first page of the PDF as an image, as a viewer shows it.
QImage firstPage(const QString &pdf)
{
    const QString base = pdf + QStringLiteral("-page");
    QProcess p;
    // Renders only page 1 at 100 dpi; -singlefile writes base plus .png, with no page number
    // added.
    p.start("pdftoppm", {"-r", "100", "-f", "1", "-singlefile", "-png", pdf, base});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    return QImage(base + QStringLiteral(".png"));
}

// Pixels of the colour, give or take what the PDF's colour numbers round off.
int pixelsOf(const QImage &image, const QColor &colour)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Each channel may be off by 2, so a colour written as 192, 220, 192 still counts if
            // read back as 193, 219, 192.
            count += qAbs(c.red() - colour.red()) <= 2 && qAbs(c.green() - colour.green()) <= 2 &&
                     qAbs(c.blue() - colour.blue()) <= 2;
        }
    return count;
}

} // namespace

class GridPrinterTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_pdf;
    std::unique_ptr<MemTable> m_table;
    std::unique_ptr<DataGrid> m_grid;
    std::unique_ptr<GridPrinter> m_printer;
    ScriptedPrompts *m_prompts = nullptr;

    QStringList printed()
    {
        // Returns no pages when printing fails, so the callers' page checks fail too.
        if (!m_printer->print())
            return {};
        return pdfPages(m_pdf);
    }

private slots:
    void init()
    {
        m_prompts = ScriptedPrompts::install();
        m_pdf = m_dir.filePath("grid.pdf");
        // Removing the old file keeps output from an earlier test from satisfying this one.
        QFile::remove(m_pdf);
        PrintService::instance().setPdfOutput(m_pdf);
        m_table = std::make_unique<MemTable>();
        m_table->addField("Code", FieldType::String, 10);
        m_table->addField("Consignee", FieldType::String, 20);
        m_table->addField("Freight", FieldType::Float);
        m_table->addField("Weight", FieldType::Float);
        m_table->open();
        for (int i = 0; i < RowCount; ++i) {
            m_table->append();
            m_table->setValue("Code", code(i));
            m_table->setValue("Consignee", QStringLiteral("收货人%1").arg(i));
            m_table->setValue("Freight", 10.5);
            m_table->setValue("Weight", i);
            m_table->post();
        }
        m_grid = std::make_unique<DataGrid>();
        // Titles sharing the part before | share an upper header, so 费用 stands once over Freight
        // and Weight. The footers sum Freight (150 × 10.5 = 1575.00) and Weight (0 + … + 149 =
        // 11175).
        m_grid->setColumns({GridColumn("Code", "托运单号").withFooter(GridFooter::label("合计：")),
                            GridColumn("Consignee", "收货人"),
                            GridColumn("Freight", "费用|运费").withFormat("0.00").withFooter(GridFooter::sum("0.00")),
                            GridColumn("Weight", "费用|重量").withFooter(GridFooter::sum())});
        m_grid->setUseMultiTitle(true);
        m_grid->setDataSet(m_table.get());
        m_printer = std::make_unique<GridPrinter>(m_grid.get());
        m_printer->setPrintFont(QFont("宋体", 9));
        m_printer->setHeaderCenterText("运单查询");
    }

    void cleanup()
    {
        m_printer.reset();
        m_grid.reset();
        m_table.reset();
    }

    void printsEveryRowOnceUnderRepeatedTitles()
    {
        // Text above the grid belongs to the first page only.
        m_printer->setTextAboveGrid("起始日期：2024-01-01       终止日期：2024-01-31");
        const QStringList pages = printed();
        QVERIFY(pages.size() >= 2);
        for (const QString &page : pages) {
            QCOMPARE(page.count("运单查询"), 1);
            QCOMPARE(page.count("托运单号"), 1);
            QCOMPARE(page.count("费用"), 1); // one box over both columns
            QVERIFY(page.contains("运费") && page.contains("重量"));
        }
        QVERIFY(pages.first().contains("起始日期：2024-01-01"));
        QVERIFY(!pages[1].contains("起始日期"));
        const QString all = pages.join(u'\n');
        for (int i = 0; i < RowCount; ++i)
            QVERIFY2(all.count(code(i)) == 1, qPrintable(code(i)));
        QVERIFY(pages.first().contains(code(0)));
        QVERIFY(pages.last().contains(code(RowCount - 1)));
        // The totals appear only after the last row and match the sums worked out in init.
        QVERIFY(pages.last().contains(QRegularExpression("合计：\\s+1575\\.00\\s+11175")));
        QVERIFY(!pages.first().contains("合计"));
        // The last page's number equals the page count, for example 第 3 页 共 3 页 when there are
        // three pages.
        QVERIFY(pages.last().contains(QRegularExpression(QStringLiteral("第\\s*%1\\s*页\\s*共\\s*%1\\s*页").arg(pages.size()))));
    }

    void printsWhatTheGridShows()
    {
        // Hides Consignee and keeps the rows with Weight 0, 1 and 2. The totals become 3 × 10.5 =
        // 31.50 and 0 + 1 + 2 = 3.
        m_grid->setColumnVisible(1, false);
        m_table->setFilter("Weight < 3");
        m_table->setFiltered(true);
        m_printer->setHeaderCenterText(QString());
        m_printer->setHeaderLeftText("财产登记清单");
        const QStringList pages = printed();
        QCOMPARE(pages.size(), 1);
        QVERIFY(!pages[0].contains("收货人"));
        QVERIFY(pages[0].contains(QRegularExpression("TY0002\\s+10\\.50\\s+2")));
        QVERIFY(!pages[0].contains(code(3)));
        QVERIFY(pages[0].contains(QRegularExpression("合计：\\s+31\\.50\\s+3")));
        QVERIFY(pages[0].contains(QRegularExpression("^\\s*财产登记清单", QRegularExpression::MultilineOption)));
    }

    void emptyGridPrintsTitlesAndFooter()
    {
        // With no rows, the titles still print and both sums are zero.
        m_table->emptyTable();
        const QStringList pages = printed();
        QCOMPARE(pages.size(), 1);
        QVERIFY(pages[0].contains("托运单号"));
        QVERIFY(pages[0].contains(QRegularExpression("合计：\\s+0\\.00\\s+0")));
    }

    void previewWritesThePdfAndRunsTheHandlerAfter()
    {
        // The printed signal carries the job title, here the header centre text.
        QSignalSpy jobs(&PrintService::instance(), &PrintService::printed);
        m_printer->setTextAboveGrid("年份：2024");
        // afterPrint clears the text, so the PDF written by preview still holds it and the next
        // print does not.
        m_printer->afterPrint = [](GridPrinter &p) { p.setTextAboveGrid(QString()); };
        QVERIFY(m_printer->preview());
        QCOMPARE(jobs.count(), 1);
        QCOMPARE(jobs[0].at(0).toString(), QStringLiteral("运单查询"));
        QVERIFY(pdfPages(m_pdf).first().contains("年份：2024"));
        QVERIFY(m_printer->textAboveGrid().isEmpty());
        QVERIFY(!printed().first().contains("年份"));
    }

    void printsTheColoursTheGridShows_data()
    {
        QTest::addColumn<bool>("columnColoured");
        QTest::addColumn<bool>("rowsColoured");
        QTest::newRow("no colours") << false << false;
        QTest::newRow("money-green column") << true << false;
        QTest::newRow("rows coloured by the window") << false << true;
        QTest::newRow("both") << true << true;
    }

    void printsTheColoursTheGridShows()
    {
        QFETCH(bool, columnColoured);
        QFETCH(bool, rowsColoured);
        const QColor moneyGreen(192, 220, 192);
        const QColor overdue(255, 200, 120);
        const QColor warningText(Qt::red);
        if (columnColoured)
            m_grid->setColumn(2, GridColumn(m_grid->column(2)).withColor(moneyGreen));
        if (rowsColoured)
            m_grid->setCellColorHook([&](const GridCell &cell, CellColors &colors) {
                if (cell.value("Weight").toInt() % 4 == 1) {
                    colors.background = overdue;
                    colors.text = warningText;
                }
            });
        // A larger font makes cells big enough to pass the pixel thresholds below.
        m_printer->setPrintFont(QFont("宋体", 14));
        QVERIFY(m_printer->print());
        const QImage page = firstPage(m_pdf);
        QVERIFY(!page.isNull());
        QCOMPARE(pixelsOf(page, moneyGreen) > 1000, columnColoured);
        QCOMPARE(pixelsOf(page, overdue) > 1000, rowsColoured);
        QCOMPARE(pixelsOf(page, warningText) > 50, rowsColoured);
        // Cells without a colour stay white: black is only text and lines.
        QVERIFY(pixelsOf(page, Qt::black) < page.width() * page.height() / 16);
    }

    void wideGridIsNarrowedToThePage()
    {
        QList<GridColumn> columns;
        // Eight columns 400 wide together exceed the page, yet every title must still appear on
        // page 1.
        for (int i = 0; i < 8; ++i)
            columns << GridColumn("Code", QStringLiteral("列%1").arg(i), 400);
        m_grid->setColumns(columns);
        const QString page = printed().value(0);
        for (int i = 0; i < 8; ++i)
            QVERIFY2(page.contains(QStringLiteral("列%1").arg(i)), qPrintable(page.left(400)));
    }

    void stretchedRowsShowTheirWholeText_data()
    {
        QTest::addColumn<bool>("stretch");
        QTest::newRow("stretched") << true;
        QTest::newRow("one line") << false;
    }

    void stretchedRowsShowTheirWholeText()
    {
        QFETCH(bool, stretch);
        m_table->first();
        m_table->edit();
        // The long text ends with END. In a column 60 wide, END can only be printed if rows may
        // grow to several lines.
        m_table->setValue("Consignee", "这是一段很长的收货人地址，需要折成好几行才能完整地打印出来 END");
        m_table->post();
        m_grid->setColumn(1, GridColumn("Consignee", "收货人", 60));
        m_printer->setOptions(stretch ? GridPrinter::StretchRows : GridPrinter::Options());
        const QStringList pages = printed();
        QVERIFY(!pages.isEmpty());
        QCOMPARE(pages.join(u'\n').contains("END"), stretch);
    }

    void fittedGridFillsThePageWidth_data()
    {
        QTest::addColumn<bool>("fit");
        QTest::newRow("grid widths") << false;
        QTest::newRow("fit to page width") << true;
    }

    // Where the last title stands on the printed line, compared with the centred page
    // number, tells how wide the columns came out.
    void fittedGridFillsThePageWidth()
    {
        QFETCH(bool, fit);
        // Two columns 80 wide leave the right half of the page empty unless fitting widens them.
        m_grid->setColumns({GridColumn("Code", "托运单号", 80), GridColumn("Weight", "重量", 80)});
        m_printer->setOptions(fit ? GridPrinter::FitToPageWidth : GridPrinter::Options());
        const QStringList lines = printed().value(0).split(u'\n');
        const qsizetype weightAt = lines.filter("托运单号").value(0).indexOf("重量");
        const qsizetype pageNumberAt = lines.filter("共").value(0).indexOf("第");
        QVERIFY(weightAt > 0 && pageNumberAt > 0);
        QCOMPARE(weightAt > pageNumberAt, fit);
    }

    void optimalWidthsShowWholeTexts_data()
    {
        QTest::addColumn<bool>("optimal");
        QTest::newRow("grid widths") << false;
        QTest::newRow("optimal widths") << true;
    }

    void optimalWidthsShowWholeTexts()
    {
        QFETCH(bool, optimal);
        // At width 12 the codes are cut, so TY0149 appears whole only when widths follow the
        // content.
        m_grid->setColumns({GridColumn("Code", "单号", 12), GridColumn("Weight", "重量", 12)});
        m_printer->setOptions(optimal ? GridPrinter::OptimalColumnWidths : GridPrinter::Options());
        const QString all = printed().join(u'\n');
        QCOMPARE(all.contains(code(RowCount - 1)), optimal);
    }

    void marginsMoveTheGrid()
    {
        // Wider top and bottom margins leave fewer rows per page, so the same data needs more
        // pages.
        m_printer->setMargins(QMarginsF(0.5, 0.5, 0.5, 0.5));
        const int narrow = printed().size();
        m_printer->setMargins(QMarginsF(2.0, 6.0, 2.0, 6.0));
        QVERIFY(printed().size() > narrow);
    }

    void unwritableOutputFailsAndSaysWhy()
    {
        // The folder does not exist, so writing fails and one warning gives the reason with the
        // native path.
        const QString file = m_dir.filePath("missing/folder/out.pdf");
        PrintService::instance().setPdfOutput(file);
        QVERIFY(!m_printer->print());
        QCOMPARE(m_prompts->shown.size(), 1);
        QCOMPARE(m_prompts->shown[0].kind, QStringLiteral("warning"));
        QVERIFY(m_prompts->lastText().startsWith(QStringLiteral("打印失败：无法写入文件")));
        QVERIFY(m_prompts->lastText().contains(QDir::toNativeSeparators(file)));
    }

    // Without a printer, printing offers a PDF file (proposed in the documents folder under
    // the job's title; ".pdf" added when typed without it) or the preview.
    void withoutPrinterOffersPdfOrPreview_data()
    {
        QTest::addColumn<std::optional<int>>("choice");
        QTest::addColumn<QString>("typedName");
        QTest::addColumn<QString>("written");
        QTest::addColumn<QStringList>("dialogs");

        const QStringList pdfDialogs{"choose", "save"};
        QTest::newRow("pdf, extension added") << std::optional<int>(0) << "清单" << "清单.pdf" << pdfDialogs;
        QTest::newRow("pdf, extension typed") << std::optional<int>(0) << "清单.pdf" << "清单.pdf" << pdfDialogs;
        QTest::newRow("pdf, file dialog cancelled") << std::optional<int>(0) << "" << "" << pdfDialogs;
        QTest::newRow("cancelled") << std::optional<int>() << "" << "" << QStringList{"choose"};
    }

    void withoutPrinterOffersPdfOrPreview()
    {
        QFETCH(std::optional<int>, choice);
        QFETCH(QString, typedName);
        QFETCH(QString, written);
        QFETCH(QStringList, dialogs);
        PrintService &service = PrintService::instance();
        // Clearing the forced PDF output and reporting no printer sends print() down the path that
        // asks the user.
        service.setPdfOutput({});
        // The guard puts back the earlier printerInstalled check even if a comparison fails.
        const auto restore = qScopeGuard([&service, installed = service.printerInstalled] {
            service.printerInstalled = installed;
        });
        service.printerInstalled = [] { return false; };
        QTemporaryDir out;
        // In these rows choice 0 leads to the save dialog. An empty optional cancels the choice,
        // so no save dialog follows.
        m_prompts->choices.enqueue(choice);
        // An empty typed name enqueues a null file name, which cancels the save dialog. Any other
        // name is placed in the temporary folder.
        if (dialogs.contains("save"))
            m_prompts->fileNames.enqueue(typedName.isEmpty() ? QString() : out.filePath(typedName));

        QCOMPARE(m_printer->print(), !written.isEmpty());

        QStringList shown;
        for (const ScriptedPrompts::Shown &s : m_prompts->shown)
            shown << s.kind;
        QCOMPARE(shown, dialogs);
        if (dialogs.contains("save")) {
            // The save dialog is expected to propose the job title plus .pdf in the documents
            // folder.
            const QString proposed = QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
                                         .filePath(QStringLiteral("运单查询.pdf"));
            QCOMPARE(m_prompts->shown[1].text, proposed);
        }
        // The folder holds exactly the expected file or none, and a written file must contain the
        // last row's code.
        QCOMPARE(QDir(out.path()).entryList(QDir::Files), written.isEmpty() ? QStringList() : QStringList{written});
        if (!written.isEmpty())
            QVERIFY(pdfPages(out.filePath(written)).join(u'\n').contains(code(RowCount - 1)));
    }
};

FREIGHT_TEST_MAIN(GridPrinterTest)
#include "test_grid_printer.moc"
