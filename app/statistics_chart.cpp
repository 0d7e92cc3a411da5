/*
 * Draws the statistics figures in one of three shapes and paints the same picture onto a printed
 * page. showFigures keeps the figures it is given, builds a fresh chart with its series and axes,
 * and swaps it into the view. Bar shapes go through barSeries, and a line gets one series per
 * ChartSeries.
 */
#include "statistics_chart.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QHorizontalBarSeries>
#include <QLineSeries>
#include <QValueAxis>
#include <algorithm>

namespace {
QAbstractSeries *barSeries(StatisticsChart::Shape shape, const QList<ChartSeries> &series, bool reversed)
{
    // Only Bars and Columns reach here: Bars lie horizontally, and Columns stand upright.
    QAbstractBarSeries *bars = shape == StatisticsChart::Shape::Bars ? static_cast<QAbstractBarSeries *>(new QHorizontalBarSeries)
                                                                     : new QBarSeries;
    for (const ChartSeries &s : series) {
        auto *set = new QBarSet(s.title);
        // The values are reversed on a copy, in step with the reversed labels, so each figure
        // stays beside its category.
        QVector<double> values = s.values;
        if (reversed)
            std::ranges::reverse(values);
        for (double v : std::as_const(values))
            *set << v;
        bars->append(set);
    }
    return bars;
}
} // namespace

StatisticsChart::StatisticsChart(QWidget *parent) : QChartView(parent)
{
    setRenderHint(QPainter::Antialiasing);
    showFigures(Shape::Columns, {}, {});
}

void StatisticsChart::showFigures(Shape shape, const QStringList &categories, const QList<ChartSeries> &series)
{
    m_shape = shape;
    m_categories = categories;
    m_series = series;

    // A chart of its own each time: axes of the last one would linger in the view.
    auto *chart = new QChart;
    // A single series needs no legend.
    chart->legend()->setVisible(series.size() > 1);
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->setMargins(QMargins(4, 4, 4, 4));
    // Lying bars draw their first category at the bottom: reversed, the first is on top.
    const bool reversed = shape == Shape::Bars;
    QStringList labels = categories;
    if (reversed)
        std::ranges::reverse(labels);

    QList<QAbstractSeries *> drawn;
    if (shape == Shape::Line) {
        for (const ChartSeries &s : series) {
            auto *line = new QLineSeries;
            line->setName(s.title);
            for (qsizetype i = 0; i < s.values.size(); ++i)
                line->append(double(i), s.values[i]);
            // Points are marked only while there are fewer than 40 values; a denser line shows
            // just the line.
            line->setPointsVisible(s.values.size() < 40);
            drawn << line;
        }
    } else {
        drawn << barSeries(shape, series, reversed);
    }
    for (QAbstractSeries *s : std::as_const(drawn))
        chart->addSeries(s);

    auto *names = new QBarCategoryAxis;
    names->append(labels);
    // Plates and months are short: shown whole rather than cut by a first layout without room.
    names->setTruncateLabels(false);
    if (shape == Shape::Line)
        names->setLabelsAngle(categories.size() > 12 ? -90 : 0);
    auto *values = new QValueAxis;
    values->setLabelFormat(QStringLiteral("%.0f"));
    chart->addAxis(names, shape == Shape::Bars ? Qt::AlignLeft : Qt::AlignBottom);
    chart->addAxis(values, shape == Shape::Bars ? Qt::AlignBottom : Qt::AlignLeft);
    for (QAbstractSeries *s : std::as_const(drawn)) {
        s->attachAxis(names);
        s->attachAxis(values);
    }
    // With no series, or only zeros, the value axis is set to 0 to 1 so that it still has a span.
    const bool anyFigure = std::ranges::any_of(series, [](const ChartSeries &s) {
        return std::ranges::any_of(s.values, [](double v) { return v != 0; });
    });
    if (!anyFigure)
        values->setRange(0, 1);
    else {
        if (shape == Shape::Line) {
            // low and high start at 0, so the line's axis always includes zero. Example: values
            // from 5 to 20 give 0 to 20 before rounding to nice numbers.
            double low = 0, high = 0;
            for (const ChartSeries &s : series)
                for (double v : s.values)
                    low = std::min(low, v), high = std::max(high, v);
            values->setRange(low, high);
        }
        values->applyNiceNumbers();
    }
    // The view does not delete the chart it replaces, so it is deleted here; on the first call
    // that is the view's initial chart.
    QChart *old = this->chart();
    setChart(chart);
    delete old;
}

void StatisticsChart::paint(QPainter &painter, const QRectF &page)
{
    const QSizeF shown = size();
    // The height keeps the shown proportions at the page's width. Example: an 800×400 view on a
    // 600-wide page gives 600×300, cut to the page's height if the page is shorter; qMax prevents
    // dividing by zero for a view with no width.
    const QSizeF scaled(page.width(), page.width() * shown.height() / qMax(1.0, shown.width()));
    const QRectF target(page.topLeft(), scaled.boundedTo(page.size()));
    render(&painter, target, viewport()->rect());
}
