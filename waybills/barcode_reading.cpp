/*
 * Reads barcode texts out of pictures with the zbar C library and turns PDF data into page
 * pictures with Poppler. barcodesInImage copies the picture into a packed grey buffer that zbar
 * scans in place. pdfPages renders pages that a caller can then pass to barcodesInImage one at a
 * time.
 */
#include "barcode_reading.h"

#include <cstring>
#include <memory>
#include <poppler-qt6.h>
#include <zbar.h>

QStringList barcodesInImage(const QImage &image)
{
    using namespace zbar; // the C interface, which the header puts in a namespace for C++
    if (image.isNull())
        return {};
    // zbar reads 8-bit grey rows without padding.
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    const int width = grey.width();
    const int height = grey.height();
    // QImage pads each scan line to a multiple of 4 bytes, so rows are copied one by one into a
    // buffer of exactly width × height bytes. A 101-pixel-wide picture has 104-byte scan lines but
    // only 101-byte rows here.
    QByteArray pixels(qsizetype(width) * height, Qt::Uninitialized);
    for (int y = 0; y < height; ++y)
        std::memcpy(pixels.data() + qsizetype(y) * width, grey.constScanLine(y), size_t(width));

    const std::unique_ptr<zbar_image_scanner_t, decltype(&zbar_image_scanner_destroy)> scanner(
        zbar_image_scanner_create(), zbar_image_scanner_destroy);
    // ZBAR_NONE with ZBAR_CFG_ENABLE switches on every symbology at once, so both linear barcodes
    // and QR codes are decoded.
    zbar_image_scanner_set_config(scanner.get(), ZBAR_NONE, ZBAR_CFG_ENABLE, 1);
    const std::unique_ptr<zbar_image_t, decltype(&zbar_image_destroy)> frame(zbar_image_create(), zbar_image_destroy);
    zbar_image_set_format(frame.get(), zbar_fourcc('Y', '8', '0', '0'));
    zbar_image_set_size(frame.get(), unsigned(width), unsigned(height));
    // With no cleanup handler, zbar reads the buffer without freeing it, so pixels must outlive
    // the scan; it does, because it lives until the function returns.
    zbar_image_set_data(frame.get(), pixels.constData(), size_t(pixels.size()), nullptr);
    QStringList found;
    // zbar_scan_image returns the number of symbols found and a negative value on error, so both
    // no symbols and an error give an empty list.
    if (zbar_scan_image(scanner.get(), frame.get()) > 0)
        for (const zbar_symbol_t *s = zbar_image_first_symbol(frame.get()); s; s = zbar_symbol_next(s))
            found << QString::fromUtf8(zbar_symbol_get_data(s), int(zbar_symbol_get_data_length(s)));
    return found;
}

QList<QImage> pdfPages(const QByteArray &pdf, int dpi, int limit)
{
    const std::unique_ptr<Poppler::Document> document = Poppler::Document::loadFromData(pdf);
    if (!document || document->isLocked())
        return {};
    QList<QImage> pages;
    // A page that fails to load is skipped, so the list can hold fewer pictures than limit and
    // fewer than the document has pages.
    for (int i = 0; i < std::min(document->numPages(), limit); ++i)
        if (const std::unique_ptr<Poppler::Page> page = document->page(i))
            pages << page->renderToImage(dpi, dpi);
    return pages;
}
