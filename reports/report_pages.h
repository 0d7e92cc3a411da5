#pragma once

#include <QString>
#include <QTemporaryDir>

class TReportControl;

// The pages of one multi-page print job, one template file per page, in a folder of
// their own that is removed with this object, however the job ends.
class ReportPages
{
public:
    ReportPages();
    ReportPages(const ReportPages &) = delete;
    ReportPages &operator=(const ReportPages &) = delete;

    bool IsValid() const { return m_dir.isValid(); }
    QString Folder() const { return m_dir.path(); }
    // Pages count from 1.
    QString PagePath(int page) const;
    bool SavePage(int page, const TReportControl &report, QString *error = nullptr);
    // The highest page saved so far.
    int PageCount() const { return m_pageCount; }

private:
    QTemporaryDir m_dir;
    int m_pageCount = 0;
};
