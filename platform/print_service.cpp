#include "print_service.h"

#include <QCoreApplication>
#include <QPointer>
#include <QPrintPreviewDialog>
#include <QPrinter>

PrintService &PrintService::instance()
{
    // Owned by the application, so the printer goes before the print system does.
    static QPointer<PrintService> service;
    if (!service)
        service = new PrintService(QCoreApplication::instance());
    return *service;
}

PrintService::PrintService(QObject *parent) : QObject(parent) {}

PrintService::~PrintService() = default;

QPrinter &PrintService::printer()
{
    if (!m_printer) {
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        m_printer->setPageSize(QPageSize(QPageSize::A4));
    }
    return *m_printer;
}

bool PrintService::print(const QString &jobTitle, const Render &render)
{
    if (!m_pdfOutput.isEmpty())
        return printToPdf(jobTitle, render);
    QPrinter &target = printer();
    if (!target.isValid())
        return false;
    target.setDocName(jobTitle);
    if (!render(target))
        return false;
    emit printed(jobTitle);
    return true;
}

bool PrintService::preview(const QString &jobTitle, const Render &render, QWidget *parent)
{
    if (!m_pdfOutput.isEmpty())
        return printToPdf(jobTitle, render);
    QPrinter &target = printer();
    target.setDocName(jobTitle);
    QPrintPreviewDialog dialog(&target, parent);
    dialog.setWindowTitle(jobTitle);
    connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&render](QPrinter *p) { render(*p); });
    const bool accepted = dialog.exec() == QDialog::Accepted;
    if (accepted)
        emit printed(jobTitle);
    return accepted;
}

bool PrintService::printToPdf(const QString &jobTitle, const Render &render)
{
    QPrinter pdf(QPrinter::HighResolution);
    pdf.setOutputFormat(QPrinter::PdfFormat);
    pdf.setOutputFileName(m_pdfOutput);
    pdf.setPageLayout(printer().pageLayout());
    pdf.setDocName(jobTitle);
    if (!render(pdf))
        return false;
    emit printed(jobTitle);
    return true;
}
