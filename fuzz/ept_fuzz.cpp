// Feeds arbitrary bytes to the template reader. Besides crashes and sanitizer reports it
// traps when the reader and the model disagree, or when what they accept does not
// survive a write and a second read unchanged.
#include "ept_format.h"
#include "font_substitutes.h"
#include "report_model.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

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
    check(report.LoadFromData(bytes) == parsed.has_value(), "the model accepts what the reader accepts");
    if (!parsed)
        return 0;
    const QByteArray saved = report.SaveToData();
    TReportControl copy;
    check(copy.LoadFromData(saved) && copy.SaveToData() == saved, "a saved report reloads byte for byte");
    paintSmall(report);
    return 0;
}
