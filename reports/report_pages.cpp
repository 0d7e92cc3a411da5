#include "report_pages.h"

#include "report_model.h"

#include <QDir>

#include <algorithm>

ReportPages::ReportPages() : m_dir(QDir::tempPath() + QStringLiteral("/report-pages-XXXXXX")) {}

QString ReportPages::PagePath(int page) const
{
    return m_dir.filePath(QString::number(page) + QStringLiteral(".ept"));
}

bool ReportPages::SavePage(int page, const TReportControl &report, QString *error)
{
    if (!IsValid()) {
        if (error)
            *error = m_dir.errorString();
        return false;
    }
    if (!report.SaveToFile(PagePath(page), error))
        return false;
    m_pageCount = std::max(m_pageCount, page);
    return true;
}
