/*
 * Routes every print job to one of three outputs: a fixed PDF file when one is set, the shared
 * QPrinter when a printer is installed, or the user's choice of a PDF file or the preview when
 * none is. Each path hands the caller's Render the printer it prepared, emits printed() only on
 * success, and reports failures through PromptService. The shared QPrinter is created on first use
 * and also lends its page layout to PDF output.
 */
#include "print_service.h"

#include "prompt_service.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <QStandardPaths>

namespace {
const QString PdfFilter = QStringLiteral("PDF文件 (*.pdf)");

// The job title as a file name in the user's documents folder.
QString proposedPdfFile(const QString &jobTitle)
{
    QString name = jobTitle.trimmed();
    // Characters not allowed in Windows file names become "_": "A/B" becomes "A_B".
    static const QRegularExpression unsafe(QStringLiteral("[\\\\/:*?\"<>|]"));
    name.replace(unsafe, QStringLiteral("_"));
    // A title that is blank after trimming gets a fixed default name.
    if (name.isEmpty())
        name = QStringLiteral("打印");
    return QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)).filePath(name + ".pdf");
}

void reportFailure(QWidget *parent, const QString &reason)
{
    PromptService::instance().warning(parent, QStringLiteral("打印失败：") + reason, QStringLiteral("打印"));
}
} // namespace

PrintService &PrintService::instance()
{
    // Owned by the application, so the printer goes before the print system does.
    static QPointer<PrintService> service;
    if (!service)
        service = new PrintService(QCoreApplication::instance());
    return *service;
}

PrintService::PrintService(QObject *parent)
    : QObject(parent), printerInstalled([] { return !QPrinterInfo::availablePrinterNames().isEmpty(); })
{
}

PrintService::~PrintService() = default;

QPrinter &PrintService::printer()
{
    // Created on first use at high resolution with A4 paper; later jobs reuse it, so settings the
    // user changes in between stay.
    if (!m_printer) {
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        m_printer->setPageSize(QPageSize(QPageSize::A4));
    }
    return *m_printer;
}

bool PrintService::print(const QString &jobTitle, const Render &render, QWidget *parent)
{
    // A set PDF output takes precedence, so no dialog opens.
    if (!m_pdfOutput.isEmpty())
        return printToPdf(jobTitle, render, m_pdfOutput, parent);
    if (!printerInstalled())
        return printWithoutPrinter(jobTitle, render, parent);
    return printOnPrinter(jobTitle, render, parent);
}

bool PrintService::printWithoutPrinter(const QString &jobTitle, const Render &render, QWidget *parent)
{
    PromptService &prompts = PromptService::instance();
    // The index follows the button list: 0 is the PDF file and 1 the preview; no value means the
    // prompt was dismissed.
    const std::optional<int> choice =
        prompts.choose(parent, QStringLiteral("没有找到打印机。可以打印到PDF文件，或者先预览。"),
                       {QStringLiteral("打印到PDF文件"), QStringLiteral("打印预览")}, QStringLiteral("打印"));
    if (!choice)
        return false;
    if (*choice == 1)
        return preview(jobTitle, render, parent);
    const QString file =
        prompts.saveFileName(parent, QStringLiteral("打印到PDF文件"), PdfFilter, proposedPdfFile(jobTitle));
    // An empty name means the save dialog was cancelled; that counts as nothing printed, with no
    // message.
    return !file.isEmpty() && printToPdf(jobTitle, render, file, parent);
}

bool PrintService::printOnPrinter(const QString &jobTitle, const Render &render, QWidget *parent)
{
    QPrinter &target = printer();
    target.setDocName(jobTitle);
    // isValid() is tested first, so render never runs on an unusable printer; both failures give
    // the same message naming the printer.
    if (!target.isValid() || !render(target)) {
        reportFailure(parent, QStringLiteral("打印机“%1”无法开始打印，请检查它是否已连接并开启。")
                                  .arg(target.printerName()));
        return false;
    }
    emit printed(jobTitle);
    return true;
}

bool PrintService::preview(const QString &jobTitle, const Render &render, QWidget *parent)
{
    // The preview honours the PDF output too, so it writes the file instead of opening a modal
    // dialog.
    if (!m_pdfOutput.isEmpty())
        return printToPdf(jobTitle, render, m_pdfOutput, parent);
    QPrinter &target = printer();
    target.setDocName(jobTitle);
    QPrintPreviewDialog dialog(&target, parent);
    dialog.setWindowTitle(jobTitle);
    // The dialog calls render whenever it needs the pages. Capturing render by reference holds
    // because the dialog lives only within this call.
    connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&render](QPrinter *p) { render(*p); });
    // Accepted means the user printed from the dialog; closing it counts as nothing printed.
    const bool accepted = dialog.exec() == QDialog::Accepted;
    if (accepted)
        emit printed(jobTitle);
    return accepted;
}

bool PrintService::printToPdf(const QString &jobTitle, const Render &render, const QString &file, QWidget *parent)
{
    // QPrinter says only that it could not start; opening the file first tells why.
    if (QFile probe(file); !probe.open(QIODevice::WriteOnly)) {
        reportFailure(parent, QStringLiteral("无法写入文件“%1”，请检查文件夹是否存在、是否允许写入，"
                                             "以及文件是否被其他程序打开。")
                                  .arg(QDir::toNativeSeparators(file)));
        return false;
    }
    // A separate QPrinter takes only the page layout from the shared one, so the shared printer
    // keeps its own output settings.
    QPrinter pdf(QPrinter::HighResolution);
    pdf.setOutputFormat(QPrinter::PdfFormat);
    pdf.setOutputFileName(file);
    pdf.setPageLayout(printer().pageLayout());
    pdf.setDocName(jobTitle);
    if (!render(pdf)) {
        reportFailure(parent, QStringLiteral("无法生成PDF文件“%1”。").arg(QDir::toNativeSeparators(file)));
        return false;
    }
    emit printed(jobTitle);
    return true;
}
