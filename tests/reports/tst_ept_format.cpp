#include "ept_format.h"
#include "foreign_templates.h"
#include "gbk_codec.h"
#include "report_fixtures.h"

#include <QTemporaryDir>
#include <QtEndian>
#include "test_main.h"

#include <QtTest>

using Builder = void (*)(TReportControl &);
Q_DECLARE_METATYPE(Builder)
using CellEdit = void (*)(TReportCell *);
Q_DECLARE_METATYPE(CellEdit)
using ForeignFixture = foreign::File (*)();
Q_DECLARE_METATYPE(ForeignFixture)

namespace {

const QString OpenFileError = QStringLiteral("打开文件错误");

qint32 int32At(const QByteArray &bytes, qsizetype offset)
{
    return qFromLittleEndian<qint32>(bytes.constData() + offset);
}

void putInt32(QByteArray &bytes, qsizetype offset, qint32 value)
{
    qToLittleEndian(value, bytes.data() + offset);
}

void oneEmptyCell(TReportControl &r)
{
    addLine(r, {100});
}

void longText(TReportControl &r)
{
    addLine(r, {300});
    cellAt(r, 0, 0)->SetText(QString(500, QChar(u'运')));
}

// Blocks whose owners are not in the first line, with forward references in the file.
void mergedBlocks(TReportControl &r)
{
    for (int i = 0; i < 4; ++i)
        addLine(r, {80, 120, 60});
    mergeBelow(r, cellAt(r, 1, 1), {cellAt(r, 2, 1), cellAt(r, 3, 1)});
    mergeBelow(r, cellAt(r, 2, 0), {cellAt(r, 3, 0)});
    cellAt(r, 1, 1)->SetText(QStringLiteral("收货人\r\n地址"));
    cellAt(r, 0, 2)->SetText(QStringLiteral("第[页]页"));
}

void everyBorder(TReportControl &r)
{
    QList<int> widths(16, 40);
    addLine(r, widths);
    addLine(r, widths);
    for (int i = 0; i < 16; ++i) {
        TReportCell *c = cellAt(r, 0, i);
        c->SetLeftLine(i & 1);
        c->SetTopLine(i & 2);
        c->SetRightLine(i & 4);
        c->SetBottomLine(i & 8);
        TReportCell *w = cellAt(r, 1, i);
        w->SetLeftLineWidth(i % 4);
        w->SetTopLineWidth((i + 1) % 4);
        w->SetRightLineWidth((i + 2) % 4);
        w->SetBottomLineWidth((i + 3) % 4);
    }
    r.Relayout();
}

void diagonalsAndAlignment(TReportControl &r)
{
    addLine(r, {50, 50, 50, 50, 50, 50, 50, 50, 50});
    const int bits[] = {LeftDiagonal1, LeftDiagonal2, LeftDiagonal3, RightDiagonal1, RightDiagonal2,
                        RightDiagonal3, LeftDiagonal1 | RightDiagonal1, 0x707, 0};
    for (int i = 0; i < 9; ++i) {
        TReportCell *c = cellAt(r, 0, i);
        c->SetDiagonals(bits[i]);
        c->SetHorzAlign(i % 3);
        c->SetVertAlign(i / 3);
        c->SetText(QStringLiteral("甲"));
    }
}

void fontsAndColours(TReportControl &r)
{
    addLine(r, {200, 200});
    LogFont font;
    font.lfFaceName = gbk::encode(QStringLiteral("黑体"));
    font.lfHeight = -24;
    font.lfWeight = 700;
    font.lfItalic = 1;
    font.lfUnderline = 1;
    font.lfCharSet = 134;
    TReportCell *c = cellAt(r, 0, 0);
    c->SetFont(font);
    c->SetForeColor(0x0000FF);
    c->SetBackColor(0xC0FFEE);
    c->SetText(QStringLiteral("托运单"));
    cellAt(r, 0, 1)->SetForeColor(0x123456);
    r.Relayout();
}

void pageSettings(TReportControl &r)
{
    QPageLayout layout = r.PageLayout();
    layout.setOrientation(QPageLayout::Landscape);
    r.SetPageLayout(layout);
    r.SetMargins(10, 15, 25, 30);
    r.SetHeaderOnNewPage(false);
    r.SetMaxDataLines(40);
    r.SetTablesPerPage(2);
    addLine(r, {100, 100}, 0);
    cellAt(r, 0, 0)->SetMinHeight(30);
    cellAt(r, 0, 1)->SetTextMargin(8);
    r.Relayout();
}

void emptyReport(TReportControl &) {}

// Two lines of two empty cells, (0,0) owning (1,0): 852 bytes with known offsets.
QByteArray baseFile()
{
    TReportControl r;
    addLine(r, {100, 100});
    addLine(r, {100, 100});
    mergeBelow(r, cellAt(r, 0, 0), {cellAt(r, 1, 0)});
    return r.SaveToData();
}

// Offsets in baseFile().
constexpr int Cell00 = 104, Cell01 = 288, Line1 = 464, Cell10 = 500, Cell11 = 676;

QByteArray gbkBytes(const QString &text)
{
    return gbk::encode(text);
}

foreign::Cell textCell(qint32 width, const QByteArray &text, qint32 requiredHeight)
{
    foreign::Cell c;
    c.width = width;
    c.text = text;
    c.requiredHeight = requiredHeight;
    return c;
}

// Settings everywhere a file can carry them, with heights another program measured.
foreign::File foreignPlainCells()
{
    foreign::File f;
    f.orientation = 1;
    f.zoom = 75;
    f.pageWidth = 1000;
    f.pageHeight = 700;
    f.marginsPx = {50, 60, 70, 80};
    f.marginsMm = {13, 16, 18, 21};
    f.headerOnNewPage = 0;
    f.maxDataLines = 12;
    f.tablesPerPage = 3;
    foreign::Line first;
    first.cells.append(textCell(120, gbkBytes(QStringLiteral("托运单")), 20));
    foreign::Cell coloured = textCell(80, {}, 4);
    coloured.foreColor = 0x12345678;
    coloured.backColor = 0x00C0FFEE;
    coloured.diagonals = LeftDiagonal1 | RightDiagonal3;
    coloured.horzAlign = 2;
    coloured.vertAlign = 0;
    first.cells.append(coloured);
    foreign::Cell bold = textCell(150, gbkBytes(QStringLiteral("Consignee 收货人")), 23);
    bold.lfWeight = 700;
    bold.lfItalic = 1;
    bold.lfHeight = -21;
    bold.face = gbkBytes(QStringLiteral("黑体"));
    first.cells.append(bold);
    foreign::Line second;
    second.userHeight = 30;
    foreign::Cell framed = textCell(200, "A\r\nB", 33);
    framed.borders = {0, 1, 1, 0};
    framed.borderWidths = {2, 3, 1, 5};
    framed.textMargin = 8;
    framed.minHeight = 30;
    second.cells.append(framed);
    f.lines = {first, second};
    return f;
}

// Blocks whose owners come after other lines and refer forward, with stored block heights.
foreign::File foreignBlocks()
{
    foreign::File f;
    for (int l = 0; l < 4; ++l) {
        foreign::Line line;
        for (int i = 0; i < 3; ++i)
            line.cells.append(textCell(90, {}, 4));
        f.lines.append(line);
    }
    foreign::Cell &owner = f.lines[1].cells[1];
    owner.text = gbkBytes(QStringLiteral("收货人\r\n地址\r\n电话"));
    owner.blockHeight = 55;
    owner.requiredHeight = 4;
    owner.merged = {{2, 1}, {3, 1}};
    f.lines[2].cells[1].owner = {1, 1};
    f.lines[2].cells[1].blockHeight = 17; // kept: only block top cells recompute it
    f.lines[3].cells[1].owner = {1, 1};
    f.lines[3].cells[1].requiredHeight = 12;
    foreign::Cell &first = f.lines[0].cells[0];
    first.text = gbkBytes(QStringLiteral("第[页]页"));
    first.merged = {{1, 0}};
    first.blockHeight = 40;
    f.lines[1].cells[0].owner = {0, 0};
    return f;
}

// Bytes that are no GBK text: they show as "?" but are written back as they were.
foreign::File foreignNonGbkBytes()
{
    foreign::File f;
    foreign::Line line;
    line.cells.append(textCell(100, "\xFF\xFE" "A", 20));
    line.cells.append(textCell(100, "\xD6\xD0\x81", 20)); // a lead byte without its partner
    line.cells.append(textCell(100, QByteArray("AB\0\xFF\xFF" "CD", 7), 20)); // the text ends at the NUL
    foreign::Cell oddFace = textCell(100, "x", 20);
    oddFace.face = "\xFF\xFE" "Font";
    line.cells.append(oddFace);
    f.lines.append(line);
    return f;
}

// Stored heights that this machine's fonts would not give, unclaimed bytes, tiny and huge lines.
foreign::File foreignOddLineHeights()
{
    foreign::File f;
    const qint32 userHeights[] = {0, 7, 333, 1};
    for (qint32 userHeight : userHeights) {
        foreign::Line line;
        line.userHeight = userHeight;
        line.reserved = 0x7F00FF01;
        f.lines.append(line);
    }
    f.lines[0].cells = {textCell(60, gbkBytes(QStringLiteral("一\r\n二\r\n三")), 4), textCell(60, "end\r\n", 9)};
    foreign::Cell tall = textCell(100, {}, 4);
    tall.minHeight = 50;
    f.lines[1].cells = {tall};
    f.lines[2].cells = {textCell(10, "too narrow for its text", 4)};
    f.lines[3].cells = {textCell(300, gbkBytes(QStringLiteral("运费")), 1000)};
    return f;
}

// The first offset at which two files differ, or -1.
qsizetype firstDifference(const QByteArray &a, const QByteArray &b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        if (a[i] != b[i])
            return i;
    }
    return a.size() == b.size() ? -1 : n;
}

// One line of one cell: its record starts at 100.
constexpr int OnlyCell = 100;
constexpr int RequiredHeightField = 52, TextLengthField = 100, TextField = 104;

foreign::File oneCell(const foreign::Cell &cell)
{
    foreign::File f;
    foreign::Line line;
    line.cells.append(cell);
    f.lines.append(line);
    return f;
}

// A file whose lines of one cell each get the given text at the largest font.
QByteArray linesOfText(int lines, const QByteArray &text, qint32 width)
{
    foreign::File f;
    foreign::Cell cell = textCell(width, text, 4);
    cell.lfHeight = -ept::MaxFontHeight;
    for (int l = 0; l < lines; ++l) {
        foreign::Line line;
        line.cells.append(cell);
        f.lines.append(line);
    }
    return foreign::write(f);
}

QByteArray oneHugeBlock(int mergedCells)
{
    foreign::File f;
    foreign::Line top;
    top.cells.append(textCell(100, "x", 4));
    for (int l = 1; l <= mergedCells; ++l) {
        top.cells[0].merged.append({l, 0});
        foreign::Line line;
        line.cells.append(textCell(100, {}, 4));
        line.cells[0].owner = {0, 0};
        f.lines.append(line);
    }
    f.lines.prepend(top);
    return foreign::write(f);
}

} // namespace

class TestEptFormat : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip_data();
    void roundTrip();
    void fileRoundTrip();
    void headerAndRecordOffsets();
    void longTextIsCutAtCharacter();
    void loadResetsZoomAndPageSize();
    void refusals_data();
    void refusals();
    void everyTruncationIsRefused();
    void unreadableFile();
    void gbk_data();
    void gbk();
    void gbkReplacements();
    void untouchedForeignFileKeepsItsBytes_data();
    void untouchedForeignFileKeepsItsBytes();
    void storedHeightIsKeptWhileLayoutMeasures();
    void editedCellWritesWhatItMeasures_data();
    void editedCellWritesWhatItMeasures();
    void refusalSaysWhichFieldAndWhere_data();
    void refusalSaysWhichFieldAndWhere();
    void extremeFilesStayWithinTheLayoutBound_data();
    void extremeFilesStayWithinTheLayoutBound();
};

void TestEptFormat::roundTrip_data()
{
    QTest::addColumn<Builder>("build");
    QTest::addColumn<int>("expectedSize");
    QTest::newRow("one empty cell") << Builder(oneEmptyCell) << 276;
    QTest::newRow("1000-byte text") << Builder(longText) << 1276;
    QTest::newRow("empty report") << Builder(emptyReport) << 60;
    QTest::newRow("merged blocks") << Builder(mergedBlocks) << -1;
    QTest::newRow("every border") << Builder(everyBorder) << -1;
    QTest::newRow("diagonals and alignment") << Builder(diagonalsAndAlignment) << -1;
    QTest::newRow("fonts and colours") << Builder(fontsAndColours) << -1;
    QTest::newRow("page settings") << Builder(pageSettings) << -1;
}

void TestEptFormat::roundTrip()
{
    QFETCH(Builder, build);
    QFETCH(int, expectedSize);
    TReportControl original;
    build(original);
    const QByteArray bytes = original.SaveToData();
    if (expectedSize >= 0)
        QCOMPARE(bytes.size(), expectedSize);

    TReportControl copy;
    QString error;
    QVERIFY2(copy.LoadFromData(bytes, &error), qPrintable(error));
    QCOMPARE(copy.SaveToData(), bytes);
    QCOMPARE(copy.LineCount(), original.LineCount());
    for (int l = 0; l < original.LineCount(); ++l) {
        for (int i = 0; i < original.GetLine(l)->CellCount(); ++i) {
            const TReportCell *a = cellAt(original, l, i);
            const TReportCell *b = cellAt(copy, l, i);
            QCOMPARE(b->Text(), a->Text());
            QCOMPARE(b->CellRect(), a->CellRect());
            QCOMPARE(b->MergedCells().size(), a->MergedCells().size());
            QCOMPARE(b->OwnerCell() != nullptr, a->OwnerCell() != nullptr);
            if (b->OwnerCell())
                QVERIFY(b->OwnerCell()->MergedCells().contains(b));
        }
    }
}

void TestEptFormat::fileRoundTrip()
{
    QTemporaryDir dir;
    const QString first = dir.filePath(QStringLiteral("first.ept"));
    const QString second = dir.filePath(QStringLiteral("second.ept"));
    TReportControl original;
    mergedBlocks(original);
    QVERIFY(original.SaveToFile(first));
    TReportControl copy;
    QVERIFY(copy.LoadFromFile(first));
    QVERIFY(copy.SaveToFile(second));
    QFile a(first), b(second);
    QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    QCOMPARE(b.readAll(), a.readAll());
}

void TestEptFormat::headerAndRecordOffsets()
{
    TReportControl r;
    r.SetMargins(10, 15, 25, 30);
    r.SetMaxDataLines(40);
    r.SetTablesPerPage(3);
    addLine(r, {100}, 22);
    cellAt(r, 0, 0)->SetText(QStringLiteral("运费"));
    r.SetZoom(200);
    const QByteArray b = r.SaveToData();

    QCOMPARE(b.size(), 276 + 4);
    QCOMPARE(b.left(3), QByteArray("\x55\xAA\x00", 3));
    QCOMPARE(int32At(b, 3), 100);
    QCOMPARE(int32At(b, 7), r.PageWidth());
    QCOMPARE(int32At(b, 11), r.PageHeight());
    const qint32 px[] = {38, 58, 96, 115}, mm[] = {10, 15, 25, 30};
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(int32At(b, 15 + 4 * i), px[i]);
        QCOMPARE(int32At(b, 31 + 4 * i), mm[i]);
    }
    QCOMPARE(b.at(47), '\x01');
    QCOMPARE(int32At(b, 48), 40);
    QCOMPARE(int32At(b, 52), 3);
    QCOMPARE(int32At(b, 56), 1);
    QCOMPARE(int32At(b, 60), 1);
    // Line record: index, content height, user height, top, rect, 4 reserved zero bytes.
    QCOMPARE(int32At(b, 64 + 8), 22);
    QCOMPARE(int32At(b, 64 + 12), 58);
    QCOMPARE(int32At(b, 64 + 16), 38);
    QCOMPARE(int32At(b, 64 + 32), 0);
    // Cell record.
    const int cell = 100;
    QCOMPARE(int32At(b, cell), 5);
    QCOMPARE(int32At(b, cell + 12), 100);
    QCOMPARE(b.at(cell + 60), '\x01');
    QCOMPARE(int32At(b, cell + 61), 1);
    QCOMPARE(int32At(b, cell + 84), 0x000000);
    QCOMPARE(int32At(b, cell + 88), 0xFFFFFF);
    QCOMPARE(int32At(b, cell + 96), 1);
    QCOMPARE(int32At(b, cell + 100), 4);
    QCOMPARE(b.mid(cell + 104, 4), QByteArray("\xD4\xCB\xB7\xD1"));
    const int font = cell + 108;
    QCOMPARE(int32At(b, font), -16);
    QCOMPARE(quint8(b.at(font + 23)), quint8(1));
    QCOMPARE(b.mid(font + 28, 32), QByteArray("\xCB\xCE\xCC\xE5", 4) + QByteArray(28, '\0'));
    QCOMPARE(int32At(b, cell + 168), -1);
    QCOMPARE(int32At(b, cell + 172), -1);
    QCOMPARE(int32At(b, cell + 176), 0);
}

void TestEptFormat::longTextIsCutAtCharacter()
{
    TReportControl r;
    addLine(r, {300, 300});
    cellAt(r, 0, 0)->SetText(QString(501, QChar(u'运')));
    cellAt(r, 0, 1)->SetText(QStringLiteral("a") + QString(500, QChar(u'运')));
    TReportControl copy;
    QVERIFY(copy.LoadFromData(r.SaveToData()));
    QCOMPARE(cellAt(copy, 0, 0)->Text(), QString(500, QChar(u'运')));
    QCOMPARE(cellAt(copy, 0, 1)->Text(), QStringLiteral("a") + QString(499, QChar(u'运')));
}

void TestEptFormat::loadResetsZoomAndPageSize()
{
    ept::File f;
    f.zoom = 50;
    f.pageWidth = 1234;
    f.pageHeight = 99;
    f.marginsPx = {77, 77, 77, 77};
    f.marginsMm = {20, 20, 20, 20};
    f.lines.append(ept::Line{});
    f.lines[0].cells.append(ept::Cell{});
    TReportControl r;
    r.SetZoom(200);
    QVERIFY(r.LoadFromData(ept::serialize(f)));
    const TReportControl fresh;
    QCOMPARE(r.Zoom(), 100);
    QCOMPARE(r.PageWidth(), fresh.PageWidth());
    QCOMPARE(r.PageHeight(), fresh.PageHeight());
    QCOMPARE(r.size(), QSize(fresh.PageWidth(), fresh.PageHeight()));
    QCOMPARE(cellAt(r, 0, 0)->Width(), 10);
}

void TestEptFormat::refusals_data()
{
    QTest::addColumn<QByteArray>("file");
    const QByteArray base = baseFile();
    QCOMPARE(base.size(), 852);
    const auto patched = [&base](std::initializer_list<std::pair<int, qint32>> changes) {
        QByteArray b = base;
        for (const auto &[offset, value] : changes)
            putInt32(b, offset, value);
        return b;
    };
    QByteArray b = base;
    b[0] = 0;
    QTest::newRow("signature 00 AA") << b;
    b = base;
    std::swap(b[0], b[1]);
    QTest::newRow("signature AA 55") << b;
    QTest::newRow("empty file") << QByteArray();
    QTest::newRow("negative line count") << patched({{56, -1}});
    QTest::newRow("line count beyond limit") << patched({{56, 10001}});
    QTest::newRow("more lines than the data holds") << patched({{56, 3}});
    QTest::newRow("line without cells") << patched({{60, 0}});
    QTest::newRow("negative cell count") << patched({{60, -1}});
    QTest::newRow("cell count beyond limit") << patched({{60, 100000}});
    QTest::newRow("more cells than the data holds") << patched({{60, 3}});
    QTest::newRow("text over 1000 bytes") << patched({{Cell01 + 100, 1001}});
    QTest::newRow("negative text length") << patched({{Cell01 + 100, -1}});
    QTest::newRow("owner line outside") << patched({{Cell10 + 164, 2}});
    QTest::newRow("owner cell outside") << patched({{Cell10 + 168, 2}});
    QTest::newRow("negative merged count") << patched({{Cell00 + 172, -1}});
    QTest::newRow("merged count beyond lines") << patched({{Cell00 + 172, 2}});
    QTest::newRow("merged count huge") << patched({{Cell00 + 172, 0x7FFFFFFF}});
    QTest::newRow("merged line outside") << patched({{Cell00 + 176, 2}});
    QTest::newRow("merged cell outside") << patched({{Cell00 + 180, 5}});
    QTest::newRow("merged reference negative") << patched({{Cell00 + 176, -1}});
    QTest::newRow("owner lists a cell that names no owner") << patched({{Cell00 + 180, 1}});
    QTest::newRow("cell names an owner that does not list it")
        << patched({{Cell11 + 164, 0}, {Cell11 + 168, 0}});
    QTest::newRow("merged cell names another owner") << patched({{Cell10 + 168, 1}});
    QTest::newRow("owner merges itself") << patched({{Cell00 + 164, 0}, {Cell00 + 168, 0}, {Cell00 + 176, 0}, {Cell00 + 180, 0}});
    QTest::newRow("font height impossible") << patched({{Cell01 + 104, 100000}});
    QTest::newRow("negative border width") << patched({{Cell01 + 61, -1}});
    QTest::newRow("width beyond limit") << patched({{Cell01 + 12, 40000}});
    QTest::newRow("negative margin") << patched({{15, -5}});
    QTest::newRow("negative user height") << patched({{Line1 + 8, -22}});
}

void TestEptFormat::refusals()
{
    QFETCH(QByteArray, file);
    TReportControl r;
    mergedBlocks(r);
    const QByteArray before = r.SaveToData();
    QString error;
    QVERIFY(!r.LoadFromData(file, &error));
    QCOMPARE(error, OpenFileError);
    QCOMPARE(r.SaveToData(), before);
}

void TestEptFormat::everyTruncationIsRefused()
{
    TReportControl source;
    mergedBlocks(source);
    fontsAndColours(source);
    const QByteArray full = source.SaveToData();
    TReportControl r;
    oneEmptyCell(r);
    const QByteArray before = r.SaveToData();
    for (qsizetype n = 0; n < full.size(); ++n) {
        QString error;
        QVERIFY2(!r.LoadFromData(QByteArrayView(full).first(n), &error), qPrintable(QString::number(n)));
        QCOMPARE(error, OpenFileError);
    }
    QCOMPARE(r.SaveToData(), before);
}

void TestEptFormat::unreadableFile()
{
    TReportControl r;
    oneEmptyCell(r);
    QString error;
    QVERIFY(!r.LoadFromFile(QStringLiteral("/nonexistent/folder/x.ept"), &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(error != OpenFileError);
    QCOMPARE(r.LineCount(), 1);
    QVERIFY(!r.SaveToFile(QStringLiteral("/nonexistent/folder/x.ept"), &error));
    QVERIFY(!error.isEmpty());
}

void TestEptFormat::gbk_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("ascii and CR LF") << QStringLiteral("A1\r\n") << QByteArray("A1\r\n");
    QTest::newRow("chinese") << QStringLiteral("中文") << QByteArray("\xD6\xD0\xCE\xC4");
    QTest::newRow("euro sign of code page 936") << QStringLiteral("€") << QByteArray("\x80");
}

void TestEptFormat::gbk()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(gbk::encode(text), bytes);
    QCOMPARE(gbk::decode(bytes), text);
}

void TestEptFormat::gbkReplacements()
{
    QCOMPARE(gbk::encode(QStringLiteral("😀中")), QByteArray("?\xD6\xD0"));
    QCOMPARE(gbk::encode(QStringLiteral("中文"), 3), QByteArray("\xD6\xD0"));
    QCOMPARE(gbk::decode("\xFF" "A"), QStringLiteral("?A"));
}


void TestEptFormat::untouchedForeignFileKeepsItsBytes_data()
{
    QTest::addColumn<ForeignFixture>("fixture");
    QTest::newRow("plain cells and page settings") << ForeignFixture(foreignPlainCells);
    QTest::newRow("merged blocks") << ForeignFixture(foreignBlocks);
    QTest::newRow("bytes that are no GBK") << ForeignFixture(foreignNonGbkBytes);
    QTest::newRow("odd line heights") << ForeignFixture(foreignOddLineHeights);
}

// Only the fields a reader recomputes may change on a load and save.
void TestEptFormat::untouchedForeignFileKeepsItsBytes()
{
    QFETCH(ForeignFixture, fixture);
    const QByteArray original = foreign::write(fixture());
    TReportControl r;
    QString error;
    QVERIFY2(r.LoadFromData(original, &error), qPrintable(error));
    const QByteArray saved = r.SaveToData();
    QCOMPARE(firstDifference(foreign::withoutRecomputedFields(saved), foreign::withoutRecomputedFields(original)), -1);
    QCOMPARE(int32At(saved, 3), 100);
}

void TestEptFormat::storedHeightIsKeptWhileLayoutMeasures()
{
    const QByteArray original = foreign::write(oneCell(textCell(80, gbkBytes(QStringLiteral("一\r\n二\r\n三")), 4)));
    TReportControl r;
    QVERIFY(r.LoadFromData(original));
    const TReportCell *c = cellAt(r, 0, 0);
    const int measured = 3 * textLineHeight(c->Font().toQFont()) + 4;
    QCOMPARE(c->RequiredHeight(), measured);
    QCOMPARE(c->Line()->Height(), measured);
    QCOMPARE(c->TextRect().height(), measured - 4);
    QCOMPARE(int32At(r.SaveToData(), OnlyCell + RequiredHeightField), 4);
}

void TestEptFormat::editedCellWritesWhatItMeasures_data()
{
    QTest::addColumn<CellEdit>("edit");
    QTest::addColumn<bool>("heightKept");
    QTest::addColumn<bool>("bytesKept");
    QTest::newRow("text colour") << CellEdit([](TReportCell *c) { c->SetForeColor(0x0000FF); }) << true << true;
    QTest::newRow("diagonals") << CellEdit([](TReportCell *c) { c->SetDiagonals(LeftDiagonal1); }) << true << true;
    QTest::newRow("alignment") << CellEdit([](TReportCell *c) { c->SetHorzAlign(1); }) << true << true;
    QTest::newRow("text") << CellEdit([](TReportCell *c) { c->SetText(QStringLiteral("新")); }) << false << false;
    QTest::newRow("text changed and changed back") << CellEdit([](TReportCell *c) {
        const QString text = c->Text();
        c->SetText(QStringLiteral("新"));
        c->SetText(text);
    }) << true << true;
    QTest::newRow("font") << CellEdit([](TReportCell *c) {
        LogFont font = c->Font();
        font.lfHeight = -30;
        c->SetFont(font);
        c->Control()->Relayout();
    }) << false << true;
    QTest::newRow("width") << CellEdit([](TReportCell *c) { c->SetWidth(200); }) << false << true;
    QTest::newRow("bottom border width") << CellEdit([](TReportCell *c) { c->SetBottomLineWidth(3); }) << false << true;
}

void TestEptFormat::editedCellWritesWhatItMeasures()
{
    QFETCH(CellEdit, edit);
    QFETCH(bool, heightKept);
    QFETCH(bool, bytesKept);
    const QByteArray storedText = QByteArray("\xFF") + gbkBytes(QStringLiteral("运费"));
    const QByteArray original = foreign::write(oneCell(textCell(150, storedText, 99)));
    TReportControl r;
    QVERIFY(r.LoadFromData(original));
    TReportCell *c = cellAt(r, 0, 0);
    QCOMPARE(c->Text(), QStringLiteral("?运费"));
    edit(c);
    const QByteArray saved = r.SaveToData();
    QCOMPARE(int32At(saved, OnlyCell + RequiredHeightField), heightKept ? 99 : c->RequiredHeight());
    const QByteArray text = saved.mid(OnlyCell + TextField, int32At(saved, OnlyCell + TextLengthField));
    QCOMPARE(text, bytesKept ? storedText : gbkBytes(c->Text()));
}

void TestEptFormat::refusalSaysWhichFieldAndWhere_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("reason");
    foreign::File blocks;
    for (int l = 0; l < 2; ++l) {
        foreign::Line line;
        line.cells = {textCell(100, {}, 4), textCell(100, {}, 4)};
        blocks.lines.append(line);
    }
    blocks.lines[0].cells[0].merged = {{1, 0}};
    blocks.lines[1].cells[0].owner = {0, 0};
    // The same layout as baseFile(), written independently.
    const QByteArray base = foreign::write(blocks);
    QCOMPARE(base.size(), 852);
    const auto patched = [&base](std::initializer_list<std::pair<int, qint32>> changes) {
        QByteArray b = base;
        for (const auto &[offset, value] : changes)
            putInt32(b, offset, value);
        return b;
    };
    const auto row = [](const char *name, const QByteArray &file, const char *field, int offset, const char *problem) {
        QTest::newRow(name) << file
                            << QStringLiteral("%1 at offset %2: %3").arg(QLatin1String(field)).arg(offset).arg(QLatin1String(problem));
    };
    row("signature", "PK\x03\x04 not a template", "signature", 0, "50 4B instead of 55 AA");
    row("file ends in a record", base.left(849), "line 1, cell 1, MergedCells count", Cell11 + 172,
        "the file ends after 849 bytes");
    row("width above the limit", patched({{Cell11 + 12, 40000}}), "line 1, cell 1, Width", Cell11 + 12,
        "40000 is above 32767");
    row("negative user height", patched({{Line1 + 8, -22}}), "line 1, UserHeight", Line1 + 8, "-22 is below 0");
    QByteArray notBoolean = base;
    notBoolean[Cell01 + 65] = 2;
    row("border flag neither 0 nor 1", notBoolean, "line 0, cell 1, TopLine", Cell01 + 65, "2 is neither 0 nor 1");
    row("font height", patched({{Cell10 + 104, -1001}}), "line 1, cell 0, Font.lfHeight", Cell10 + 104,
        "-1001 is below -1000");
    row("merged entry outside the report", patched({{Cell00 + 176, 5}}), "line 0, cell 0, MergedCells", Cell00 + 176,
        "entry 0, (5, 0), is no cell of the report");
    row("owner that does not list its cell", patched({{Cell11 + 164, 0}, {Cell11 + 168, 1}}),
        "line 1, cell 1, OwnerCell", Cell11 + 164, "(0, 1) does not list this cell among its MergedCells");
    row("merged cell that names no owner", patched({{Cell10 + 164, -1}}), "line 0, cell 0, MergedCells",
        Cell00 + 176, "entry 0, (1, 0), does not name this cell as its owner");
}

void TestEptFormat::refusalSaysWhichFieldAndWhere()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, reason);
    TReportControl r;
    mergedBlocks(r);
    const QByteArray before = r.SaveToData();
    QString error;
    QString why;
    QVERIFY(!r.LoadFromData(file, &error, &why));
    QCOMPARE(error, OpenFileError);
    QCOMPARE(why, reason);
    QCOMPARE(r.SaveToData(), before);
}

void TestEptFormat::extremeFilesStayWithinTheLayoutBound_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("loads");
    QTest::newRow("2,000 lines of 1,000 line breaks at the largest font")
        << linesOfText(2000, QByteArray(1000, '\n'), 200) << false;
    QTest::newRow("2,000 cells of 500 characters at the largest font")
        << linesOfText(2000, gbkBytes(QString(500, QChar(u'运'))), 300) << true;
    QTest::newRow("one block of 9,999 merged cells") << oneHugeBlock(9999) << true;
}

// Refused with a reason, or laid out with every line right below the previous one and no
// coordinate past the bound.
void TestEptFormat::extremeFilesStayWithinTheLayoutBound()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, loads);
    TReportControl r;
    oneEmptyCell(r);
    const QByteArray before = r.SaveToData();
    QString error;
    QString reason;
    QCOMPARE(r.LoadFromData(file, &error, &reason), loads);
    if (!loads) {
        QCOMPARE(error, OpenFileError);
        static const QRegularExpression why(QStringLiteral("^line \\d+ at offset \\d+: its bottom would be at \\d+ "
                                                           "pixels, beyond the %1 ")
                                                .arg(MaxLayoutExtent));
        QVERIFY2(why.match(reason).hasMatch(), qPrintable(reason));
        QCOMPARE(r.SaveToData(), before);
        return;
    }
    qint64 top = r.MarginsPx().top();
    for (int l = 0; l < r.LineCount(); ++l) {
        const TReportLine *line = r.GetLine(l);
        QCOMPARE(qint64(line->Top()), top);
        QCOMPARE(qint64(bottomEdge(line->LineRect())), top + line->Height());
        top += line->Height();
    }
    QVERIFY(top <= MaxLayoutExtent);
    const TReportCell *first = cellAt(r, 0, 0);
    if (!first->MergedCells().isEmpty())
        QCOMPARE(qint64(bottomEdge(first->CellRect())), top);
}

FREIGHT_TEST_MAIN(TestEptFormat)
#include "tst_ept_format.moc"
