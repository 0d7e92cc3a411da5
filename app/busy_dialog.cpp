/*
 * Runs a reading statement in a BackgroundQuery and waits for it. The first 400 ms pass under a
 * wait cursor; after that a modal box appears, and its cancel stops the query.
 * BackgroundQuery::finished ends each wait, and the query's final outcome decides the result.
 */
#include "busy_dialog.h"

#include "background_query.h"
#include "dataset.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Shorter runs finish without a box flashing up.
constexpr int ShowAfterMs = 400;

// Until the run ends, or at most `ms`; the clerk's input waits meanwhile.
void waitFor(BackgroundQuery &run, int ms)
{
    // A run that has already ended returns at once, so no loop waits for a finished signal that
    // was sent before the connect.
    if (run.outcome() != BackgroundQuery::Outcome::Running)
        return;
    QEventLoop loop;
    QObject::connect(&run, &BackgroundQuery::finished, &loop, &QEventLoop::quit);
    if (ms >= 0)
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    // Timers, painting and the query's signals are handled. Clicks and keys are held back until
    // later, so the clerk cannot start a second operation meanwhile.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}
} // namespace

BusyDialog::BusyDialog(QWidget *parent) : QDialog(parent), m_cancel(new QPushButton(QStringLiteral("取消")))
{
    setObjectName(QStringLiteral("BusyDialog"));
    setWindowTitle(QStringLiteral("统计"));
    setModal(true);
    auto *text = new QLabel(QStringLiteral("正在统计，请稍候…"));
    text->setAlignment(Qt::AlignCenter);
    auto *bar = new QProgressBar;
    // A range of 0..0 makes the bar a running indicator with no percentage.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setMinimumWidth(260);
    m_cancel->setObjectName(QStringLiteral("btnCancel"));
    m_cancel->setAutoDefault(false);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 16, 20, 12);
    column->setSpacing(10);
    column->addWidget(text);
    column->addWidget(bar);
    column->addWidget(m_cancel, 0, Qt::AlignHCenter);
    setFixedSize(sizeHint());
}

std::unique_ptr<ResultCursor> BusyDialog::read(const QString &sql, const SqlParams &params, QWidget *parent)
{
    BackgroundQuery run(*Database::shared(), sql, params);
    run.start();
    {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        const auto restore = qScopeGuard([] { QGuiApplication::restoreOverrideCursor(); });
        waitFor(run, ShowAfterMs);
    }
    if (run.outcome() == BackgroundQuery::Outcome::Running) {
        BusyDialog dialog(parent);
        // Connected before exec, so a query that finishes while the box is open closes it as
        // Accepted.
        connect(&run, &BackgroundQuery::finished, &dialog, &QDialog::accept);
        if (dialog.exec() == QDialog::Rejected)
            run.cancel();
        // Waits with no time limit for the run to report its end, also after a cancel, so the
        // switch below sees its final outcome.
        waitFor(run, -1);
    }
    switch (run.outcome()) {
    case BackgroundQuery::Outcome::Finished: return run.takeRows();
    case BackgroundQuery::Outcome::Failed: throw run.error();
    // Any other outcome, such as a cancelled run, gives null.
    default: return nullptr;
    }
}

bool BusyDialog::reopen(DataSet *data, const QString &sql, const SqlParams &params, QWidget *parent)
{
    return data->reopenThrough(sql, params, [parent](const QString &text, const SqlParams &values) {
        return read(text, values, parent);
    });
}
