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

    // Prints at once; false when no printer is available or the job could not start.
    bool print(const QString &jobTitle, const Render &render);
    // Shows the preview, from which the user may print; true when something was printed.
    bool preview(const QString &jobTitle, const Render &render, QWidget *parent = nullptr);

signals:
    void printed(const QString &jobTitle);

private:
    explicit PrintService(QObject *parent);
    bool printToPdf(const QString &jobTitle, const Render &render);

    std::unique_ptr<QPrinter> m_printer;
    QString m_pdfOutput;
};
