#pragma once

#include "report_model.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringList>

// A report written as text: lines separated by " | ", cells by blanks. A cell is its width,
// then an upper-case letter for the top cell of a block and the same letter in lower case
// for each cell merged into it, then ":text" when it has a text. "100A:运费 50 | 100a 50"
// is two lines whose first cells form one block holding "运费".

inline void buildReport(TReportControl &report, const QString &description)
{
    static const QRegularExpression cellPattern(QStringLiteral("^(\\d+)([A-Za-z]?)(?::(.*))?$"),
                                                QRegularExpression::DotMatchesEverythingOption);
    QHash<QChar, TReportCell *> owners;
    for (const QString &lineText : description.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
        TReportLine *line = report.AppendLine();
        line->SetUserHeight(22);
        for (const QString &cellText : lineText.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QRegularExpressionMatch m = cellPattern.match(cellText);
            Q_ASSERT_X(m.hasMatch(), "buildReport", qPrintable(cellText));
            TReportCell *cell = line->AppendCell();
            cell->SetWidth(m.captured(1).toInt());
            const QString label = m.captured(2);
            if (!label.isEmpty() && label[0].isUpper())
                owners.insert(label[0], cell);
            else if (!label.isEmpty())
                owners.value(label[0].toUpper())->AddMergedCell(cell);
            cell->SetText(m.captured(3));
        }
    }
    report.Relayout();
}

inline QString describeReport(const TReportControl &report)
{
    QHash<const TReportCell *, QChar> labels;
    QStringList lines;
    for (int l = 0; l < report.LineCount(); ++l) {
        QStringList cells;
        const TReportLine *line = report.GetLine(l);
        for (int c = 0; c < line->CellCount(); ++c) {
            const TReportCell *cell = line->GetCell(c);
            QString text = QString::number(cell->Width());
            if (!cell->MergedCells().isEmpty()) {
                const QChar label(char16_t(u'A' + labels.size()));
                labels.insert(cell, label);
                text += label;
            } else if (cell->OwnerCell()) {
                text += labels.value(cell->OwnerCell(), u'?').toLower();
            }
            if (!cell->Text().isEmpty())
                text += u':' + cell->Text();
            cells << text;
        }
        lines << cells.join(u' ');
    }
    return lines.join(QStringLiteral(" | "));
}

// "line.cell" positions.
inline QStringList positionsOf(const QList<TReportCell *> &cells)
{
    QStringList positions;
    for (const TReportCell *cell : cells)
        positions << QStringLiteral("%1.%2").arg(cell->Line()->Index()).arg(cell->Index());
    return positions;
}

inline void selectPositions(TReportControl &report, const QStringList &positions)
{
    for (const QString &p : positions) {
        const QStringList parts = p.split(u'.');
        report.SelectCell(report.GetLine(parts[0].toInt())->GetCell(parts[1].toInt()));
    }
}

// Empty when every block is sound: its cells in the lines right below its top cell, in
// order, each with the top cell's left and right edge; nothing selected that is merged.
inline QString blockFaults(const TReportControl &report)
{
    QStringList faults;
    for (int l = 0; l < report.LineCount(); ++l) {
        const TReportLine *line = report.GetLine(l);
        for (int c = 0; c < line->CellCount(); ++c) {
            const TReportCell *owner = line->GetCell(c);
            int expectedLine = l + 1;
            for (const TReportCell *m : owner->MergedCells()) {
                if (m->OwnerCell() != owner || !m->MergedCells().isEmpty())
                    faults << QStringLiteral("%1.%2: broken link").arg(l).arg(c);
                if (m->Line()->Index() != expectedLine++)
                    faults << QStringLiteral("%1.%2: lines not consecutive").arg(l).arg(c);
                if (m->Left() != owner->Left() || m->Width() != owner->Width())
                    faults << QStringLiteral("%1.%2: edges differ in line %3").arg(l).arg(c).arg(m->Line()->Index());
            }
        }
    }
    for (const TReportCell *cell : report.SelectedCells()) {
        if (cell->OwnerCell())
            faults << QStringLiteral("merged cell selected");
    }
    return faults.join(QStringLiteral("; "));
}
