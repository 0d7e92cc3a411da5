/*
 * Draws a QPushButton entirely by itself from one of three Look records and adds dialog-style keys
 * and results. Every setter stores its value through change(), which also schedules a repaint.
 * paintEvent picks the look from the enabled state, hover and focus, asks PlaceGlyphAndText for
 * positions, then draws the background, a glyph and caption shifted while pressed, and the border.
 * Enter and Escape arrive through three QShortcuts that SetDefault and SetCancel switch on, and
 * every click runs through click(), whose clicked signal reaches applyModalResult first.
 */
#include "qel_button.h"

#include <QBitmap>
#include <QDialog>
#include <QKeyEvent>
#include <QPainter>
#include <QShortcut>

namespace {

constexpr int LightenStep = 96;
// 159 + 96 = 255, so a channel at or below the limit never passes 255 after the step; 128 becomes
// 224 and 160 jumps straight to 255.
constexpr int LightenLimit = 159;

// A glyph twice as wide as high holds the normal and the disabled image side by side.
QPixmap leftHalfOfDouble(const QPixmap &glyph)
{
    if (!glyph.isNull() && glyph.width() == 2 * glyph.height())
        return glyph.copy(0, 0, glyph.height(), glyph.height());
    return glyph;
}

// Opaque bitmaps are drawn without the colour of their bottom-left pixel.
QPixmap transparentGlyph(const QPixmap &glyph)
{
    if (glyph.isNull() || glyph.hasAlphaChannel())
        return glyph;
    QPixmap masked = glyph;
    const QColor key = glyph.toImage().pixelColor(0, glyph.height() - 1);
    masked.setMask(glyph.createMaskFromColor(key, Qt::MaskInColor));
    return masked;
}

void hLine(QPainter &painter, const QColor &color, int x1, int x2, int y)
{
    painter.setPen(color);
    painter.drawLine(x1, y, x2, y);
}

void vLine(QPainter &painter, const QColor &color, int x, int y1, int y2)
{
    painter.setPen(color);
    painter.drawLine(x, y1, x, y2);
}

// A frame of one pixel on rectangle r: top and left edges in one colour, bottom and right in another.
void frame(QPainter &painter, const QRect &r, const QColor &topLeft, const QColor &bottomRight)
{
    hLine(painter, topLeft, r.left(), r.right(), r.top());
    vLine(painter, topLeft, r.left(), r.top(), r.bottom());
    // Bottom and right are drawn last, so the top-right and bottom-left corner pixels take the
    // bottomRight colour.
    hLine(painter, bottomRight, r.left(), r.right(), r.bottom());
    vLine(painter, bottomRight, r.right(), r.top(), r.bottom());
}

} // namespace

TQelButton::TQelButton(QWidget *parent) : TQelButton(QString(), parent) {}

TQelButton::TQelButton(const QString &caption, QWidget *parent)
    : QPushButton(caption, parent)
    , m_defaultReturn(new QShortcut(QKeySequence(Qt::Key_Return), this))
    , m_defaultEnter(new QShortcut(QKeySequence(Qt::Key_Enter), this))
    , m_cancelKey(new QShortcut(QKeySequence(Qt::Key_Escape), this))
{
    resize(75, 25);
    setFocusPolicy(Qt::StrongFocus);
    QFont font(QStringLiteral("宋体"));
    font.setPointSize(9);
    setFont(font);

    m_normal.color = QColor(192, 192, 200);
    m_normal.font = font;
    m_normal.fontColor = Qt::black;
    // Equal raised and lowered colours make the normal look's default bsLine border one flat
    // colour.
    m_normal.borderRaisedColor = m_normal.borderLoweredColor = QColor(128, 128, 0);
    m_hot.color = QColor(208, 216, 200);
    m_hot.font = font;
    m_hot.font.setUnderline(true);
    m_hot.fontColor = QColor(0, 0, 255);
    m_hot.borderRaisedColor = m_hot.borderLoweredColor = QColor(0, 128, 0);
    m_hot.borderWidth = 2;
    m_disabled.color = QColor(200, 200, 200);
    m_disabled.font = font;
    m_disabled.fontColor = QColor(96, 96, 96);
    m_disabled.borderRaisedColor = m_disabled.borderLoweredColor = QColor(128, 128, 128);

    // Shortcuts start disabled; only SetDefault and SetCancel turn them on, and all three route
    // through clickByKey.
    for (QShortcut *key : {m_defaultReturn, m_defaultEnter, m_cancelKey}) {
        key->setEnabled(false);
        connect(key, &QShortcut::activated, this, &TQelButton::clickByKey);
    }
    // Connected first, so that the result is set before any clicked handler runs.
    connect(this, &QAbstractButton::clicked, this, &TQelButton::applyModalResult);
}

TQelButton::Placement TQelButton::PlaceGlyphAndText(TButtonLayout layout, int margin, int spacing, QSize button,
                                                    QSize glyph, QSize text)
{
    const int w = button.width(), h = button.height();
    const bool noGlyph = glyph.isEmpty();
    const int gw = noGlyph ? 0 : glyph.width(), gh = noGlyph ? 0 : glyph.height();
    const int tw = text.width(), th = text.height();
    // Spacing counts only with a glyph, so a caption-only button places its text alone.
    const int s = noGlyph ? 0 : spacing;
    const bool centred = margin == -1;
    QPoint g, t;
    switch (layout) {
    case blGlyphLeft:
        // Centred example: a 75×25 button with a 16×16 glyph, 30×12 text and spacing 4 puts the
        // glyph at ((75-16-4-30)/2, (25-16)/2) = (12, 4) and the text at (12+16+4, (25-12)/2) =
        // (32, 6).
        g = centred ? QPoint((w - gw - s - tw) / 2, (h - gh) / 2) : QPoint(margin, margin);
        t = QPoint(g.x() + gw + s, centred ? (h - th) / 2 : margin);
        break;
    case blGlyphRight:
        t = centred ? QPoint((w - gw - s - tw) / 2, (h - th) / 2) : QPoint(margin, margin);
        g = QPoint(t.x() + tw + s, centred ? (h - gh) / 2 : margin);
        break;
    case blGlyphTop:
        // With a fixed margin the first item sits at (margin, margin) and the second follows it by
        // its size plus spacing, aligned to the margin across the axis.
        g = centred ? QPoint((w - gw) / 2, (h - gh - s - th) / 2) : QPoint(margin, margin);
        t = QPoint(centred ? (w - tw) / 2 : margin, g.y() + gh + s);
        break;
    case blGlyphBottom:
        t = centred ? QPoint((w - tw) / 2, (h - gh - s - th) / 2) : QPoint(margin, margin);
        g = QPoint(centred ? (w - gw) / 2 : margin, t.y() + th + s);
        break;
    }
    return {g, t};
}

QColor TQelButton::Lightened(const QColor &color)
{
    const auto up = [](int v) { return v > LightenLimit ? 255 : v + LightenStep; };
    return QColor(up(color.red()), up(color.green()), up(color.blue()));
}

void TQelButton::SetGlyph(const QPixmap &glyph)
{
    // Normal and hot glyphs keep only the left half of a double-width image.
    change(m_normal.glyph, leftHalfOfDouble(glyph));
}

void TQelButton::SetHotGlyph(const QPixmap &glyph)
{
    change(m_hot.glyph, leftHalfOfDouble(glyph));
}

void TQelButton::SetDisabledGlyph(const QPixmap &glyph)
{
    // Taken whole, even when twice as wide as high.
    change(m_disabled.glyph, glyph);
}

void TQelButton::SetLayout(TButtonLayout layout)
{
    change(m_layout, layout);
}

void TQelButton::SetMargin(int margin)
{
    if (margin >= -1)
        change(m_margin, margin);
}

void TQelButton::SetSpacing(int spacing)
{
    change(m_spacing, spacing);
}

void TQelButton::SetDefault(bool on)
{
    // With the shortcuts on, Return or keypad Enter in the window clicks this button through
    // clickByKey, unless a focused TQelButton takes the key first in event().
    setDefault(on);
    m_defaultReturn->setEnabled(on);
    m_defaultEnter->setEnabled(on);
}

void TQelButton::SetCancel(bool on)
{
    // m_cancel is only reported by Cancel(); Escape works through m_cancelKey.
    m_cancel = on;
    m_cancelKey->setEnabled(on);
}

bool TQelButton::IsHot() const
{
    return isEnabled() && (m_underMouse || hasFocus());
}

void TQelButton::applyModalResult()
{
    // 0 means no result, so the click leaves the dialog open.
    if (m_modalResult == 0)
        return;
    // Only a button whose top-level window is a QDialog closes it; done() hides the dialog with
    // that result.
    if (auto *dialog = qobject_cast<QDialog *>(window()))
        dialog->done(m_modalResult);
}

void TQelButton::clickByKey()
{
    // Keeps a key from clicking a disabled or hidden button.
    if (isEnabled() && isVisible())
        click();
}

// ---------------------------------------------------------------- events

void TQelButton::enterEvent(QEnterEvent *event)
{
    m_underMouse = true;
    update();
    QPushButton::enterEvent(event);
}

void TQelButton::leaveEvent(QEvent *event)
{
    m_underMouse = false;
    update();
    QPushButton::leaveEvent(event);
}

bool TQelButton::isPlainEnter(const QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Shift, Control or Alt with Enter fall through to normal handling; the keypad modifier is not
    // excluded, so keypad Enter counts.
    return enter && !(event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier));
}

bool TQelButton::event(QEvent *event)
{
    // A focused button takes Enter for itself before the default button's shortcut does.
    if (event->type() == QEvent::ShortcutOverride && isPlainEnter(static_cast<QKeyEvent *>(event))) {
        // Accepting the override makes Qt deliver the key as a key press to this widget, where
        // keyPressEvent clicks it.
        event->accept();
        return true;
    }
    return QPushButton::event(event);
}

void TQelButton::keyPressEvent(QKeyEvent *event)
{
    if (isPlainEnter(event)) {
        // A focused button clicks on plain Enter whether or not it is the default button.
        click();
        return;
    }
    QPushButton::keyPressEvent(event);
}

void TQelButton::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange)
        m_normal.font = font();
    QPushButton::changeEvent(event);
}

// ---------------------------------------------------------------- painting

const TQelButton::Look &TQelButton::currentLook() const
{
    if (!isEnabled())
        return m_disabled;
    return IsHot() ? m_hot : m_normal;
}

const QPixmap &TQelButton::currentGlyph() const
{
    if (!isEnabled())
        return m_disabled.glyph.isNull() ? m_normal.glyph : m_disabled.glyph;
    if (IsHot() && !m_hot.glyph.isNull())
        return m_hot.glyph;
    return m_normal.glyph;
}

void TQelButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const Look &look = currentLook();
    // The font switches with the mouse only; focus alone keeps the normal font.
    const Look &textLook = !isEnabled() ? m_disabled : m_underMouse ? m_hot : m_normal;
    const QPixmap glyph = transparentGlyph(currentGlyph());
    // Measured with the same mnemonic flag that drawText uses below, so the '&' marker adds no
    // width.
    const QSize textSize = QFontMetrics(textLook.font).size(Qt::TextShowMnemonic, text());
    const Placement at = PlaceGlyphAndText(m_layout, m_margin, m_spacing, size(), glyph.size(), textSize);

    painter.fillRect(rect(), look.color);
    // The pressed shift follows the hot look's border style, whichever look is drawn: 1 pixel for
    // bsLine, 2 for bsNormal, none for bsNone.
    const int shift = !isDown() ? 0 : m_hot.borderStyle == bsLine ? 1 : m_hot.borderStyle == bsNormal ? 2 : 0;
    const QPoint offset(shift, shift);
    if (!glyph.isNull())
        painter.drawPixmap(at.glyph + offset, glyph);
    painter.setFont(textLook.font);
    painter.setPen(textLook.fontColor);
    const QPoint textAt = at.text + offset;
    // The text is aligned top-left, so the placement point is its corner; the box ends 2 pixels
    // inside the right and bottom edges.
    const QRect textRect(textAt.x(), textAt.y(), width() - 2 - textAt.x(), height() - 2 - textAt.y());
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextShowMnemonic, text());
    // Painted last, so the border lies over the glyph and caption.
    paintBorder(painter, look);
}

void TQelButton::paintBorder(QPainter &painter, const Look &look) const
{
    if (look.borderStyle == bsNone)
        return;
    if (look.borderStyle == bsNormal) {
        paintNormalBorder(painter, look);
        return;
    }
    const bool pressed = isDown();
    // Pressing swaps the two colours so the frame looks sunken.
    const QColor &topLeft = pressed ? look.borderLoweredColor : look.borderRaisedColor;
    const QColor &bottomRight = pressed ? look.borderRaisedColor : look.borderLoweredColor;
    // One frame per pixel of width, each one pixel further in: width 2 draws on rect() and
    // rect().adjusted(1, 1, -1, -1).
    for (int i = 0; i < look.borderWidth; ++i)
        frame(painter, rect().adjusted(i, i, -i, -i), topLeft, bottomRight);
}

void TQelButton::paintNormalBorder(QPainter &painter, const Look &look) const
{
    const bool pressed = isDown();
    // The look is identified by address, since currentLook returns a reference to one of the three
    // members.
    const bool hot = &look == &m_hot;
    // The disabled frame sits one pixel in from the edge.
    const QRect outer = &look == &m_disabled ? rect().adjusted(1, 1, -1, -1) : rect();
    const QRect inner = outer.adjusted(1, 1, -1, -1);
    const QColor raised = look.borderRaisedColor, lowered = look.borderLoweredColor;

    const QColor outerTopLeft = pressed ? lowered : raised;
    QColor outerBottomRight = pressed ? raised : lowered;
    // Pressed hot example: raised (0, 128, 0) becomes (96, 224, 96) for the outer bottom-right.
    if (hot && pressed)
        outerBottomRight = Lightened(raised);
    frame(painter, outer, outerTopLeft, outerBottomRight);
    // Inner lines: bottom-right always, top-left only in the pressed hot look.
    const QColor innerBottomRight = Lightened(pressed ? raised : lowered);
    hLine(painter, innerBottomRight, inner.left(), inner.right(), inner.bottom());
    vLine(painter, innerBottomRight, inner.right(), inner.top(), inner.bottom());
    if (hot && pressed) {
        const QColor innerTopLeft = Lightened(lowered);
        // Both top-left lines stop one pixel short, leaving the inner top-right and bottom-left
        // corners to the bottom-right lines.
        hLine(painter, innerTopLeft, inner.left(), inner.right() - 1, inner.top());
        vLine(painter, innerTopLeft, inner.left(), inner.top(), inner.bottom() - 1);
    }
}
