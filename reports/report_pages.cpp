/*
 * Keeps each page of a print job as the report's serialized data beside a per-line, per-cell copy
 * of its texts, and restores a page by loading that data and then writing back the kept texts
 * where they differ.
 */
#include "report_pages.h"

#include "report_model.h"

void ReportPages::SavePage(int page, const TReportControl &report)
{
    Page kept{report.SaveToData(), {}};
    for (int l = 0; l < report.LineCount(); ++l) {
        const TReportLine *line = report.GetLine(l);
        QStringList texts;
        for (int c = 0; c < line->CellCount(); ++c)
            texts << line->GetCell(c)->Text();
        kept.texts << texts;
    }
    // Saving past the end grows the list; saving page 3 into an empty list leaves pages 1 and 2
    // with empty data, which LoadPage reports as missing.
    if (m_pages.size() < page)
        m_pages.resize(page);
    m_pages[page - 1] = std::move(kept);
}

bool ReportPages::LoadPage(int page, TReportControl &report, QString *error, QString *reason) const
{
    if (page < 1 || page > m_pages.size() || m_pages[page - 1].data.isEmpty()) {
        if (error)
            *error = QStringLiteral("第%1页不存在").arg(page);
        if (reason)
            *reason = QStringLiteral("page %1 of %2 was never filled").arg(page).arg(m_pages.size());
        return false;
    }
    const Page &kept = m_pages[page - 1];
    if (!report.LoadFromData(kept.data, error, reason))
        return false;
    // Only texts the format changed are put back, so that every other cell stays as read.
    for (int l = 0; l < report.LineCount() && l < kept.texts.size(); ++l) {
        const TReportLine *line = report.GetLine(l);
        for (int c = 0; c < line->CellCount() && c < kept.texts[l].size(); ++c)
            if (line->GetCell(c)->Text() != kept.texts[l][c])
                line->GetCell(c)->SetText(kept.texts[l][c]);
    }
    report.Relayout();
    return true;
}
