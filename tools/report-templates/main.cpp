// report-templates: writes the shipped print templates into a folder.
#include "font_substitutes.h"
#include "report_model.h"
#include "waybill_template.h"

#include <QApplication>
#include <QDir>
#include <QPageLayout>
#include <QPageSize>

#include <cstdio>

int main(int argc, char *argv[])
{
    // The offscreen platform is set only when the environment names none, so the tool runs without
    // a display while a caller's own choice still stands.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    if (args.size() != 2) {
        std::fputs("usage: report-templates <folder>\n", stderr);
        return 2;
    }
    installChineseFontSubstitutes();
    // Each entry pairs the file name written into the folder with the function that lays that
    // template out on an empty report.
    const struct {
        const char *file;
        void (*build)(TReportControl &);
    } templates[] = {{"submitbill.ept", buildWaybillTemplate},
                     {"submitbill_t.ept", buildPrePrintedWaybillTemplate},
                     {"consignbill.ept", buildManifestTemplate},
                     {"label.ept", buildLabelTemplate}};
    for (const auto &t : templates) {
        TReportControl report;
        // Only the label gets its own page before it is built: 100 × 70 mm portrait with zero
        // margins; the other templates keep the report's default page.
        if (t.build == buildLabelTemplate)
            report.SetPageLayout(QPageLayout(QPageSize(QSizeF(100, 70), QPageSize::Millimeter), QPageLayout::Portrait,
                                             QMarginsF(), QPageLayout::Millimeter));
        t.build(report);
        QString error;
        const QString path = QDir(args[1]).filePath(QString::fromLatin1(t.file));
        // The loop stops at the first template that cannot be saved and returns 1; files written
        // before it stay in the folder.
        if (!report.SaveToFile(path, &error)) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(path), qPrintable(error));
            return 1;
        }
    }
    return 0;
}
