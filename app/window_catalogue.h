#pragma once

#include "communion.h"

#include <QString>
#include <functional>

class QWidget;

// What each command of the main window opens, by action name. The program fills it at
// start-up from the folders above app/, so the main window needs none of their headers.
namespace WindowCatalogue {
using Opener = std::function<void(QWidget *mainWindow)>;

inline const QString NotInstalled = QStringLiteral("该功能尚未安装。");

// True for the commands that the operator's permissions gate.
bool requiresPermission(const QString &actionName);

// A later registration of the same action replaces the earlier one.
void add(const QString &actionName, Opener open);

// The child window of class T, through OpenChildWindow.
template <typename T> void addChild(const QString &actionName)
{
    add(actionName, [](QWidget *) { OpenChildWindow<T>(); });
}

// A modal window of class T owned by the main window, freed when it closes.
template <typename T> void addModal(const QString &actionName)
{
    add(actionName, [gated = requiresPermission(actionName)](QWidget *mainWindow) {
        if (gated && !ChildWindows::actionAllowed())
            return;
        T window(mainWindow);
        window.exec();
    });
}

// Leaves a command without its window, as in an installation without that module.
void remove(const QString &actionName);

bool contains(const QString &actionName);

// Runs the command's opener; a command without one says so, after the permission check.
void open(const QString &actionName, QWidget *mainWindow);
} // namespace WindowCatalogue
