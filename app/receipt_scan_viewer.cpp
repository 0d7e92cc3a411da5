/*
 * Shows a waybill's receipt scan. showReceiptScan loads it and says so when there is none. A PDF
 * goes to the desktop's reader through a temporary copy, and anything else opens in a non-modal
 * ReceiptScanViewer. The viewer decodes the bytes once into m_image and, on every resize, scales
 * the pixmap again from that image to the label's current size.
 */
#include "receipt_scan_viewer.h"

#include "prompt_service.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QLabel>
#include <QLocale>
#include <QTemporaryFile>
#include <QUrl>
#include <QVBoxLayout>

namespace {

void openPdf(QWidget *parent, const ReceiptScans::Scan &scan)
{
    // Created readable by its owner only; kept until the program ends, as the reader may
    // still be reading it.
    auto *copy = new QTemporaryFile(QDir::temp().filePath(QStringLiteral("receipt-XXXXXX.pdf")), qApp);
    // A failed open, a short write and a failed flush all count as failure. The error text is read
    // before the object is deleted, which also removes its file.
    if (!copy->open() || copy->write(scan.content) != scan.content.size() || !copy->flush()) {
        const QString reason = copy->errorString();
        delete copy;
        return PromptService::instance().warning(parent, QStringLiteral("无法写出回单扫描件：%1").arg(reason));
    }
    // Closing puts every byte on disk before the reader opens the file. The object stays alive as
    // a child of the application, so the file lasts until the program ends.
    copy->close();
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(copy->fileName())))
        PromptService::instance().warning(parent, QStringLiteral("没有可以打开PDF文件的程序。"));
}

} // namespace

ReceiptScanViewer::ReceiptScanViewer(const QString &billCode, const ReceiptScans::Scan &scan, QWidget *parent)
    : QDialog(parent), m_image(QImage::fromData(scan.content)), m_picture(new QLabel)
{
    setObjectName(QStringLiteral("FmReceiptScan"));
    // The viewer deletes itself when closed, since showReceiptScan keeps no pointer to it.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("回单扫描件 - %1").arg(billCode));
    m_picture->setObjectName(QStringLiteral("Picture"));
    m_picture->setAlignment(Qt::AlignCenter);
    m_picture->setMinimumSize(200, 200);
    // With an ignored size policy the pixmap's size cannot push the label or the window larger;
    // the label takes what the layout gives it, at least 200×200.
    m_picture->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    auto *about = new QLabel(QStringLiteral("%1    %2    %3 %4")
                                 .arg(scan.fileName, QLocale().formattedDataSize(scan.content.size()), scan.attachedBy,
                                      scan.attachedAt.toString(QStringLiteral("yyyy-MM-dd hh:mm"))));
    about->setObjectName(QStringLiteral("About"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_picture, 1);
    layout->addWidget(about);
    resize(720, 560);
}

void ReceiptScanViewer::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    fit();
}

void ReceiptScanViewer::fit()
{
    // Scaling always starts from the decoded image, so repeated resizing loses no quality.
    // Example: a 1000×500 image in a 700×500 label is drawn at 700×350.
    m_picture->setPixmap(QPixmap::fromImage(m_image).scaled(m_picture->contentsRect().size(), Qt::KeepAspectRatio,
                                                            Qt::SmoothTransformation));
}

void showReceiptScan(QWidget *parent, Database &db, int submitBillId, const QString &billCode)
{
    const std::optional<ReceiptScans::Scan> scan = ReceiptScans::load(db, submitBillId);
    if (!scan)
        return PromptService::instance().information(parent, QStringLiteral("托运单“%1”还没有回单扫描件。").arg(billCode));
    if (scan->isPdf())
        return openPdf(parent, *scan);
    // Shown non-modally, so the window it was opened from stays usable.
    auto *viewer = new ReceiptScanViewer(billCode, *scan, parent);
    viewer->show();
}
