#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QStringList>

// The texts of the barcodes and QR codes in a picture, as a hand scanner would read them;
// empty when none decodes.
QStringList barcodesInImage(const QImage &image);

// The first `limit` pages of a PDF as pictures at `dpi`; none when it does not open.
QList<QImage> pdfPages(const QByteArray &pdf, int dpi, int limit);
