#include "child_window_host.h"

#include "communion.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMdiArea>

ChildWindowHost::ChildWindowHost(const QSize &size) : m_area(new QMdiArea)
{
    m_window.setCentralWidget(m_area);
    m_window.resize(size);
    m_window.show();
    ChildWindows::setArea(m_area);
}

void ChildWindowHost::settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
