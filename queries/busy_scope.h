#pragma once

#include <QGuiApplication>

// The wait cursor while a query runs, taken away however the query ends.
class BusyScope
{
public:
    BusyScope() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyScope() { QGuiApplication::restoreOverrideCursor(); }
    BusyScope(const BusyScope &) = delete;
    BusyScope &operator=(const BusyScope &) = delete;
};
