#pragma once

#include "report_model.h"

#include <QList>

// Appends a line of cells with the given widths; the report is laid out again.
inline TReportLine *addLine(TReportControl &report, const QList<int> &widths, int userHeight = 22)
{
    TReportLine *line = report.AppendLine();
    line->SetUserHeight(userHeight);
    for (int width : widths)
        line->AppendCell()->SetWidth(width);
    report.Relayout();
    return line;
}

inline TReportCell *cellAt(const TReportControl &report, int line, int cell)
{
    return report.GetLine(line)->GetCell(cell);
}

// Merges the cells below owner (same position in the given lines) into its block.
inline void mergeBelow(TReportControl &report, TReportCell *owner, const QList<TReportCell *> &cells)
{
    for (TReportCell *cell : cells)
        owner->AddMergedCell(cell);
    report.Relayout();
}
