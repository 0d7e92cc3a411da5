/*
 * Gives window tests a visible main window whose central widget is a child-window area, registered
 * with ChildWindows so that windows opened through WindowCatalogue appear in it; openChild settles
 * the event queue before it reads the active sub-window.
 */
#include "child_window_host.h"

#include "communion.h"
#include "window_catalogue.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>

ChildWindowHost::ChildWindowHost(const QSize &size) : m_area(new QMdiArea)
{
    m_window.setCentralWidget(m_area);
    m_window.resize(size);
    m_window.show();
    ChildWindows::setArea(m_area);
}

QWidget *ChildWindowHost::openChild(const QString &command)
{
    WindowCatalogue::open(command, &m_window);
    settle();
    QMdiSubWindow *sub = m_area->activeSubWindow();
    return sub ? sub->widget() : nullptr;
}

void ChildWindowHost::settle()
{
    // Several rounds let events posted while earlier ones were handled run as well, and flush
    // deferred deletes.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
