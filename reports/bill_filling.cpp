/*
 * Fills report templates with placeholder texts for printing, in three forms: one bill, one page
 * per list of values, and a multi-page manifest whose rows go onto a data line. Every entry point
 * first test-loads the template into a throwaway control, so the user is told why a file fails
 * before the window opens it. A result of one page is filled into the window's own report and
 * marked unmodified. With more pages, one reused control is reloaded from the unfilled template
 * for each page, filled, and saved into a ReportPages job that is handed to the window.
 */
#include "bill_filling.h"

#include "ept_format.h"
#include "prompt_service.h"
#include "report_editor.h"
#include "report_model.h"
#include "report_pages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>

#include <cmath>
#include <memory>
#include <optional>

namespace {

// A missing or unreadable template, told with the file and the folder it was looked for in.
std::optional<QString> unreadableTemplate(const QString &path)
{
    const QFileInfo info(path);
    const QString folder = QDir::toNativeSeparators(info.absolutePath());
    const auto unreadable = [&](const QString &why) {
        return QStringLiteral("无法读取报表模板文件“%1”（位置：%2）：%3").arg(info.fileName(), folder, why);
    };
    // The checks run in order of cause: missing, then not a regular file (for instance a folder of
    // that name), then unopenable, then unparsable.
    if (!info.exists())
        return QStringLiteral("找不到报表模板文件“%1”（查找位置：%2）。").arg(info.fileName(), folder);
    if (!info.isFile())
        return unreadable(QStringLiteral("这不是一个文件"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return unreadable(file.errorString());
    QString error;
    QString reason;
    // The probe parses the whole file only to learn whether it loads; a reason, when one is given,
    // is added in brackets after the error.
    if (TReportControl probe; !probe.LoadFromData(file.readAll(), &error, &reason))
        return unreadable(reason.isEmpty() ? error : error + QStringLiteral("（") + reason + QStringLiteral("）"));
    return std::nullopt;
}

bool openTemplate(TFormEReportEditor &window, const QString &path)
{
    // Only a template that passed the probe reaches OpenReport, whose result is returned with no
    // further message here.
    if (const std::optional<QString> problem = unreadableTemplate(path)) {
        PromptService::instance().error(&window, *problem);
        return false;
    }
    return window.OpenReport(path);
}

void fillOnce(TReportControl &report, const BillValue &value)
{
    report.ReplaceText(value.placeholder, value.text, value.withinText ? WithinText : 0);
}

void fillAll(TReportControl &report, const QList<BillValue> &values)
{
    // Each pass gives every value a turn, in list order; the layout is redone once, after all
    // passes, rather than after each replacement.
    for (int pass = 0; pass < BillFillPasses; ++pass)
        for (const BillValue &value : values)
            fillOnce(report, value);
    report.Relayout();
}

// The printable area the template was saved with, as paper without margins: a label
// template carries the size of its labels.
QPageLayout designedPaper(const QByteArray &data)
{
    // The data must parse, because the result is dereferenced unchecked; FillPagesTemplate calls
    // this only after ept::parse has succeeded on the same bytes.
    const std::optional<ept::File> f = ept::parse(data);
    // A dot is a quarter millimetre: half millimetres bring back the size the paper was given in.
    const auto mm = [](int logical) { return std::round(logical * 25.4 / TReportControl::LogicalDpi * 2) / 2; };
    const QSizeF size(mm(f->pageWidth), mm(f->pageHeight));
    return QPageLayout(QPageSize(size, QPageSize::Millimeter), QPageLayout::Portrait, QMarginsF());
}

// What findDataLine learned about the manifest's data line; line stays -1 until a line is found.
struct DataLine
{
    int line = -1;
    int rowsPerPage = 0;
    // Per cell of the data line from the second: the index into the manifest's columns.
    QList<int> columns;
};

// The first line after the first with a cell that is wholly a column placeholder, checked
// against the rules that keep the filling inside the template's cells.
std::optional<DataLine> findDataLine(const TReportControl &report, const QStringList &columns, QString *problem)
{
    // A cell counts only if its whole text equals a column placeholder exactly; any surrounding
    // text or spaces make it an ordinary cell.
    const auto isColumn = [&columns](const TReportCell *cell) { return columns.contains(cell->Text()); };
    DataLine d;
    // The search starts at the second line and stops after the first line holding any column cell.
    for (int l = 1; l < report.LineCount() && d.line < 0; ++l) {
        const TReportLine *line = report.GetLine(l);
        for (int c = 0; c < line->CellCount(); ++c)
            if (isColumn(line->GetCell(c)))
                d.line = l;
    }
    if (d.line < 0) {
        *problem = QStringLiteral("没有数据行（第二行起，含有“%1”等列占位符的一行）").arg(columns.value(0));
        return std::nullopt;
    }
    const TReportLine *line = report.GetLine(d.line);
    // Messages number lines from 1, as the user counts them.
    const int shownLine = d.line + 1;
    bool isNumber = false;
    // The first cell holds the page's row count, such as "10", and surrounding spaces are ignored;
    // fillManifestPage later overwrites this cell with a row number.
    d.rowsPerPage = line->GetCell(0)->Text().trimmed().toInt(&isNumber);
    if (!isNumber || d.rowsPerPage < 1) {
        *problem = QStringLiteral("数据行（第%1行）的第一格“%2”不是每页行数（至少为1的整数）")
                       .arg(shownLine)
                       .arg(line->GetCell(0)->Text());
        return std::nullopt;
    }
    // Every further cell must be a placeholder, and its index in the manifest's columns is stored,
    // so a column may appear twice or not at all.
    for (int c = 1; c < line->CellCount(); ++c) {
        const TReportCell *cell = line->GetCell(c);
        if (!isColumn(cell)) {
            *problem = QStringLiteral("数据行（第%1行）的第%2格“%3”不是列占位符").arg(shownLine).arg(c + 1).arg(cell->Text());
            return std::nullopt;
        }
        d.columns << int(columns.indexOf(cell->Text()));
    }
    // The data line and the rowsPerPage - 1 lines after it must exist. With 10 lines and the data
    // line at index 3, 7 rows per page fit (3 + 7 = 10), but 8 do not, and the message says only 6
    // lines follow.
    if (d.line + d.rowsPerPage > report.LineCount()) {
        *problem = QStringLiteral("每页%1行，但数据行（第%2行）之后只有%3行")
                       .arg(d.rowsPerPage)
                       .arg(shownLine)
                       .arg(report.LineCount() - d.line - 1);
        return std::nullopt;
    }
    // Row lines are filled through the data line's column map, so a later line with more cells
    // would index past that map; fewer cells just leave columns out.
    for (int l = d.line + 1; l < d.line + d.rowsPerPage; ++l) {
        if (report.GetLine(l)->CellCount() > line->CellCount()) {
            *problem = QStringLiteral("第%1行的格数多于数据行（第%2行）").arg(l + 1).arg(shownLine);
            return std::nullopt;
        }
    }
    return d;
}

// Fills one page: its page values, then rows [first, first + count) onto the data lines.
void fillManifestPage(TReportControl &report, const ManifestValues &values, const DataLine &d, int page, int pages,
                      qsizetype first, qsizetype count)
{
    // Page numbers and page values get a single fillOnce call each, not fillAll's repeated passes.
    fillOnce(report, {QStringLiteral("[当前页]"), QString::number(page), true});
    fillOnce(report, {QStringLiteral("[总页]"), QString::number(pages), true});
    for (const BillValue &value : values.pageValues)
        fillOnce(report, value);
    // Row first + r goes on line d.line + r. Its first cell gets a running number that continues
    // across pages, so with 10-row pages page 2 starts at 11. Lines past count keep the template's
    // texts.
    for (qsizetype r = 0; r < count; ++r) {
        const TReportLine *line = report.GetLine(d.line + int(r));
        const QStringList &row = values.rows[first + r];
        line->GetCell(0)->SetText(QString::number(first + r + 1));
        for (int c = 1; c < line->CellCount(); ++c)
            line->GetCell(c)->SetText(row.value(d.columns[c - 1]));
    }
    report.Relayout();
}

} // namespace

bool FillBillTemplate(TFormEReportEditor &window, const QString &templatePath, const QList<BillValue> &values)
{
    if (!openTemplate(window, templatePath))
        return false;
    fillAll(*window.ReportControl1, values);
    // This is called after filling, so the filled report is what the window takes as its
    // unmodified state.
    window.MarkUnmodified();
    return true;
}

bool FillPagesTemplate(TFormEReportEditor &window, const QString &templatePath, const QList<QList<BillValue>> &pages)
{
    // An empty list returns false before anything is opened, and without a message.
    if (pages.isEmpty() || !openTemplate(window, templatePath))
        return false;
    TReportControl &report = *window.ReportControl1;
    // The file is read again to keep its unfilled bytes; if it cannot be read, the data is empty,
    // and the parse check below reports that as an error.
    QFile file(templatePath);
    const QByteArray unfilled = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    if (!ept::parse(unfilled)) {
        PromptService::instance().error(&window, QStringLiteral("无法读取报表模板文件“%1”。").arg(templatePath));
        return false;
    }
    report.SetPageLayout(designedPaper(unfilled));
    if (pages.size() == 1) {
        fillAll(report, pages.first());
        window.MarkUnmodified();
        return true;
    }
    auto job = std::make_unique<ReportPages>();
    // One control serves every page, because reloading the unfilled bytes each time wipes the
    // previous page's texts.
    TReportControl page;
    page.SetPageLayout(report.PageLayout());
    for (int p = 0; p < pages.size(); ++p) {
        QString error;
        if (!page.LoadFromData(unfilled, &error)) {
            PromptService::instance().error(&window, QStringLiteral("无法生成第%1页：%2").arg(p + 1).arg(error));
            return false;
        }
        fillAll(page, pages[p]);
        job->SavePage(p + 1, page);
    }
    return window.ShowPages(std::move(job));
}

bool FillManifestTemplate(TFormEReportEditor &window, const QString &templatePath, const ManifestValues &values)
{
    if (!openTemplate(window, templatePath))
        return false;
    TReportControl &report = *window.ReportControl1;
    const QString name = QFileInfo(templatePath).fileName();
    QString problem;
    // The template is checked before the rows, so a broken template is reported even when there
    // are no rows.
    const std::optional<DataLine> d = findDataLine(report, values.columns, &problem);
    if (!d) {
        PromptService::instance().warning(&window, QStringLiteral("报表模板“%1”无法填写：%2。").arg(name, problem));
        return false;
    }
    if (values.rows.isEmpty()) {
        PromptService::instance().information(&window, QStringLiteral("该发货单没有托运单，无法打印！"));
        return false;
    }
    const qsizetype n = d->rowsPerPage;
    // This is ceiling division: 23 rows at 10 per page give (23 + 9) / 10 = 3 pages.
    const int pages = int((values.rows.size() + n - 1) / n);
    if (pages == 1) {
        fillManifestPage(report, values, *d, 1, 1, 0, values.rows.size());
        window.MarkUnmodified();
        return true;
    }
    // Every page starts from the template as loaded, and stays in memory with its texts.
    const QByteArray unfilled = report.SaveToData();
    auto job = std::make_unique<ReportPages>();
    TReportControl page;
    page.SetPageLayout(report.PageLayout());
    for (int p = 1; p <= pages; ++p) {
        QString error;
        if (!page.LoadFromData(unfilled, &error)) {
            PromptService::instance().error(&window, QStringLiteral("无法生成第%1页：%2").arg(p).arg(error));
            return false;
        }
        // Page p starts at row (p - 1) * n; with 23 rows and 10 per page, page 3 gets first = 20
        // and count = min(10, 3) = 3.
        const qsizetype first = (p - 1) * n;
        fillManifestPage(page, values, *d, p, pages, first, std::min(n, values.rows.size() - first));
        job->SavePage(p, page);
    }
    return window.ShowPages(std::move(job));
}
