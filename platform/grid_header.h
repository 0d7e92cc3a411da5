#pragma once

#include "title_levels.h"

#include <QHeaderView>

class QPainter;

// Fixed cells (titles, footer) share one look: a fill and either plain lines or a bevel.
void paintFixedCell(QPainter &painter, const QRect &rect, const QColor &fill, bool flat);

// Column titles of a DataGrid: several levels when multi-level titles are on ("a|b"),
// upper boxes shared by adjacent columns, and the sort marker (pointing down for an
// ascending sort, up for a descending one). The first shown sections may be frozen: they
// keep their place while the others scroll beneath them.
class GridHeader : public QHeaderView
{
    Q_OBJECT
public:
    explicit GridHeader(QWidget *parent = nullptr);

    void setMultiLevel(bool on);
    bool isMultiLevel() const { return m_multiLevel; }
    void setFixedColor(const QColor &color);
    QColor fixedColor() const { return m_fixedColor; }
    void setTitleColor(const QColor &color);
    QColor titleColor() const { return m_titleColor; }
    void setFlat(bool flat);
    bool isFlat() const { return m_flat; }

    // Titles of the shown sections in display order, with their logical indexes.
    QStringList visibleTitles(QList<int> *logicalIndexes = nullptr) const;
    int levelCount() const;
    int levelHeight() const;
    // Takes the height that the current titles need.
    void refreshHeight();
    // The boxes as painted, over the shown sections (their logical indexes in display order).
    TitleLayout titleLayout(QList<int> *logicalIndexes = nullptr) const;

    // The first `count` shown sections stay in place when the titles scroll sideways.
    void setFrozenCount(int count);
    int frozenCount() const { return m_frozenCount; }
    bool isFrozen(int logicalIndex) const;
    // The width the frozen sections take at the left edge; 0 without any.
    int frozenWidth() const;
    // Where a section is shown in the viewport: frozen ones where they stand unscrolled.
    int shownPosition(int logicalIndex) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    QSize sectionSizeFromContents(int logicalIndex) const override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void paintSortMarker(QPainter &painter, const QRect &rect) const;
    QList<int> frozenSections() const;
    int frozenShift(const QMouseEvent *event) const;
    template <typename Handler> void handOn(QMouseEvent *event, int shift, Handler handler);

    int m_frozenCount = 0;
    // A press on a frozen section: the drag or click it starts is handed on unscrolled.
    int m_pressShift = 0;

    bool m_multiLevel = false;
    bool m_flat = false;
    QColor m_fixedColor;
    QColor m_titleColor;
};
