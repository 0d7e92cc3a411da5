#pragma once

#include "receipt_scans.h"

#include <QDialog>
#include <QImage>

class Database;
class QLabel;

// A waybill's receipt scan in a window of its own, the image scaled to fit; it stays open
// beside the window it was opened from, and closes with it.
class ReceiptScanViewer : public QDialog
{
    Q_OBJECT
public:
    ReceiptScanViewer(const QString &billCode, const ReceiptScans::Scan &scan, QWidget *parent);

    const QImage &image() const { return m_image; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void fit();

    QImage m_image;
    QLabel *m_picture;
};

// "查看扫描件": the waybill's scan; a PDF opens in the desktop's PDF reader from a private
// temporary copy, removed when the program ends. Says so when the waybill has no scan.
void showReceiptScan(QWidget *parent, Database &db, int submitBillId, const QString &billCode);
