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

    // Lets posted events and deferred deletes run, as the event loop would between clicks.
    static void settle();

private:
    QMainWindow m_window;
    QMdiArea *m_area;
};
