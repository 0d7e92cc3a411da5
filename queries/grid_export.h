#pragma once

#include <QByteArray>
#include <QString>

class DataGrid;

// A grid's rows as files that spreadsheets open: every column in order, a header line of
// the column titles (the lower level of two-level titles), the cells as the grid shows them.
namespace GridExport {

enum class Format {
    // Tab-separated GBK text, every field followed by a tab, lines ending in CR LF; tabs and
    // line breaks inside a text become blanks so that the columns stay aligned.
    TabText,
    // UTF-8 with a byte-order mark; fields quoted where they contain a comma, a quote or a
    // line break.
    Csv,
};

// The format a file name asks for: ".csv" is CSV, anything else the tab text.
Format formatOf(const QString &fileName);

// Reads every row of the grid's data set first.
QByteArray contents(DataGrid &grid, Format format);

// Writes the file whole or not at all; false with the reason in *error.
bool write(DataGrid &grid, const QString &fileName, QString *error);

} // namespace GridExport
