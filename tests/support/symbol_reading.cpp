/*
 * Saves images as temporary PNG files and reads their barcodes with the external zbarimg decoder.
 * PDFs are first rasterised with pdftoppm, and each page image is then decoded the same way. Every
 * result is zbarimg's output lines, sorted.
 */
#include "symbol_reading.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

QString tool(const char *name)
{
    const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
    // A missing tool ends the whole test run through qFatal, so a test can neither pass nor skip
    // without the decoder.
    if (path.isEmpty())
        qFatal("%s is not installed (scripts/install-deps.sh installs it)", name);
    return path;
}

QStringList zbar(const QString &png)
{
    QProcess p;
    p.start(tool("zbarimg"), {QStringLiteral("-q"), png});
    p.waitForFinished(60000);
    QStringList found = QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    // Sorting gives one fixed order, whatever order the decoder reports the symbols in, so tests
    // can compare lists directly.
    found.sort();
    return found;
}

} // namespace

QStringList symbolsInImage(const QImage &image)
{
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("image.png"));
    image.save(png);
    return zbar(png);
}

QList<QStringList> symbolsOnPages(const QString &pdf, int dpi, QList<QSize> *pageSizes)
{
    QTemporaryDir dir;
    QProcess raster;
    raster.start(tool("pdftoppm"), {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-png"), pdf,
                                    dir.filePath(QStringLiteral("page"))});
    raster.waitForFinished(120000);
    QList<QStringList> pages;
    // QDir::Name lists the page images sorted by file name, and the results follow that order.
    const QStringList files = QDir(dir.path()).entryList({QStringLiteral("page*.png")}, QDir::Files, QDir::Name);
    for (const QString &file : files) {
        pages << zbar(dir.filePath(file));
        if (pageSizes)
            *pageSizes << QImage(dir.filePath(file)).size();
    }
    return pages;
}
