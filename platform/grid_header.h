#pragma once

#include <QHeaderView>

class QPainter;

// Fixed cells (titles, footer) share one look: a fill and either plain lines or a bevel.
void paintFixedCell(QPainter &painter, const QRect &rect, const QColor &fill, bool flat);

// Column titles of a DataGrid: several levels when multi-level titles are on ("a|b"),
// upper boxes shared by adjacent columns, and the sort marker (pointing down for an
// ascending sort, up for a descending one).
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

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    QSize sectionSizeFromContents(int logicalIndex) const override;

private:
    void paintSortMarker(QPainter &painter, const QRect &rect) const;

    bool m_multiLevel = false;
    bool m_flat = false;
    QColor m_fixedColor;
    QColor m_titleColor;
};
