#pragma once

#include "database.h"

#include <QDialog>

class DataSet;
class QPushButton;

// What a window shows while a long statement runs: a modal box with a running bar and
// "取消" (Esc cancels too), shown only when the statement takes a noticeable time.
class BusyDialog : public QDialog
{
    Q_OBJECT
public:
    explicit BusyDialog(QWidget *parent = nullptr);
    QPushButton *cancelButton() const { return m_cancel; }

    // The rows of a reading statement, run off the GUI thread on a connection of its own;
    // null when the clerk cancelled. A failed statement throws its DbError.
    static std::unique_ptr<ResultCursor> read(const QString &sql, const SqlParams &params, QWidget *parent);
    // The data set opened on such rows; false, with the rows it had, when the clerk cancelled.
    static bool reopen(DataSet *data, const QString &sql, const SqlParams &params, QWidget *parent);

private:
    QPushButton *m_cancel;
};
