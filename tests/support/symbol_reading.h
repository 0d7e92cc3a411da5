#pragma once

#include <QImage>
#include <QList>
#include <QStringList>

// Barcodes read back by an independent decoder (zbar's zbarimg), so a test sees what a
// scanner would: "CODE-128:TY9-1", "QR-Code:FH7", sorted.
QStringList symbolsInImage(const QImage &image);
// The same for every page of a PDF, rasterised at dpi; also the pages' sizes in pixels.
QList<QStringList> symbolsOnPages(const QString &pdf, int dpi, QList<QSize> *pageSizes = nullptr);
