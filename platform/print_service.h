#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QPrinter;
class QWidget;

// Every print and preview of the program goes through here. It keeps the printer
// settings that all print jobs share; pointed at a PDF file (tests, the command-line
// tool), print and preview both write that file and no dialog is shown.
//
// On a machine without a printer, printing offers the preview or a PDF file instead. A job
// that fails is reported with its reason through the prompt service.
class PrintService : public QObject
{
    Q_OBJECT
public:
    // Paints the whole job onto the printer it is given, starting its own QPainter;
    // false when the painter could not start on it.
    using Render = std::function<bool(QPrinter &)>;

    static PrintService &instance();
    ~PrintService() override;

    // Settings shared by all jobs (printer, paper, orientation).
    QPrinter &printer();
    // Non-empty: every job is written to this PDF file instead.
    void setPdfOutput(const QString &path) { m_pdfOutput = path; }
    const QString &pdfOutput() const { return m_pdfOutput; }
    // Whether the machine has a printer; tests replace it.
    std::function<bool()> printerInstalled;

    // Prints at once, or what the user chose instead when there is no printer; false when
    // nothing was printed (cancelled, or failed after the reason was shown).
    bool print(const QString &jobTitle, const Render &render, QWidget *parent = nullptr);
    // Shows the preview, from which the user may print; true when something was printed.
    bool preview(const QString &jobTitle, const Render &render, QWidget *parent = nullptr);
    // Writes the job to a PDF file; false after the reason was shown.
    bool printToPdf(const QString &jobTitle, const Render &render, const QString &file, QWidget *parent = nullptr);

signals:
    void printed(const QString &jobTitle);

private:
    explicit PrintService(QObject *parent);
    bool printWithoutPrinter(const QString &jobTitle, const Render &render, QWidget *parent);
    bool printOnPrinter(const QString &jobTitle, const Render &render, QWidget *parent);

    std::unique_ptr<QPrinter> m_printer;
    QString m_pdfOutput;
};
