#pragma once

#include "child_window.h"

class DataGrid;
class DataSet;
class QToolBar;

// "系统日志": one row per session, newest first, with the operator's name (the number when
// the operator has been deleted since). "清空" empties the log without asking.
class TFmXtrz : public TFormBaseChild
{
    Q_OBJECT
public:
    explicit TFmXtrz(QWidget *parent = nullptr);

    DataSet *logs() const { return m_logs; }
    DataGrid *grid() const { return m_grid; }
    QToolBar *toolBar() const { return m_toolBar; }

private:
    void defineFields();
    void buildToolBar();
    void refresh();
    void clearLog();

    DataSet *m_operators;
    DataSet *m_logs;
    QToolBar *m_toolBar;
    DataGrid *m_grid;
};
