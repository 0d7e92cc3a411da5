// Feeds arbitrary bytes to the template reader. Besides crashes and sanitizer reports it
// traps when the reader and the model disagree, when what they accept does not survive a
// write and a second read unchanged, or when an untouched report does not write back every
// field a reader keeps.
#include "ept_format.h"
#include "font_substitutes.h"
#include "report_model.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "ept_fuzz";
    static char *argv[] = {name, nullptr};
    new QApplication(argc, argv);
    installChineseFontSubstitutes();
    return 0;
}

namespace {

void check(bool condition, const char *what)
{
    if (condition)
        return;
    std::fprintf(stderr, "broken: %s\n", what);
    __builtin_trap();
}

// The fields a load and save must not change: the recomputed ones are cleared, and the two
// values the model normalises (widths below 10, half-negative owner references) normalised.
ept::File keptFields(ept::File f)
{
    f.zoom = f.pageWidth = f.pageHeight = 0;
    for (ept::Line &line : f.lines) {
        line.index = line.contentHeight = line.top = 0;
        line.lineRect = {};
        for (ept::Cell &c : line.cells) {
            c.index = c.left = 0;
            c.cellRect = c.textRect = {};
            c.width = std::max(c.width, 10);
            if (c.owner.isNone())
                c.owner = {};
            if (!c.owner.isNone() || !c.merged.isEmpty())
                c.requiredHeight = 0;
            if (!c.merged.isEmpty())
                c.blockHeight = 0;
        }
    }
    return f;
}

void paintSmall(const TReportControl &report)
{
    QImage image(report.PageWidth() / 4 + 1, report.PageHeight() / 4 + 1, QImage::Format_RGB32);
    QPainter painter(&image);
    report.PaintPrintedPage(painter, image.rect());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(data, qsizetype(size));
    const std::optional<ept::File> parsed = ept::parse(bytes);
    if (parsed) {
        const std::optional<ept::File> again = ept::parse(ept::serialize(*parsed));
        check(again && *again == *parsed, "a written file reads back as it was read");
    }

    TReportControl report;
    QString reason;
    const bool loaded = report.LoadFromData(bytes, nullptr, &reason);
    check(!loaded || parsed, "the model loads only what the reader accepts");
    check(loaded || !parsed || reason.contains(QLatin1String("in which a report can be laid out")),
          "the model refuses beyond the reader only reports too tall to lay out");
    if (!loaded)
        return 0;
    const QByteArray saved = report.SaveToData();
    const std::optional<ept::File> written = ept::parse(saved);
    check(written && keptFields(*written) == keptFields(*parsed), "an untouched report writes back every kept field");
    TReportControl copy;
    check(copy.LoadFromData(saved) && copy.SaveToData() == saved, "a saved report reloads byte for byte");
    paintSmall(report);
    return 0;
}
