/*
 * Keeps one process-wide table from action names to openers and runs the opener found for an
 * action. An action without an opener gets the not-installed notice, unless it is permission-gated
 * and the operator is refused.
 */
#include "window_catalogue.h"

#include "permission_catalogue.h"

#include <QHash>
#include <algorithm>

namespace {
QHash<QString, WindowCatalogue::Opener> &openers()
{
    // A function-local static exists before the first registration at start-up, whatever order
    // static objects start in.
    static QHash<QString, WindowCatalogue::Opener> table;
    return table;
}
} // namespace

namespace WindowCatalogue {

bool requiresPermission(const QString &actionName)
{
    return std::ranges::any_of(permissionCatalogue(),
                               [&](const PermissionEntry &e) { return e.innerName == actionName; });
}

void add(const QString &actionName, Opener open) { openers().insert(actionName, std::move(open)); }

void remove(const QString &actionName) { openers().remove(actionName); }

bool contains(const QString &actionName) { return openers().contains(actionName); }

void open(const QString &actionName, QWidget *mainWindow)
{
    // A copy: a modal window's event loop may outlive changes to the table.
    if (const Opener opener = openers().value(actionName)) {
        opener(mainWindow);
        return;
    }
    if (requiresPermission(actionName) && !ChildWindows::actionAllowed())
        return;
    ShowInfo(NotInstalled);
}

} // namespace WindowCatalogue
