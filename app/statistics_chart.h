#pragma once

#include <QChartView>
#include <QStringList>
#include <QVector>

// One named row of figures, one figure per category of the chart.
struct ChartSeries
{
    QString title;
    QVector<double> values;
    bool operator==(const ChartSeries &) const = default;
};

// The chart beside a statistics grid: the grid's figures as bars or as a line, and the same
// picture on a printed page.
class StatisticsChart : public QChartView
{
    Q_OBJECT
public:
    enum class Shape {
        Columns,        // upright bars, categories from left to right
        Bars,           // lying bars, the first category at the top
        Line,           // one line per series, categories from left to right
    };

    explicit StatisticsChart(QWidget *parent = nullptr);

    void showFigures(Shape shape, const QStringList &categories, const QList<ChartSeries> &series);
    Shape shape() const { return m_shape; }
    const QStringList &categories() const { return m_categories; }
    const QList<ChartSeries> &series() const { return m_series; }

    // The chart as shown, scaled to the page's width, at the top of the page.
    void paint(QPainter &painter, const QRectF &page);

private:
    Shape m_shape = Shape::Columns;
    QStringList m_categories;
    QList<ChartSeries> m_series;
};
