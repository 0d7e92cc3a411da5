#pragma once

#include <QPixmap>
#include <QPushButton>

class QShortcut;

enum TButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };
enum TButtonBorderStyle { bsNone, bsLine, bsNormal };

// A flat push button drawn with its own colours, fonts, glyphs and borders for three
// looks: normal, hot (enabled and under the mouse or focused) and disabled; pressed
// while the left button is held on it. Enter clicks it when it is the default button or
// focused, Escape when it is the cancel button; a click sets its dialog's result to
// ModalResult before the clicked handlers run.
class TQelButton : public QPushButton
{
    Q_OBJECT
public:
    // One look's drawing values.
    struct Look
    {
        QColor color;
        QFont font;
        QColor fontColor;
        TButtonBorderStyle borderStyle = bsLine;
        QColor borderRaisedColor;
        QColor borderLoweredColor;
        int borderWidth = 1;
        QPixmap glyph;
    };

    struct Placement
    {
        QPoint glyph;
        QPoint text;
    };

    explicit TQelButton(QWidget *parent = nullptr);
    TQelButton(const QString &caption, QWidget *parent = nullptr);

    // Where glyph and caption go on a button of the given size.
    static Placement PlaceGlyphAndText(TButtonLayout layout, int margin, int spacing, QSize button, QSize glyph,
                                       QSize text);
    // Each of red, green and blue raised by 96, at most 255.
    static QColor Lightened(const QColor &color);

    const Look &NormalLook() const { return m_normal; }
    const Look &HotLook() const { return m_hot; }
    const Look &DisabledLook() const { return m_disabled; }

    QPixmap Glyph() const { return m_normal.glyph; }
    void SetGlyph(const QPixmap &glyph);
    QPixmap HotGlyph() const { return m_hot.glyph; }
    void SetHotGlyph(const QPixmap &glyph);
    QPixmap DisabledGlyph() const { return m_disabled.glyph; }
    void SetDisabledGlyph(const QPixmap &glyph);

    TButtonLayout Layout() const { return m_layout; }
    void SetLayout(TButtonLayout layout);
    int Margin() const { return m_margin; }
    // -1 centres; smaller values are ignored.
    void SetMargin(int margin);
    int Spacing() const { return m_spacing; }
    void SetSpacing(int spacing);

    void SetColor(const QColor &color) { change(m_normal.color, color); }
    void SetHotColor(const QColor &color) { change(m_hot.color, color); }
    void SetDisabledColor(const QColor &color) { change(m_disabled.color, color); }
    // The normal font is the widget's font.
    void SetHotFont(const QFont &font) { change(m_hot.font, font); }
    void SetDisabledFont(const QFont &font) { change(m_disabled.font, font); }
    void SetFontColor(const QColor &color) { change(m_normal.fontColor, color); }
    void SetHotFontColor(const QColor &color) { change(m_hot.fontColor, color); }
    void SetDisabledFontColor(const QColor &color) { change(m_disabled.fontColor, color); }
    void SetBorderStyle(TButtonBorderStyle style) { change(m_normal.borderStyle, style); }
    void SetHotBorderStyle(TButtonBorderStyle style) { change(m_hot.borderStyle, style); }
    void SetDisabledBorderStyle(TButtonBorderStyle style) { change(m_disabled.borderStyle, style); }
    void SetBorderRaisedColor(const QColor &color) { change(m_normal.borderRaisedColor, color); }
    void SetBorderLoweredColor(const QColor &color) { change(m_normal.borderLoweredColor, color); }
    void SetHotBorderRaisedColor(const QColor &color) { change(m_hot.borderRaisedColor, color); }
    void SetHotBorderLoweredColor(const QColor &color) { change(m_hot.borderLoweredColor, color); }
    void SetDisabledBorderRaisedColor(const QColor &color) { change(m_disabled.borderRaisedColor, color); }
    void SetDisabledBorderLoweredColor(const QColor &color) { change(m_disabled.borderLoweredColor, color); }
    // Widths below 1 become 1.
    void SetBorderWidth(int width) { change(m_normal.borderWidth, std::max(width, 1)); }
    void SetHotBorderWidth(int width) { change(m_hot.borderWidth, std::max(width, 1)); }
    void SetDisabledBorderWidth(int width) { change(m_disabled.borderWidth, std::max(width, 1)); }

    bool Default() const { return isDefault(); }
    void SetDefault(bool on);
    bool Cancel() const { return m_cancel; }
    void SetCancel(bool on);
    int ModalResult() const { return m_modalResult; }
    void SetModalResult(int result) { m_modalResult = result; }

    // Hot: enabled and under the mouse or focused.
    bool IsHot() const;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    template <typename T>
    void change(T &field, const T &value)
    {
        field = value;
        update();
    }
    static bool isPlainEnter(const QKeyEvent *event);
    void applyModalResult();
    void clickByKey();
    const Look &currentLook() const;
    const QPixmap &currentGlyph() const;
    void paintBorder(QPainter &painter, const Look &look) const;
    void paintNormalBorder(QPainter &painter, const Look &look) const;

    Look m_normal;
    Look m_hot;
    Look m_disabled;
    TButtonLayout m_layout = blGlyphLeft;
    int m_margin = -1;
    int m_spacing = 4;
    bool m_underMouse = false;
    bool m_cancel = false;
    int m_modalResult = 0;
    QShortcut *m_defaultReturn;
    QShortcut *m_defaultEnter;
    QShortcut *m_cancelKey;
};
