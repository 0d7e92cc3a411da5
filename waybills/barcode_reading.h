#pragma once

#include <QImage>
#include <QStringList>

// The texts of the barcodes and QR codes in a picture, as a hand scanner would read them;
// empty when none decodes.
QStringList barcodesInImage(const QImage &image);
