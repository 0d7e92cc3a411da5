#pragma once

#include <QString>

class QWidget;

// The path of a file that the installation puts beside the program ("Picture/center.bmp");
// empty, after an error box naming it, when the file is missing.
QString installedFile(QWidget *window, const QString &relativePath);
