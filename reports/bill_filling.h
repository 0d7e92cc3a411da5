#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class TFormEReportEditor;

// Bill printing fills a template with plain texts: it knows the placeholders' rules, not
// where the texts come from.

// A placeholder and the text that replaces it: either a cell's whole text or a part of it.
struct BillValue
{
    QString placeholder;
    QString text;
    bool withinText = false;
};

// How often every placeholder of a bill is filled: a template may show a field in up to
// this many places.
constexpr int BillFillPasses = 4;

// Loads the template into the window and fills each value, in order, BillFillPasses times
// over (one place per value and pass). False, with the user told why, when the template
// is missing or cannot be read.
bool FillBillTemplate(TFormEReportEditor &window, const QString &templatePath, const QList<BillValue> &values);

// One page per list of values, each filled into the template as loaded (a label per piece),
// printed on the paper the template was designed on. False, with the user told why, for a
// missing or unreadable template or no pages.
bool FillPagesTemplate(TFormEReportEditor &window, const QString &templatePath, const QList<QList<BillValue>> &pages);

// A multi-page list: page placeholders repeated on every page (after "[当前页]" and
// "[总页]", which the filling supplies), and one row of texts per record in the order of
// `columns`, the column placeholders that mark the data line.
struct ManifestValues
{
    QList<BillValue> pageValues;
    QStringList columns;
    QList<QStringList> rows;
};

// Fills the manifest template into the window: one page when the rows fit, else the pages
// of a job the window keeps in memory until it is freed. False, with the user told
// why, for a missing or unreadable template, one that breaks the data line's rules, or no rows.
bool FillManifestTemplate(TFormEReportEditor &window, const QString &templatePath, const ManifestValues &values);
