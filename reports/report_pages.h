#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class TReportControl;

// The pages of one multi-page print job, kept in memory for as long as the job: each page
// is its report in the template format beside the texts of its cells, so that texts the
// format cannot hold (outside GBK) show and print as they were filled.
class ReportPages
{
public:
    // Keeps the report as page `page`; pages count from 1.
    void SavePage(int page, const TReportControl &report);
    // Puts page `page` into report. False, with the message for the user in error and why
    // in reason, when there is no such page or its data is refused; report is then unchanged.
    bool LoadPage(int page, TReportControl &report, QString *error = nullptr, QString *reason = nullptr) const;
    // The highest page saved so far.
    int PageCount() const { return int(m_pages.size()); }

private:
    struct Page
    {
        QByteArray data;
        QList<QStringList> texts; // per line, per cell
    };
    QList<Page> m_pages;
};
