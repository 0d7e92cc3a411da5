/*
 * Writes a grid's titles and cells as tab-separated GBK text or as UTF-8 CSV with a byte-order
 * mark. Every row is read first, so the file holds the whole data set and not only the rows read
 * so far. QSaveFile replaces the file only once it is complete.
 */
#include "grid_export.h"

#include "data_grid.h"
#include "dataset.h"
#include "gbk_codec.h"

#include <QRegularExpression>
#include <QSaveFile>

namespace {
QString lowerTitle(const QString &title)
{
    // Only the part after the first "|" is kept: "a|b" gives "b". A title without a bar stays
    // whole.
    const qsizetype bar = title.indexOf(u'|');
    return bar < 0 ? title : title.mid(bar + 1);
}

QString tabField(QString text)
{
    // CR LF comes first in the alternation, so the pair becomes one blank, not two.
    static const QRegularExpression breaks(QStringLiteral("\r\n|[\t\r\n]"));
    return text.replace(breaks, QStringLiteral(" "));
}

QString csvField(const QString &text)
{
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\n') && !text.contains(u'\r'))
        return text;
    // Quotes inside are doubled: a"b becomes "a""b".
    return u'"' + QString(text).replace(QStringLiteral("\""), QStringLiteral("\"\"")) + u'"';
}

QString line(const QStringList &fields, GridExport::Format format)
{
    if (format == GridExport::Format::Csv) {
        QStringList quoted;
        for (const QString &f : fields)
            quoted << csvField(f);
        return quoted.join(u',') + QStringLiteral("\r\n");
    }
    QString out;
    for (const QString &f : fields)
        out += tabField(f) + u'\t';
    return out + QStringLiteral("\r\n");
}
} // namespace

namespace GridExport {

Format formatOf(const QString &fileName)
{
    return fileName.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive) ? Format::Csv : Format::TabText;
}

QByteArray contents(DataGrid &grid, Format format)
{
    if (DataSet *rows = grid.dataSet(); rows && rows->isActive())
        rows->fetchAll();
    QStringList titles;
    for (int c = 0; c < grid.columnCount(); ++c)
        titles << lowerTitle(grid.titleText(c));
    QString text = line(titles, format);
    for (int r = 0; r < grid.rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < grid.columnCount(); ++c)
            cells << grid.cellText(r, c);
        text += line(cells, format);
    }
    if (format == Format::Csv)
        return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    return gbk::encode(text);
}

bool write(DataGrid &grid, const QString &fileName, QString *error)
{
    const QByteArray bytes = contents(grid, formatOf(fileName));
    QSaveFile file(fileName);
    // If the open, a short write or the commit fails, the old file stays as it was and the file's
    // error text is reported.
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit())
        return true;
    *error = file.errorString();
    return false;
}

} // namespace GridExport
