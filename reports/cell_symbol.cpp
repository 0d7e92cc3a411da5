#include "cell_symbol.h"

#include <QPainter>

#include <zint.h>

#include <cmath>
#include <memory>

namespace {

constexpr char Tag[] = "symbol=";

struct SymbolName
{
    CellSymbol symbol;
    const char *name;
};
constexpr SymbolName Names[] = {{CellSymbol::Code128, "code128"}, {CellSymbol::QrCode, "qrcode"}};

// Wider bars scan no better and look odd in a wide cell.
constexpr qreal MaxModule = 2.0;

struct SymbolDeleter
{
    void operator()(zint_symbol *s) const { ZBarcode_Delete(s); }
};
using Symbol = std::unique_ptr<zint_symbol, SymbolDeleter>;

// The symbol as rectangles in units of one module, quiet zones included; null when the data
// cannot be encoded.
Symbol encode(CellSymbol kind, const QString &data)
{
    Symbol s(ZBarcode_Create());
    if (!s)
        return nullptr;
    s->symbology = kind == CellSymbol::QrCode ? BARCODE_QRCODE : BARCODE_CODE128;
    s->input_mode = UNICODE_MODE;
    s->show_hrt = 0;
    s->output_options |= BARCODE_QUIET_ZONES;
    s->scale = 0.5f; // a module is two units at scale 1
    const QByteArray utf8 = data.toUtf8();
    const int error = ZBarcode_Encode_and_Buffer_Vector(
        s.get(), reinterpret_cast<const unsigned char *>(utf8.constData()), int(utf8.size()), 0);
    if (error >= ZINT_ERROR || !s->vector)
        return nullptr;
    return s;
}

// The largest module, in logical units, that is a whole number of device pixels and lets
// `modules` of them fit into `room`; zero when not even one pixel each fits.
qreal wholePixelModule(qreal room, qreal modules, qreal pixelsPerUnit)
{
    const qreal pixels = std::floor(room * pixelsPerUnit / modules);
    return pixels < 1 ? 0 : std::min(pixels / pixelsPerUnit, std::max(MaxModule, 1 / pixelsPerUnit));
}

qreal alignedStart(qreal from, qreal room, qreal used, int horzAlign)
{
    const qreal free = room - used;
    return from + (horzAlign == 1 ? free / 2 : horzAlign == 2 ? free : 0);
}

} // namespace

CellSymbol symbolOfTrailer(QByteArrayView afterNul)
{
    if (!afterNul.startsWith(Tag))
        return CellSymbol::Text;
    const QByteArrayView name = afterNul.sliced(sizeof(Tag) - 1);
    for (const SymbolName &n : Names) {
        if (name == n.name)
            return n.symbol;
    }
    return CellSymbol::Text;
}

QByteArray symbolTrailer(CellSymbol symbol)
{
    for (const SymbolName &n : Names) {
        if (n.symbol == symbol)
            return QByteArray(1, '\0') + Tag + n.name;
    }
    return {};
}

QStringList symbolCaptions()
{
    return {QStringLiteral("文字"), QStringLiteral("条码（Code 128）"), QStringLiteral("二维码")};
}

bool drawSymbol(QPainter &painter, const QRectF &rect, CellSymbol symbol, const QString &data, const QColor &colour,
                int horzAlign)
{
    if (symbol == CellSymbol::Text || data.isEmpty() || rect.isEmpty())
        return false;
    const Symbol s = encode(symbol, data);
    if (!s)
        return false;
    const QTransform device = painter.deviceTransform();
    const qreal pixelsX = std::hypot(device.m11(), device.m12());
    const qreal pixelsY = std::hypot(device.m21(), device.m22());
    const qreal modulesX = s->vector->width;
    const qreal modulesY = s->vector->height;
    qreal moduleX = 0, moduleY = 0;
    if (symbol == CellSymbol::QrCode) {
        moduleX = std::min(wholePixelModule(rect.width(), modulesX, pixelsX),
                           wholePixelModule(rect.height(), modulesY, pixelsY));
        moduleY = moduleX;
    } else {
        moduleX = wholePixelModule(rect.width(), modulesX, pixelsX);
        moduleY = rect.height() / modulesY; // bar height is free
    }
    if (moduleX <= 0 || moduleY <= 0)
        return false;
    // Start on a device pixel so that every edge after it falls on one too.
    const qreal x = std::round(alignedStart(rect.x(), rect.width(), moduleX * modulesX, horzAlign) * pixelsX) / pixelsX;
    const qreal y = rect.y() + (rect.height() - moduleY * modulesY) / 2;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (const zint_vector_rect *r = s->vector->rectangles; r; r = r->next)
        painter.fillRect(QRectF(x + r->x * moduleX, y + r->y * moduleY, r->width * moduleX, r->height * moduleY), colour);
    painter.restore();
    return true;
}
