// Times loading of .ept templates: the extreme shapes a valid file can take, the worst shapes
// that fit in 8 KB, and any files given on the command line (folders are searched for *.ept).
// Usage: bench_ept_load [--write DIR] [FILE|DIR]...   --write keeps the generated files.
#include "ept_format.h"
#include "font_substitutes.h"
#include "gbk_codec.h"
#include "report_model.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>

#include <cstdio>

namespace {

// Files below this size are the ones the bound is about: generated cases fill up to it, and given
// files at or above it are skipped.
constexpr qsizetype SmallFile = 8 * 1024;

// The default height is negative, which in the lfHeight convention asks for a character height;
// cellHeightFont passes the positive value to ask for a cell height instead.
ept::Cell cell(qint32 width, const QString &text, qint32 fontHeight = -ept::MaxFontHeight)
{
    ept::Cell c;
    c.width = width;
    // The text is encoded to GBK and cut at the byte cap, so each Chinese character counts as two
    // bytes.
    c.text = gbk::encode(text, ept::MaxTextBytes);
    c.font.lfHeight = fontHeight;
    return c;
}

ept::File page()
{
    ept::File f;
    f.marginsPx = {77, 77, 77, 77};
    f.marginsMm = {20, 20, 20, 20};
    return f;
}

// Lines of one cell each, as many as fit in maxBytes (or exactly count when maxBytes is 0).
QByteArray linesOf(const ept::Cell &c, int count, qsizetype maxBytes = 0)
{
    ept::File f = page();
    ept::Line line;
    line.userHeight = 22;
    line.cells = {c};
    for (int i = 0; i < count; ++i) {
        f.lines.append(line);
        // A line stays only if the whole file still fits; the one crossing maxBytes is removed and
        // the loop stops, giving the most whole lines under the limit, at most count.
        if (maxBytes > 0 && ept::serialize(f).size() > maxBytes) {
            f.lines.removeLast();
            break;
        }
    }
    return ept::serialize(f);
}

QByteArray block(int mergedCells, const ept::Cell &top)
{
    ept::File f = page();
    ept::Line first;
    first.cells = {top};
    f.lines.append(first);
    for (int l = 1; l <= mergedCells; ++l) {
        ept::Line line;
        line.cells = {cell(top.width, {})};
        line.cells[0].owner = {0, 0};
        f.lines[0].cells[0].merged.append({l, 0});
        f.lines.append(line);
    }
    return ept::serialize(f);
}

// One line of cells, each in a font family of its own that no machine has.
QByteArray unknownFaces(qsizetype maxBytes)
{
    ept::File f = page();
    f.lines.append(ept::Line{});
    // No upper bound: the loop ends only when the file outgrows maxBytes, and each cell names a
    // different face, so every cell is an unknown family of its own.
    for (int i = 0;; ++i) {
        ept::Cell c = cell(30, QStringLiteral("运费合计 Freight"), -40);
        c.font.lfFaceName = "NoSuchFace" + QByteArray::number(i);
        f.lines[0].cells.append(c);
        if (ept::serialize(f).size() > maxBytes) {
            f.lines[0].cells.removeLast();
            return ept::serialize(f);
        }
    }
}

struct Case
{
    QString name;
    QByteArray data;
};

QList<Case> generated()
{
    // Each string is sized to the byte cap: MaxTextBytes line breaks, half as many Chinese
    // characters at two GBK bytes each, and MaxTextBytes Latin letters.
    const QString breaks(ept::MaxTextBytes, u'\n');
    const QString chinese(ept::MaxTextBytes / 2, u'运');
    const QString latin(ept::MaxTextBytes, u'W');
    QString words;
    // Stops before a further 'a ' would pass the cap: a 1,000-byte cap gives 500 repetitions.
    while (words.size() + 2 <= ept::MaxTextBytes)
        words += QStringLiteral("a ");
    // Scripts GBK holds that need fallback fonts: kana, Cyrillic, Greek, box drawing.
    QString scripts;
    // Grows until the encoding reaches 40 bytes below the cap; the last repetition may overshoot,
    // and cell then cuts the text at the cap.
    while (gbk::encode(scripts).size() < ept::MaxTextBytes - 40)
        scripts += QStringLiteral("ひらがなカタカナДобрыйΑλφα┌─┐运费");
    ept::Cell blockTop = cell(100, breaks);
    ept::Cell cellHeightFont = cell(60, chinese, ept::MaxFontHeight);
    return {
        {QStringLiteral("2,000 lines of 1,000 line breaks at the largest font"), linesOf(cell(200, breaks), 2000)},
        {QStringLiteral("2,000 cells of 500 characters at the largest font"), linesOf(cell(300, chinese), 2000)},
        {QStringLiteral("one block of 9,999 merged cells"), block(9999, cell(100, QStringLiteral("x")))},
        {QStringLiteral("< 8 KB: line breaks at the largest font"), linesOf(cell(200, breaks), 100, SmallFile)},
        {QStringLiteral("< 8 KB: Chinese wrapped by the character"), linesOf(cell(300, chinese), 100, SmallFile)},
        {QStringLiteral("< 8 KB: Latin without spaces, narrow"), linesOf(cell(40, latin), 100, SmallFile)},
        {QStringLiteral("< 8 KB: one-letter words"), linesOf(cell(500, words), 100, SmallFile)},
        {QStringLiteral("< 8 KB: mixed scripts (fallback fonts)"), linesOf(cell(400, scripts), 100, SmallFile)},
        {QStringLiteral("< 8 KB: cell-height fonts"), linesOf(cellHeightFont, 100, SmallFile)},
        {QStringLiteral("< 8 KB: a block of all lines, tall text"), block(30, blockTop)},
        {QStringLiteral("< 8 KB: unknown font faces"), unknownFaces(SmallFile)},
    };
}

QList<Case> filesFrom(const QStringList &paths)
{
    QList<Case> cases;
    // Files that cannot be opened are dropped without notice and appear in no count.
    const auto add = [&cases](const QString &path) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            cases.append({path, file.readAll()});
    };
    for (const QString &path : paths) {
        if (!QFileInfo(path).isDir()) {
            add(path);
            continue;
        }
        // Every regular file under the folder and its subfolders is taken, whatever its extension.
        QDirIterator it(path, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            add(it.next());
    }
    return cases;
}

struct Timing
{
    bool loaded = false;
    double ms = 0;
};

Timing timeLoad(const QByteArray &data)
{
    // A fresh report for each load; only LoadFromData runs inside the timer, not the construction.
    TReportControl report;
    QElapsedTimer timer;
    timer.start();
    const bool loaded = report.LoadFromData(data);
    return {loaded, timer.nsecsElapsed() / 1e6};
}

} // namespace

int main(int argc, char *argv[])
{
    // Always offscreen, overriding any platform the caller set.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    installChineseFontSubstitutes();
    QStringList args = QApplication::arguments().mid(1);
    QString writeTo;
    // --write counts only as the first argument and takes the next one as its folder; everything
    // after is files or folders.
    if (args.size() >= 2 && args[0] == QLatin1String("--write")) {
        writeTo = args[1];
        args = args.mid(2);
    }

    std::printf("| file | bytes | result | load ms |\n|---|---:|---|---:|\n");
    for (const Case &c : generated()) {
        if (!writeTo.isEmpty()) {
            static const QRegularExpression nonWord(QStringLiteral("[^A-Za-z0-9]+"));
            // The case name becomes a file stem: '< 8 KB: cell-height fonts' turns into ' 8 KB
            // cell height fonts', is trimmed, and is written as 8-KB-cell-height-fonts.ept.
            const QString stem = QString(c.name).replace(nonWord, QStringLiteral(" ")).trimmed().replace(u' ', u'-');
            QFile out(QDir(writeTo).filePath(stem + QStringLiteral(".ept")));
            if (out.open(QIODevice::WriteOnly))
                out.write(c.data);
        }
        const Timing t = timeLoad(c.data);
        std::printf("| %s | %lld | %s | %.0f |\n", qPrintable(c.name), qlonglong(c.data.size()),
                    t.loaded ? "loaded" : "refused", t.ms);
    }

    // Given files: the slowest valid one under 8 KB is what the bound is about.
    const QList<Case> files = filesFrom(args);
    int small = 0, valid = 0;
    double slowest = 0;
    QString slowestName;
    for (const Case &c : files) {
        // Files of 8 KB or more are skipped outright and counted nowhere.
        if (c.data.size() >= SmallFile)
            continue;
        ++small;
        const Timing t = timeLoad(c.data);
        valid += t.loaded;
        // Refused files never count as slowest; if none loads, the summary shows 0 ms and an empty
        // name.
        if (t.loaded && t.ms > slowest) {
            slowest = t.ms;
            slowestName = c.name;
        }
    }
    // Nothing is printed when no files were given or none could be read.
    if (!files.isEmpty())
        std::printf("\n%d files under 8 KB, %d valid; slowest load %.0f ms (%s)\n", small, valid, slowest,
                    qPrintable(slowestName));
    return 0;
}
