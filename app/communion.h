#pragma once

#include "database.h"

#include <QColor>
#include <QDateTime>
#include <QString>
#include <functional>

class DataSet;
class QMdiArea;
class QWidget;

// Helpers every window shares.

// An information box with the caption "提示".
void ShowInfo(const QString &text);
// True when every required editor of the window shows a value; otherwise reports the
// first empty one (in the order the editors were bound), focuses it and returns false.
// Memos and the grid library's drop-down lists are never examined.
bool RequiredFieldsFilled(QWidget *window);
// Opens the query on the statement; a statement that cannot be opened is executed instead.
void RunSql(DataSet &query, const QString &sql, const SqlParams &params = {});
QDateTime ServerNow();
// The server's date-time `number` units of `part` ("year", "month", "day") after the day
// of `date`; the time of day is not sent.
QDateTime ServerDateAdd(const QString &part, int number, const QDateTime &date);
// Panels (plain QFrame widgets) flat and grey; grids with tag 0 or 1 get the standard
// grid look, tag 1 with an olive title font.
void StyleWindow(QWidget *window);
// The tool-bar picture behind every tool bar of the window.
void ApplyToolbarLook(QWidget *window);
// Editors with tag 1 follow the data set's edit state (white and editable while it edits or
// inserts, cream and read-only otherwise); number editors and the grid library's
// drop-down lists are not switched. Plain text boxes with tag 0 stay display-only.
void SetEditorsReadOnly(QWidget *window, const DataSet &dataSet);

// The folder of the program and of the programs it starts (its shared files: sharedFilesFolder()).
QString programFolder();
inline const QColor ReadOnlyColor(255, 251, 240);
inline const QColor PanelColor(0xE1, 0xE1, 0xE1);
// The background of amounts owed and of the name column that identifies a row.
inline const QColor MoneyGreen(0xC0, 0xDC, 0xC0);

namespace ChildWindows {
// The main window's area of child windows.
void setArea(QMdiArea *area);
// False, after the refusal message, when the current command is not allowed.
bool actionAllowed();
// Brings the first open child window that `matches` accepts to the front.
QWidget *bringToFront(const std::function<bool(QWidget *)> &matches);
// Shows the window as a new child window of the main window; it is freed when it closes.
QWidget *add(QWidget *window);
} // namespace ChildWindows

// Shows the child window of class T: the open one brought to the front, or a new one.
// Null when the current command is not allowed.
template <typename T> T *OpenChildWindow()
{
    if (!ChildWindows::actionAllowed())
        return nullptr;
    if (QWidget *open = ChildWindows::bringToFront([](QWidget *w) { return dynamic_cast<T *>(w) != nullptr; }))
        return dynamic_cast<T *>(open);
    return dynamic_cast<T *>(ChildWindows::add(new T));
}
