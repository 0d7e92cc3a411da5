/*
 * Paints a horizontal header whose titles can stack in several levels, with upper boxes shared by
 * adjacent columns, and keeps the first shown sections frozen at the left while the rest scroll.
 * paintSection asks layoutTitles for the boxes and draws this section's clipped slice of each one;
 * paintEvent then repaints the frozen sections at their unscrolled places over whatever scrolled
 * beneath them. Mouse events over the frozen area are shifted by the scroll offset before
 * QHeaderView sees them, so clicks, resizes and drags reach the section drawn there; the shift of
 * a press is kept until its release. The header's height is fixed at levels × level height, and
 * only refreshHeight sets it.
 */
#include "grid_header.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>

namespace {
// Pixels left free on each side of title text, and above and below it in a level.
constexpr int TextPadding = 3;
// Width kept free at the right of a bottom box for the sort marker.
constexpr int MarkerWidth = 12;
} // namespace

// Each cell draws only its right and bottom dark lines, so neighbours never double a line; the
// bevel adds light top and left lines, which the flat look leaves out.
void paintFixedCell(QPainter &painter, const QRect &rect, const QColor &fill, bool flat)
{
    painter.fillRect(rect, fill);
    const QColor dark = fill.darker(flat ? 130 : 160);
    if (!flat) {
        painter.setPen(fill.lighter(125));
        painter.drawLine(rect.topLeft(), rect.topRight());
        painter.drawLine(rect.topLeft(), rect.bottomLeft());
    }
    painter.setPen(dark);
    painter.drawLine(rect.topRight(), rect.bottomRight());
    painter.drawLine(rect.bottomLeft(), rect.bottomRight());
}

GridHeader::GridHeader(QWidget *parent)
    : QHeaderView(Qt::Horizontal, parent), m_fixedColor(palette().color(QPalette::Button))
{
    setSectionsClickable(true);
    setHighlightSections(false);
    setSortIndicatorShown(true);
    // Section -1 means no column shows a sort marker at first.
    setSortIndicator(-1, Qt::AscendingOrder);
}

void GridHeader::setMultiLevel(bool on)
{
    m_multiLevel = on;
    refreshHeight();
}

void GridHeader::setFixedColor(const QColor &color)
{
    m_fixedColor = color;
    viewport()->update();
}

void GridHeader::setTitleColor(const QColor &color)
{
    m_titleColor = color;
    viewport()->update();
}

void GridHeader::setFlat(bool flat)
{
    m_flat = flat;
    viewport()->update();
}

QStringList GridHeader::visibleTitles(QList<int> *logicalIndexes) const
{
    QStringList titles;
    if (!model())
        return titles;
    // Walks display order and skips hidden sections; logicalIndexes grows in step with titles, so
    // titles[i] belongs to (*logicalIndexes)[i].
    for (int visual = 0; visual < count(); ++visual) {
        const int logical = logicalIndex(visual);
        if (isSectionHidden(logical))
            continue;
        titles << model()->headerData(logical, Qt::Horizontal).toString();
        if (logicalIndexes)
            *logicalIndexes << logical;
    }
    return titles;
}

// Computed afresh from the current titles on every call; nothing is cached.
int GridHeader::levelCount() const { return layoutTitles(visibleTitles(), m_multiLevel).levels; }

TitleLayout GridHeader::titleLayout(QList<int> *logicalIndexes) const
{
    const int frozen = int(frozenSections().size());
    // The column positions in the result match the order visibleTitles fills, which paintSection
    // relies on when it looks up logical indexes.
    return layoutTitles(visibleTitles(logicalIndexes), m_multiLevel, frozen > 0 ? frozen : -1);
}

void GridHeader::setFrozenCount(int count)
{
    // Negative counts become 0, meaning no frozen sections.
    m_frozenCount = qMax(0, count);
    viewport()->update();
}

QList<int> GridHeader::frozenSections() const
{
    QList<int> sections;
    // Hidden sections do not use up the count: with a count of 2 and display order A (hidden), B,
    // C, B and C are frozen.
    for (int visual = 0; visual < count() && sections.size() < m_frozenCount; ++visual)
        if (!isSectionHidden(logicalIndex(visual)))
            sections << logicalIndex(visual);
    return sections;
}

bool GridHeader::isFrozen(int logicalIndex) const { return frozenSections().contains(logicalIndex); }

int GridHeader::frozenWidth() const
{
    const QList<int> sections = frozenSections();
    // Frozen sections are the first shown ones, so their unscrolled right edge is the last one's
    // position plus size.
    return sections.isEmpty() ? 0 : sectionPosition(sections.last()) + sectionSize(sections.last());
}

int GridHeader::shownPosition(int logicalIndex) const
{
    // Frozen sections are drawn at their unscrolled position; the others at the scrolled viewport
    // position.
    return isFrozen(logicalIndex) ? sectionPosition(logicalIndex) : sectionViewportPosition(logicalIndex);
}

int GridHeader::levelHeight() const { return fontMetrics().height() + 2 * TextPadding; }

void GridHeader::refreshHeight()
{
    // A 14-pixel font gives a level height of 20, so two levels make the header 40 high, and users
    // cannot resize it.
    setFixedHeight(levelCount() * levelHeight());
    viewport()->update();
}

QSize GridHeader::sectionSizeFromContents(int logicalIndex) const
{
    // Every section reports the full height of all levels so the base sizing agrees with the fixed
    // height.
    return {QHeaderView::sectionSizeFromContents(logicalIndex).width(), levelCount() * levelHeight()};
}

// The frozen sections, scrolled away beneath their own place, are painted over it.
void GridHeader::paintEvent(QPaintEvent *event)
{
    QHeaderView::paintEvent(event);
    // At offset 0 the frozen sections already stand in their own place and the base painting is
    // enough.
    if (offset() <= 0)
        return;
    QPainter painter(viewport());
    for (int logical : frozenSections()) {
        painter.save();
        // The rect starts at the unscrolled position, so paintSection's position check accepts it
        // for a frozen section.
        paintSection(&painter, QRect(sectionPosition(logical), 0, sectionSize(logical), viewport()->height()), logical);
        painter.restore();
    }
}

// Each section paints its own slice of the boxes it belongs to; a shared upper box is
// drawn whole but clipped, so the slices join into one box with its text centred.
// Scrolling sections are cut at the edge of the frozen ones.
void GridHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    QList<int> logical;
    const TitleLayout layout = titleLayout(&logical);
    const int column = int(logical.indexOf(logicalIndex));
    // The base class paints a scrolled frozen section at its scrolled place; that rect fails the
    // check and is skipped, so only paintEvent's copy shows.
    if (column < 0 || rect.left() != shownPosition(logicalIndex))
        return;
    // Integer division; the remainder goes to the bottom boxes through their height below.
    const int lineHeight = rect.height() / layout.levels;
    QRect clip = rect;
    // The Intersect clip keeps the base class's clip as well.
    if (!isFrozen(logicalIndex))
        clip.setLeft(qMax(clip.left(), frozenWidth()));
    painter->setClipRect(clip, Qt::IntersectClip);
    for (const TitleBox &box : layout.boxes) {
        if (column < box.first || column > box.last)
            continue;
        // The box spans its whole column range, so text is centred across all its sections even
        // though each section paints only its own slice.
        const int left = shownPosition(logical[box.first]);
        const int right = shownPosition(logical[box.last]) + sectionSize(logical[box.last]);
        const bool bottom = box.level + box.levelSpan == layout.levels;
        const int top = rect.top() + box.level * lineHeight;
        // A bottom box reaches the rect's bottom: with height 41 and 2 levels, lineHeight is 20
        // and the lower box is 21 high.
        const int height = bottom ? rect.bottom() + 1 - top : box.levelSpan * lineHeight;
        QRect boxRect(left, top, right - left, height);
        paintFixedCell(*painter, boxRect, m_fixedColor, m_flat);
        QRect textRect = boxRect.adjusted(TextPadding, 0, -TextPadding, 0);
        // Only the bottom box of the sorted section carries the marker, and its text area shrinks
        // by the marker's width.
        if (bottom && sortIndicatorSection() == logicalIndex) {
            paintSortMarker(*painter, boxRect);
            textRect.setRight(textRect.right() - MarkerWidth);
        }
        // An unset title colour falls back to the palette's button text.
        painter->setPen(m_titleColor.isValid() ? m_titleColor : palette().color(QPalette::ButtonText));
        painter->drawText(textRect, Qt::AlignCenter, box.text);
    }
}

void GridHeader::paintSortMarker(QPainter &painter, const QRect &rect) const
{
    // The marker is centred in its reserved width, TextPadding from the box's right edge.
    const int x = rect.right() - MarkerWidth / 2 - TextPadding;
    const int y = rect.center().y();
    const bool up = sortIndicatorOrder() == Qt::DescendingOrder;
    const QPolygon triangle = up ? QPolygon({QPoint(x - 4, y + 2), QPoint(x + 4, y + 2), QPoint(x, y - 3)})
                                 : QPolygon({QPoint(x - 4, y - 2), QPoint(x + 4, y - 2), QPoint(x, y + 3)});
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_fixedColor.darker(250));
    painter.drawPolygon(triangle);
}

// How far a mouse event over the frozen sections lies from where the header, which knows
// only scrolled sections, expects them.
int GridHeader::frozenShift(const QMouseEvent *event) const
{
    // The base header places a frozen section at its position minus offset; with offset 50, a
    // click at x 10 is handed on as x -40, which the base maps back to position 10.
    return offset() > 0 && event->position().x() < frozenWidth() ? offset() : 0;
}

template <typename Handler> void GridHeader::handOn(QMouseEvent *event, int shift, Handler handler)
{
    if (shift == 0) {
        handler(event);
        return;
    }
    // Only the local position moves; scene and global positions, buttons and modifiers are kept.
    QMouseEvent moved(event->type(), event->position() - QPointF(shift, 0), event->scenePosition(),
                      event->globalPosition(), event->button(), event->buttons(), event->modifiers(),
                      event->pointingDevice());
    handler(&moved);
    // Copying acceptance back lets propagation to the parent follow what the base handler decided.
    event->setAccepted(moved.isAccepted());
}

void GridHeader::mousePressEvent(QMouseEvent *event)
{
    m_pressShift = frozenShift(event);
    handOn(event, m_pressShift, [this](QMouseEvent *e) { QHeaderView::mousePressEvent(e); });
}

void GridHeader::mouseMoveEvent(QMouseEvent *event)
{
    // A drag keeps the press's shift even after the cursor leaves the frozen area, so a resize or
    // move started there stays consistent; hover moves use their own position.
    const int shift = event->buttons() == Qt::NoButton ? frozenShift(event) : m_pressShift;
    handOn(event, shift, [this](QMouseEvent *e) { QHeaderView::mouseMoveEvent(e); });
}

void GridHeader::mouseReleaseEvent(QMouseEvent *event)
{
    handOn(event, m_pressShift, [this](QMouseEvent *e) { QHeaderView::mouseReleaseEvent(e); });
    // Cleared so the next hover or press starts without a shift.
    m_pressShift = 0;
}

void GridHeader::mouseDoubleClickEvent(QMouseEvent *event)
{
    handOn(event, frozenShift(event), [this](QMouseEvent *e) { QHeaderView::mouseDoubleClickEvent(e); });
}
