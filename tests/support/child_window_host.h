#pragma once

#include <QMainWindow>
#include <QSize>

class QMdiArea;

// A bare main window with the child-window area, standing in for the program's main
// window in window tests: child windows opened while it lives appear in its area.
class ChildWindowHost
{
public:
    explicit ChildWindowHost(const QSize &size = QSize(900, 700));

    QMainWindow *window() { return &m_window; }
    QMdiArea *area() const { return m_area; }

    // Runs the main window's command as its menu does; the child window it left active, or
    // null when there is none or it is not a W.
    template <class W> W *open(const QString &command) { return qobject_cast<W *>(openChild(command)); }
    QWidget *openChild(const QString &command);

    // Lets posted events and deferred deletes run, as the event loop would between clicks.
    static void settle();

private:
    QMainWindow m_window;
    QMdiArea *m_area;
};
