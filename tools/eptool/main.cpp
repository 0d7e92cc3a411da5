// eptool: renders a cell report template to PDF or PNG, dumps its model as JSON, or loads and
// saves it through the model as the editor does.
#include "font_substitutes.h"
#include "report_json.h"
#include "report_model.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QPainter>
#include <QPrinter>

#include <cstdio>

namespace {

const char Usage[] = "usage: eptool json <template.ept> [output.json]\n"
                     "       eptool render <template.ept> <output.pdf|output.png> [--dpi N]\n"
                     "       eptool resave <template.ept> <output.ept>\n"
                     "PNG output is rendered at 96 dpi unless --dpi is given; PDF at the printer's resolution.\n";

// Returns exit status 1, so callers can return fail(...) directly; usage errors return 2 instead.
int fail(const QString &message)
{
    std::fprintf(stderr, "%s\n", message.toUtf8().constData());
    return 1;
}

// An empty path writes to standard output, which json uses when no output file is given. A failed
// open or a short write gives false.
bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile out;
    // The comma operator sets the file name and then opens it.
    const bool opened = path.isEmpty() ? out.open(stdout, QIODevice::WriteOnly)
                                       : (out.setFileName(path), out.open(QIODevice::WriteOnly));
    return opened && out.write(bytes) == bytes.size();
}

int dumpJson(const TReportControl &report, const QString &output)
{
    const QByteArray json = QJsonDocument(reportToJson(report)).toJson(QJsonDocument::Indented);
    return writeBytes(output, json) ? 0 : fail(QStringLiteral("cannot write %1").arg(output));
}

int renderPdf(const TReportControl &report, const QString &output)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(output);
    return report.PrintPage(&printer) ? 0 : fail(QStringLiteral("cannot write %1").arg(output));
}

int renderPng(const TReportControl &report, const QString &output, int dpi)
{
    // Page sizes are in logical units at LogicalDpi, so a dpi equal to LogicalDpi gives the page
    // size in pixels, and twice that doubles each side.
    const qreal scale = qreal(dpi) / TReportControl::LogicalDpi;
    QImage image(qRound(report.PageWidth() * scale), qRound(report.PageHeight() * scale), QImage::Format_RGB32);
    // An inch is 0.0254 m, so 96 dpi gives 96 / 0.0254 = 3779.5, rounded to 3780 dots per metre,
    // which is stored in the PNG.
    image.setDotsPerMeterX(qRound(dpi / 0.0254));
    image.setDotsPerMeterY(qRound(dpi / 0.0254));
    // A new Format_RGB32 image has undefined pixels, so it is filled white before painting.
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    report.PaintPrintedPage(painter, image.rect());
    // The painter is ended before saving so every drawing operation has reached the image.
    painter.end();
    return image.save(output, "PNG") ? 0 : fail(QStringLiteral("cannot write %1").arg(output));
}

int resave(const TReportControl &report, const QString &output)
{
    QString error;
    return report.SaveToFile(output, &error) ? 0 : fail(QStringLiteral("%1: %2").arg(output, error));
}

int run(const QStringList &args)
{
    // args[0] is the program name; value(1) gives an empty string when missing, which fails the
    // commands check.
    const QString command = args.value(1);
    const QStringList commands{QStringLiteral("json"), QStringLiteral("render"), QStringLiteral("resave")};
    if (args.size() < 3 || !commands.contains(command))
        return std::fputs(Usage, stderr), 2;
    TReportControl report;
    QString error;
    QString reason;
    // The template is loaded before the rest of the arguments are checked, so a bad template is
    // reported even when the output arguments are wrong.
    if (!report.LoadFromFile(args[2], &error, &reason)) {
        // The user's message first, then what a template author needs to mend the file.
        return fail(error == reason ? QStringLiteral("%1: %2").arg(args[2], error)
                                    : QStringLiteral("%1: %2: %3").arg(args[2], error, reason));
    }
    // With three arguments the JSON goes to standard output, because value(3) is empty; with four
    // it goes to the named file. More arguments fall through to the render check and get the usage
    // text.
    if (command == QLatin1String("json") && args.size() <= 4)
        return dumpJson(report, args.value(3));
    if (command == QLatin1String("resave"))
        return args.size() == 4 ? resave(report, args[3]) : (std::fputs(Usage, stderr), 2);
    // render takes either the output alone, four arguments, or the output plus --dpi N, six
    // arguments.
    if (command != QLatin1String("render") || (args.size() != 4 && args.size() != 6))
        return std::fputs(Usage, stderr), 2;
    const QString &output = args[3];
    // PDF output ignores any --dpi, so render t.ept out.pdf --dpi 300 still renders at the
    // printer's resolution.
    if (output.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        return renderPdf(report, output);
    bool ok = true;
    const int dpi = args.size() == 6 && args[4] == QLatin1String("--dpi") ? args[5].toInt(&ok) : 96;
    // A non-numeric N leaves ok false, and values outside 10 to 1200 are refused. Both cases, and
    // any output not ending in .png, print the usage text.
    if (!ok || dpi < 10 || dpi > 1200 || !output.endsWith(QLatin1String(".png"), Qt::CaseInsensitive))
        return std::fputs(Usage, stderr), 2;
    return renderPng(report, output, dpi);
}

} // namespace

int main(int argc, char *argv[])
{
    // The offscreen platform lets the tool run without a display; a value already set in the
    // environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    installChineseFontSubstitutes();
    return run(QApplication::arguments());
}
