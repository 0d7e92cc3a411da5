/*
 * Checks cells drawn as barcodes or QR codes through each stage: the choice in the property
 * dialog, saving and loading, filling, and printed output. The printed symbols are read back with
 * symbolsInImage or symbolsOnPages. oneSymbolCell builds a one-cell report, printed renders its
 * page into an image at a chosen resolution, and printedPages sends an editor's whole print job to
 * a PDF and reads every page. Tests that fill shipped templates install ScriptedPrompts first and
 * end by requiring that no prompt was recorded.
 */
#include "bill_filling.h"
#include "cell_property_dialog.h"
#include "ept_format.h"
#include "gbk_codec.h"
#include "print_service.h"
#include "report_editor.h"
#include "report_fixtures.h"
#include "scripted_prompts.h"
#include "symbol_reading.h"

#include "test_main.h"

#include <QComboBox>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

// Cells shown as barcodes: how the template carries the choice, and what a scanner reads
// off the printed bills.
class TestBarcodes : public QObject
{
    Q_OBJECT

    // A report of one wide, tall cell showing text as symbol.
    static void oneSymbolCell(TReportControl &r, const QString &text, CellSymbol symbol)
    {
        // 360 wide and 120 tall so a symbol has room; addLine lays the report out before the text
        // and symbol are set, which is why Relayout runs again below.
        addLine(r, {360}, 120);
        cellAt(r, 0, 0)->SetText(text);
        cellAt(r, 0, 0)->SetSymbol(symbol);
        r.Relayout();
    }

    static QImage printed(const TReportControl &r, int dpi)
    {
        // Page sizes are in logical units at LogicalDpi; at a dpi twice that, the image gets twice
        // the page's width and height in pixels.
        const qreal scale = dpi / qreal(TReportControl::LogicalDpi);
        QImage image(qRound(r.PageWidth() * scale), qRound(r.PageHeight() * scale), QImage::Format_RGB32);
        // White fill first, so a scan finds only what PaintPrintedPage drew.
        image.fill(Qt::white);
        QPainter painter(&image);
        r.PaintPrintedPage(painter, image.rect());
        return image;
    }

    static QList<QStringList> printedPages(TFormEReportEditor &w, QList<QSize> *sizes = nullptr)
    {
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("bill.pdf"));
        PrintService::instance().setPdfOutput(pdf);
        const bool printed = w.PrintAllPages();
        // Output is reset before the result is checked, so a failed print still stops later print
        // jobs from going to this file.
        PrintService::instance().setPdfOutput(QString());
        if (!printed)
            return {};
        // The PDF is read here, while dir still exists. An empty list, returned on failure, fails
        // any comparison with expected pages.
        return symbolsOnPages(pdf, 300, sizes);
    }

private slots:
    void propertyDialogShowsAndSetsTheChoice();
    void choiceSurvivesSaveAndLoad_data();
    void choiceSurvivesSaveAndLoad();
    void scannersReadWhatWasPrinted_data();
    void scannersReadWhatWasPrinted();
    void textNoSymbolCanCarryStaysText();
    void shippedBillsCarryTheirCodes_data();
    void shippedBillsCarryTheirCodes();
    void shippedManifestCarriesItsCodes();
    void labelsAreOnePagePerPieceOnLabelPaper();
};

void TestBarcodes::propertyDialogShowsAndSetsTheChoice()
{
    TReportControl r;
    addLine(r, {100, 100});
    cellAt(r, 0, 0)->SetSymbol(CellSymbol::Code128);
    r.SelectCell(cellAt(r, 0, 0));
    TFormEReportCellProperty dialog;
    dialog.ShowSymbolOf(r);
    QCOMPARE(dialog.ShowAs->currentText(), QStringLiteral("条码（Code 128）"));
    // SelectCell adds to the selection, as both cells take QR after ApplyTo; with a Code 128 cell
    // and a text cell selected, the dialog shows text.
    r.SelectCell(cellAt(r, 0, 1));
    dialog.ShowSymbolOf(r);
    QCOMPARE(dialog.ShowAs->currentText(), QStringLiteral("文字")); // the cells differ

    dialog.ShowAs->setCurrentText(QStringLiteral("二维码"));
    dialog.ApplyTo(r);
    QCOMPARE(cellAt(r, 0, 0)->Symbol(), CellSymbol::QrCode);
    QCOMPARE(cellAt(r, 0, 1)->Symbol(), CellSymbol::QrCode);
}

void TestBarcodes::choiceSurvivesSaveAndLoad_data()
{
    // Symbols are stored as int and cast back to CellSymbol in the test.
    QTest::addColumn<int>("symbol");
    QTest::newRow("letters") << int(CellSymbol::Text);
    QTest::newRow("Code 128") << int(CellSymbol::Code128);
    QTest::newRow("QR") << int(CellSymbol::QrCode);
}

// The choice rides behind the text's NUL: a reader that stops there still sees the text,
// and filling the cell (a new text) keeps the choice.
void TestBarcodes::choiceSurvivesSaveAndLoad()
{
    QFETCH(int, symbol);
    TReportControl r;
    oneSymbolCell(r, QStringLiteral("[单据号]"), CellSymbol(symbol));
    const QByteArray saved = r.SaveToData();
    const std::optional<ept::File> f = ept::parse(saved);
    QVERIFY(f);
    const QByteArray bytes = f->lines[0].cells[0].text;
    // The bytes up to the first NUL, or all of them when there is none, must be the GBK text
    // alone.
    QCOMPARE(bytes.left(bytes.indexOf('\0') < 0 ? bytes.size() : bytes.indexOf('\0')), gbk::encode(QStringLiteral("[单据号]")));

    TReportControl loaded;
    QVERIFY(loaded.LoadFromData(saved));
    QCOMPARE(cellAt(loaded, 0, 0)->Text(), QStringLiteral("[单据号]"));
    QCOMPARE(int(cellAt(loaded, 0, 0)->Symbol()), symbol);
    // Saving what was loaded gives identical bytes, so the bytes after the NUL are read and
    // written back intact.
    QCOMPARE(loaded.SaveToData(), saved);

    // A new text, as filling writes it, must keep the stored symbol through another save and load.
    cellAt(loaded, 0, 0)->SetText(QStringLiteral("TY00000012"));
    TReportControl filled;
    QVERIFY(filled.LoadFromData(loaded.SaveToData()));
    QCOMPARE(cellAt(filled, 0, 0)->Text(), QStringLiteral("TY00000012"));
    QCOMPARE(int(cellAt(filled, 0, 0)->Symbol()), symbol);
}

void TestBarcodes::scannersReadWhatWasPrinted_data()
{
    QTest::addColumn<int>("symbol");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("dpi");
    QTest::addColumn<QString>("read");
    QTest::newRow("Code 128 at 200 dpi") << int(CellSymbol::Code128) << "TY00000012" << 200 << "CODE-128:TY00000012";
    QTest::newRow("Code 128 at 600 dpi") << int(CellSymbol::Code128) << "TY00000012-3" << 600 << "CODE-128:TY00000012-3";
    QTest::newRow("QR at 300 dpi") << int(CellSymbol::QrCode) << "FH00000007" << 300 << "QR-Code:FH00000007";
    QTest::newRow("QR with Chinese") << int(CellSymbol::QrCode) << "发货单FH7" << 300 << "QR-Code:发货单FH7";
}

void TestBarcodes::scannersReadWhatWasPrinted()
{
    QFETCH(int, symbol);
    QFETCH(QString, text);
    QFETCH(int, dpi);
    QFETCH(QString, read);
    TReportControl r;
    oneSymbolCell(r, text, CellSymbol(symbol));
    // Exactly one symbol must be found, given as its kind, a colon and the text read.
    QCOMPARE(symbolsInImage(printed(r, dpi)), QStringList{read});
}

// Code 128 holds Latin-1 only: a Chinese text prints as letters rather than not at all.
void TestBarcodes::textNoSymbolCanCarryStaysText()
{
    TReportControl asSymbol, asText;
    oneSymbolCell(asSymbol, QStringLiteral("[单据号]"), CellSymbol::Code128);
    oneSymbolCell(asText, QStringLiteral("[单据号]"), CellSymbol::Text);
    // At 96 dpi both pages match pixel for pixel; at 300 dpi a scan finds no symbol in the Code
    // 128 cell.
    QCOMPARE(printed(asSymbol, 96), printed(asText, 96));
    QVERIFY(symbolsInImage(printed(asSymbol, 300)).isEmpty());
}

void TestBarcodes::shippedBillsCarryTheirCodes_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("read");
    QTest::newRow("waybill") << "submitbill.ept" << QStringList{"CODE-128:TY00000012"};
    QTest::newRow("pre-printed waybill") << "submitbill_t.ept" << QStringList{"CODE-128:TY00000012"};
}

void TestBarcodes::shippedBillsCarryTheirCodes()
{
    QFETCH(QString, file);
    QFETCH(QStringList, read);
    // Installed before the editor, so every prompt during filling and printing is recorded.
    ScriptedPrompts *prompts = ScriptedPrompts::install();
    TFormEReportEditor w;
    QVERIFY(FillBillTemplate(w, QStringLiteral(TEMPLATE_DIR "/") + file,
                             {{QStringLiteral("[单据号]"), QStringLiteral("TY00000012"), true},
                              {QStringLiteral("[公司名]"), QStringLiteral("沐岩货运"), true}}));
    // One printed page, carrying exactly the codes of the data row.
    QCOMPARE(printedPages(w), QList<QStringList>{read});
    QCOMPARE(prompts->texts(), QStringList());
}

void TestBarcodes::shippedManifestCarriesItsCodes()
{
    ScriptedPrompts *prompts = ScriptedPrompts::install();
    ManifestValues manifest;
    // A page value fills one place: the code, its Code 128 and its QR code.
    const BillValue code{QStringLiteral("[单据号]"), QStringLiteral("FH00000007"), false};
    manifest.pageValues = {code, code, code};
    manifest.columns = QStringList{"[物品]", "[量]", "[托运人]", "[收货人]", "[收货人电话]", "[简要地址]", "[方式]", "[备注]"};
    for (int row = 1; row <= 11; ++row)
        manifest.rows << QStringList(manifest.columns.size(), QString::number(row));
    TFormEReportEditor m;
    QVERIFY(FillManifestTemplate(m, QStringLiteral(TEMPLATE_DIR "/consignbill.ept"), manifest));
    const QStringList shipment = {"CODE-128:FH00000007", "QR-Code:FH00000007"};
    // The eleven rows print on two pages, and each page carries both the Code 128 and the QR code
    // of the shipment.
    QCOMPARE(printedPages(m), (QList<QStringList>{shipment, shipment}));
    QCOMPARE(prompts->texts(), QStringList());
}

// A label per piece, each with its own code, on the 100 × 70 mm paper the template carries.
void TestBarcodes::labelsAreOnePagePerPieceOnLabelPaper()
{
    ScriptedPrompts *prompts = ScriptedPrompts::install();
    QList<QList<BillValue>> pages;
    for (int i = 1; i <= 3; ++i)
        pages << QList<BillValue>{{QStringLiteral("[标签条码]"), QStringLiteral("TY9-%1").arg(i), false},
                                  {QStringLiteral("[单据号]"), QStringLiteral("TY9"), false}};
    TFormEReportEditor w;
    QVERIFY(FillPagesTemplate(w, QStringLiteral(TEMPLATE_DIR "/label.ept"), pages));
    QList<QSize> sizes;
    // Three pages, in order, each with only its own label's code.
    QCOMPARE(printedPages(w, &sizes),
             (QList<QStringList>{{"CODE-128:TY9-1"}, {"CODE-128:TY9-2"}, {"CODE-128:TY9-3"}}));
    // 100 × 70 mm at 300 dpi, give or take the whole points a PDF page is measured in.
    for (const QSize &size : sizes) {
        // 100 / 25.4 × 300 = 1181.1 and 70 / 25.4 × 300 = 826.8, so the targets are 1181 × 827,
        // and each side may be off by up to three pixels.
        QVERIFY2(qAbs(size.width() - 1181) <= 3 && qAbs(size.height() - 827) <= 3,
                 qPrintable(QStringLiteral("%1×%2").arg(size.width()).arg(size.height())));
    }
    QCOMPARE(prompts->texts(), QStringList());
}

FREIGHT_TEST_MAIN(TestBarcodes)
#include "tst_barcodes.moc"
