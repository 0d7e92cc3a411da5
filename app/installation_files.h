#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// The folder of the files the programs share (Icon, Picture, help, report): <prefix>/share/
// muyan-freight for an installed program in <prefix>/bin, otherwise the program's own folder,
// where the build puts them.
QString sharedFilesFolder();

// The path of a shared file ("Picture/center.bmp"); empty, after an error box naming it,
// when the file is missing.
QString installedFile(QWidget *window, const QString &relativePath);

// The shared files the program cannot do without, relative to sharedFilesFolder(), that are
// missing.
QStringList missingInstallationFiles();
