/*
 * Runs the command-line template tool as a separate process against template files on disk, and
 * checks its json dump, its PNG and PDF rendering, how it refuses malformed files and how it
 * resaves. initTestCase builds one two-line template through the report model and saves it into a
 * temporary directory that later slots read. The bad-file and resave tests instead write raw bytes
 * from the foreign writer, so the tool reads exactly the bytes the test chose. runTool strips the
 * display variables from the environment, and its Result carries the exit code and both output
 * streams.
 */
#include "foreign_templates.h"
#include "report_fixtures.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include "test_main.h"

#include <QtTest>

namespace {

// What one run of the tool left behind; exitCode stays -1 when the run timed out or crashed, so
// such a run never compares equal to 0 or 1.
struct Result
{
    int exitCode = -1;
    QByteArray out;
    QString err;
};

// Runs the tool without a platform set, as on a machine without a display.
Result runTool(const QStringList &args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(EPTOOL_PATH), args);
    // After sixty seconds without finishing, a default Result comes back, and its -1 exit code
    // fails every exit-code comparison.
    if (!p.waitForFinished(60000))
        return {};
    // A crash is not a NormalExit, so its exit code is reported as -1 instead of the value
    // QProcess holds.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            QString::fromUtf8(p.readAllStandardError())};
}

} // namespace

class TestEptool : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void dumpsJson();
    void rendersPng();
    void rendersPdf();
    void refusesBadFiles_data();
    void refusesBadFiles();
    void resaveKeepsWhatTheFileSays();

private:
    // Lives as long as the test object, so the file written by initTestCase stays available to
    // every later slot.
    QTemporaryDir m_dir;
    QString m_template;
};

void TestEptool::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Two lines of a 100 and a 200 wide cell, each 30 high; merging cell (1,0) into (0,0) makes a
    // block two lines tall, which the json and PNG checks depend on.
    m_template = m_dir.filePath(QStringLiteral("bill.ept"));
    TReportControl r;
    addLine(r, {100, 200}, 30);
    addLine(r, {100, 200}, 30);
    cellAt(r, 0, 0)->AddMergedCell(cellAt(r, 1, 0));
    cellAt(r, 0, 1)->SetText(QStringLiteral("托运单"));
    // Relayout before saving so the stored rectangles reflect the merge and the text.
    r.Relayout();
    QVERIFY(r.SaveToFile(m_template));
}

void TestEptool::dumpsJson()
{
    const Result result = runTool({QStringLiteral("json"), m_template});
    QCOMPARE(result.exitCode, 0);
    const QJsonObject json = QJsonDocument::fromJson(result.out).object();
    const QJsonArray lines = json[QLatin1String("lines")].toArray();
    QCOMPARE(lines.size(), 2);
    const QJsonArray firstCells = lines[0][QLatin1String("cells")].toArray();
    QCOMPARE(firstCells[1][QLatin1String("text")].toString(), QStringLiteral("托运单"));
    // With 77 margins cell (0,0) starts at 77,77, is 100 wide, and the merge stretches it over
    // both 30-high lines: 77+30+30 = 137.
    QCOMPARE(firstCells[0][QLatin1String("cellRect")].toArray(), (QJsonArray{77, 77, 177, 137}));
    QCOMPARE(lines[1][QLatin1String("cells")][0][QLatin1String("owner")].toArray(), (QJsonArray{0, 0}));
    QCOMPARE(json[QLatin1String("marginsPx")].toArray(), (QJsonArray{77, 77, 77, 77}));
}

void TestEptool::rendersPng()
{
    const QString png = m_dir.filePath(QStringLiteral("bill.png"));
    // At 192 dpi the assertion below expects an image exactly twice the page size in each
    // direction.
    const Result result = runTool({QStringLiteral("render"), m_template, png, QStringLiteral("--dpi"), QStringLiteral("192")});
    QCOMPARE(result.exitCode, 0);
    const QImage image(png);
    TReportControl r;
    QCOMPARE(image.size(), QSize(r.PageWidth() * 2, r.PageHeight() * 2));
    QCOMPARE(qGray(image.pixel(2 * 177, 2 * 100)), 0);
    QCOMPARE(qGray(image.pixel(2 * 127, 2 * 100)), 255);
}

void TestEptool::rendersPdf()
{
    const QString pdf = m_dir.filePath(QStringLiteral("bill.pdf"));
    const Result result = runTool({QStringLiteral("render"), m_template, pdf});
    QCOMPARE(result.exitCode, 0);
    QFile file(pdf);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Only the PDF header is checked; drawn content is left to the PNG test.
    QCOMPARE(file.read(5), QByteArray("%PDF-"));
}

void TestEptool::refusesBadFiles_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("reason");
    // Each row holds the file bytes and the exact reason, with field name and byte offset, that
    // must follow the common error prefix.
    QTest::newRow("wrong signature") << QByteArray("PK\x03\x04 not a template", 20)
                                     << QStringLiteral("signature at offset 0: 50 4B instead of 55 AA");
    QTest::newRow("truncated") << QByteArray("\x55\xAA\x00", 3)
                               << QStringLiteral("Zoom at offset 3: the file ends after 3 bytes");
    // A well-formed foreign file except for one cell whose width exceeds the signed 16-bit maximum
    // of 32767.
    foreign::File f;
    f.lines.append(foreign::Line{});
    f.lines[0].cells.append(foreign::Cell{});
    f.lines[0].cells[0].width = 50000;
    QTest::newRow("width above the limit") << foreign::write(f)
                                           << QStringLiteral("line 0, cell 0, Width at offset 112: 50000 is above 32767");
}

// The user's message, then which field is wrong and where, so the template's author can mend it.
void TestEptool::refusesBadFiles()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    const QString bad = m_dir.filePath(QStringLiteral("bad.ept"));
    QFile file(bad);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
    file.close();
    const QString output = m_dir.filePath(QStringLiteral("bad.out"));
    // All three commands must refuse the same file with the same message.
    const QList<QStringList> commands{{QStringLiteral("json"), bad},
                                      {QStringLiteral("render"), bad, output + QStringLiteral(".png")},
                                      {QStringLiteral("resave"), bad, output + QStringLiteral(".ept")}};
    for (const QStringList &args : commands) {
        const Result result = runTool(args);
        QCOMPARE(result.exitCode, 1);
        // The last line: Qt may warn about the environment before.
        QCOMPARE(result.err.trimmed().split(u'\n').last(), QStringLiteral("%1: 打开文件错误: %2").arg(bad, reason));
        // Nothing on stdout and, checked after the loop, no output file: a refused input must not
        // leave partial results behind.
        QVERIFY(result.out.isEmpty());
    }
    QVERIFY(!QFile::exists(output + QStringLiteral(".png")));
    QVERIFY(!QFile::exists(output + QStringLiteral(".ept")));
}

// Loading and saving through the model, as the editor does: only the recomputed fields change.
void TestEptool::resaveKeepsWhatTheFileSays()
{
    foreign::File f;
    f.marginsPx = {40, 41, 42, 43};
    for (int l = 0; l < 2; ++l) {
        foreign::Line line;
        // Each line gets its own user height and a nonzero reserved word, so a resave that dropped
        // or zeroed them would show in the comparison.
        line.userHeight = 17 + l;
        line.reserved = 0x01020304;
        foreign::Cell cell;
        cell.text = QByteArray("\xFF\xD4\xCB") + QByteArray::number(l); // no GBK, then 运
        // A required height that the resave does not keep, which is why the bytes differ at the
        // end.
        cell.requiredHeight = 61;
        line.cells = {cell, cell};
        f.lines.append(line);
    }
    const QByteArray original = foreign::write(f);
    const QString in = m_dir.filePath(QStringLiteral("foreign.ept"));
    const QString out = m_dir.filePath(QStringLiteral("resaved.ept"));
    QFile file(in);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(original);
    file.close();
    const Result result = runTool({QStringLiteral("resave"), in, out});
    QCOMPARE(result.exitCode, 0);
    QFile resaved(out);
    QVERIFY(resaved.open(QIODevice::ReadOnly));
    const QByteArray bytes = resaved.readAll();
    // Same size: the resave writes the same structure and only changes field values.
    QCOMPARE(bytes.size(), original.size());
    QCOMPARE(foreign::withoutRecomputedFields(bytes), foreign::withoutRecomputedFields(original));
    // Proves the recomputed fields really changed, so the comparison above is not between two
    // untouched copies.
    QVERIFY(bytes != original);
}

FREIGHT_TEST_MAIN(TestEptool)
#include "tst_eptool.moc"
