/*
 * Gives every child window a shared life cycle: a client layout above a hidden picker panel, a
 * registry of open windows, data sets reopened on activation, and a close sequence run through
 * closeEvent. A window lives either in a QMdiSubWindow or as a picker. In a frame, it watches the
 * frame to learn of activation and of the frame closing. As a picker, it is a top-level window
 * that execPicker runs in a local event loop until closeEvent quits that loop. m_closeAccepted
 * makes queryClose and closing run only once per accepted close, even when the window and its
 * frame both deliver a close.
 */
#include "child_window.h"

#include "communion.h"
#include "dataset.h"
#include "prompt_service.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFrame>
#include <QKeySequence>
#include <QHBoxLayout>
#include <QMainWindow>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScreen>
#include <QToolBar>
#include <QVBoxLayout>
#include <utility>

namespace {
// The main window: the top-level window of the opening window, else the program's
// QMainWindow.
QWidget *mainWindowOf(QWidget *owner)
{
    // With an owner, its top-level window is used. Without one, the first visible QMainWindow
    // among the top-level widgets is used; with none, the result is null.
    if (owner)
        return owner->window();
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow *>(w) && w->isVisible())
            return w;
    return nullptr;
}
} // namespace

TFormBaseChild::TFormBaseChild(QWidget *parent)
    : QWidget(parent), m_client(new QVBoxLayout), m_pickerPanel(new QFrame(this)),
      m_pickerFilters(new QHBoxLayout), m_pickerOk(new QPushButton(QStringLiteral("确定"))),
      m_pickerCancel(new QPushButton(QStringLiteral("取消")))
{
    // Listed in a static registry so usedByAnotherWindow can see every open window; the destructor
    // removes the entry.
    openWindows() << this;
    // The program's one user-interface font; "宋体" is kept for what is printed.
    QFont font = QApplication::font();
    font.setPointSize(9);
    setFont(font);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_client->setContentsMargins(0, 0, 0, 0);
    m_client->setSpacing(0);
    outer->addLayout(m_client, 1);

    m_pickerPanel->setObjectName(QStringLiteral("PalShowModal"));
    auto *panelLayout = new QHBoxLayout(m_pickerPanel);
    panelLayout->setContentsMargins(6, 4, 6, 4);
    panelLayout->addLayout(m_pickerFilters);
    panelLayout->addStretch(1);
    m_pickerOk->setObjectName(QStringLiteral("PickerOk"));
    m_pickerCancel->setObjectName(QStringLiteral("PickerCancel"));
    panelLayout->addWidget(m_pickerOk);
    panelLayout->addWidget(m_pickerCancel);
    outer->addWidget(m_pickerPanel);
    m_pickerPanel->hide();
    connect(m_pickerOk, &QPushButton::clicked, this, &TFormBaseChild::acceptPicker);
    connect(m_pickerCancel, &QPushButton::clicked, this, &TFormBaseChild::rejectPicker);
}

TFormBaseChild::~TFormBaseChild()
{
    openWindows().removeAll(this);
    // A picker destroyed while execPicker is still waiting ends that loop here.
    if (m_pickerLoop)
        m_pickerLoop->quit();
}

// ---- picker mode -----------------------------------------------------------

void TFormBaseChild::makePicker(QWidget *owner)
{
    m_picker = true;
    // Not freed on close, so the caller can read the chosen row after execPicker returns. The
    // window flags given to setParent make the window top-level while owner still owns it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setParent(owner, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                         Qt::WindowCloseButtonHint);
}

bool TFormBaseChild::execPicker()
{
    m_pickerPanel->show();
    // Reset on each run, so a picker shown again neither reports its previous choice nor skips the
    // close query.
    m_pickerResult = PickerResult::None;
    m_closeAccepted = false;
    if (m_initialSize.isValid())
        resize(m_initialSize);
    centreOnMainWindow();
    setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    m_pickerLoop = &loop;
    show();
    // If the window is not visible after show(), no loop is started, since nothing would quit it.
    if (isVisible())
        loop.exec(QEventLoop::DialogExec);
    m_pickerLoop = nullptr;
    return m_pickerResult == PickerResult::Ok;
}

void TFormBaseChild::acceptPicker()
{
    if (!m_picker)
        return;
    m_pickerResult = PickerResult::Ok;
    // close() returns false when queryClose refused. The result goes back to None and the loop
    // keeps running.
    if (!close())
        m_pickerResult = PickerResult::None;
}

void TFormBaseChild::rejectPicker()
{
    if (!m_picker)
        return;
    m_pickerResult = PickerResult::Cancel;
    if (!close())
        m_pickerResult = PickerResult::None;
}

void TFormBaseChild::centreOnMainWindow()
{
    const QWidget *main = mainWindowOf(parentWidget());
    QRect area;
    // Centres on the main window's frame, or failing that on the primary screen's free area. For
    // example, an area centred at (640,400) moves a 400x300 window to (440,250).
    if (main && main != this)
        area = main->frameGeometry();
    else if (const QScreen *screen = QApplication::primaryScreen())
        area = screen->availableGeometry();
    if (area.isValid())
        move(area.center() - QPoint(width() / 2, height() / 2));
}

// ---- life cycle ------------------------------------------------------------

QMdiSubWindow *TFormBaseChild::subWindow() const
{
    // A picker's parent is its owner, not a frame, so a picker has no frame.
    return m_picker ? nullptr : qobject_cast<QMdiSubWindow *>(parentWidget());
}

QList<TFormBaseChild *> &TFormBaseChild::openWindows()
{
    static QList<TFormBaseChild *> windows;
    return windows;
}

bool TFormBaseChild::usedByAnotherWindow(const DataSet *dataSet) const
{
    for (const TFormBaseChild *w : std::as_const(openWindows()))
        if (w != this && !w->m_closeAccepted && w->m_activationDataSets.contains(dataSet))
            return true;
    return false;
}

void TFormBaseChild::openOnActivation(DataSet *dataSet)
{
    // A null set and a set already listed are ignored. QPointer entries become null when their
    // data set is deleted, and activated() then skips them.
    if (dataSet && !m_activationDataSets.contains(dataSet))
        m_activationDataSets << dataSet;
}

void TFormBaseChild::activated()
{
    // Only closed sets are opened, so a set that is already open is not reopened.
    for (const QPointer<DataSet> &d : std::as_const(m_activationDataSets))
        if (d && !d->isActive())
            d->open();
}

void TFormBaseChild::firstShown()
{
    ApplyToolbarLook(this);
    StyleWindow(this);
    if (m_initialSize.isValid()) {
        // Inside the main window's area the frame is resized, so the size includes the frame; a
        // picker resizes itself.
        if (QMdiSubWindow *sub = subWindow())
            sub->resize(m_initialSize);
        else
            resize(m_initialSize);
    }
}

void TFormBaseChild::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Runs once per window lifetime; a picker shown again skips it.
    if (m_shownBefore)
        return;
    m_shownBefore = true;
    guarded([this] { firstShown(); });
    // The first activation of a child window may come before it is shown, or not at all
    // while the main window is hidden; the data sets are open when the window shows.
    guarded([this] { activated(); });
}

bool TFormBaseChild::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::ParentChange:
        followSubWindow();
        break;
    case QEvent::WindowActivate:
        // Only a picker or a window without a parent handles its own activation events here. A
        // window in a frame follows the frame's state instead (followSubWindow).
        if (m_picker || !parentWidget())
            guarded([this] { activated(); });
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

// A child window becomes active when its frame in the main window's area does.
void TFormBaseChild::followSubWindow()
{
    QMdiSubWindow *sub = subWindow();
    // Runs on every parent change. Moving to another frame removes the event filter from the old
    // frame before the new frame is watched.
    if (sub == m_followedSubWindow)
        return;
    if (m_followedSubWindow)
        m_followedSubWindow->removeEventFilter(this);
    m_followedSubWindow = sub;
    if (!sub)
        return;
    sub->installEventFilter(this);
    connect(sub, &QMdiSubWindow::windowStateChanged, this,
            [this, sub](Qt::WindowStates before, Qt::WindowStates now) {
                // The equality test makes a connection to a frame no longer followed do nothing.
                // Activations before the first show are left to showEvent.
                if (sub == m_followedSubWindow && now.testFlag(Qt::WindowActive) &&
                    !before.testFlag(Qt::WindowActive) && m_shownBefore)
                    guarded([this] { activated(); });
            });
}

bool TFormBaseChild::eventFilter(QObject *watched, QEvent *event)
{
    // The frame asks the window before it closes (QMdiSubWindow::closeEvent).
    if (watched == m_followedSubWindow && event->type() == QEvent::Close)
        m_subWindowClosing = true;
    return QWidget::eventFilter(watched, event);
}

void TFormBaseChild::closeEvent(QCloseEvent *event)
{
    // Read and cleared on every close, so a frame close that was refused does not mark a later
    // close started by the window itself.
    const bool viaSubWindow = std::exchange(m_subWindowClosing, false);
    if (!m_closeAccepted) {
        bool mayClose = false;
        // If queryClose throws, guarded shows the error and mayClose stays false, so the window
        // stays open.
        guarded([&] { mayClose = queryClose(); });
        if (!mayClose) {
            event->ignore();
            if (m_picker)
                m_pickerResult = PickerResult::None;
            return;
        }
        guarded([this] { closing(); });
        m_closeAccepted = true;
    }
    event->accept();
    if (m_picker) {
        m_closeAccepted = false; // a picker may be shown again
        // A picker closed by its title bar, without OK or Cancel, reports Cancel.
        if (m_pickerResult == PickerResult::None)
            m_pickerResult = PickerResult::Cancel;
        if (m_pickerLoop)
            m_pickerLoop->quit();
        return;
    }
    // Closed by itself ("关闭", close()): its frame in the main window's area goes too.
    if (QMdiSubWindow *sub = subWindow(); sub && !viaSubWindow) {
        QPointer<QMdiSubWindow> frame(sub);
        QMetaObject::invokeMethod(
            sub, [frame] {
                if (frame)
                    frame->close();
            },
            Qt::QueuedConnection);
    }
}

// ---- the tool bar of a window of lists ----------------------------------------

QToolBar *TFormBaseChild::makeToolBar()
{
    auto *bar = new QToolBar;
    bar->setObjectName(QStringLiteral("ToolBar1"));
    bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    bar->setIconSize(QSize(16, 16));
    bar->setMovable(false);
    return bar;
}

QAction *TFormBaseChild::addToolAction(QToolBar *bar, QStyle::StandardPixmap icon, const QString &caption,
                                       std::function<void()> run)
{
    // The action belongs to bar and the slot's context is this window, so the handler stops being
    // called once the window is destroyed.
    return bar->addAction(style()->standardIcon(icon), caption, this, [this, run = std::move(run)] { guarded(run); });
}

void TFormBaseChild::addMoveActions(QToolBar *bar, std::function<DataSet *()> rows)
{
    // step points to a DataSet member function. rows() is called at each click, so the buttons act
    // on whatever set it returns at that moment and do nothing when that set is null or closed.
    const auto add = [&](QStyle::StandardPixmap icon, const QString &caption, void (DataSet::*step)()) {
        addToolAction(bar, icon, caption, [rows, step] {
            if (DataSet *d = rows(); d && d->isActive())
                (d->*step)();
        });
    };
    add(QStyle::SP_MediaSkipBackward, QStringLiteral("最前"), &DataSet::first);
    add(QStyle::SP_MediaSeekBackward, QStringLiteral("上条"), &DataSet::prior);
    add(QStyle::SP_MediaSeekForward, QStringLiteral("下条"), &DataSet::next);
    add(QStyle::SP_MediaSkipForward, QStringLiteral("最后"), &DataSet::last);
}

void TFormBaseChild::addMoveActions(QToolBar *bar, DataSet *rows)
{
    // QPointer turns a deleted data set into null, which the click then skips.
    addMoveActions(bar, [rows = QPointer<DataSet>(rows)]() -> DataSet * { return rows; });
}

void TFormBaseChild::addPrintActions(QToolBar *bar, std::function<void(bool preview)> print, const QString &suffix)
{
    addToolAction(bar, QStyle::SP_DialogApplyButton, QStringLiteral("打印") + suffix, [print] { print(false); });
    addToolAction(bar, QStyle::SP_FileDialogInfoView, QStringLiteral("预览") + suffix, [print] { print(true); });
}

void TFormBaseChild::addCloseAction(QToolBar *bar)
{
    bar->addSeparator();
    addToolAction(bar, QStyle::SP_DialogCloseButton, QStringLiteral("关闭"), [this] { close(); });
}

void TFormBaseChild::setCommandKey(QAction *command, const QKeySequence &key)
{
    command->setShortcut(key);
    // Limits the key to this window and its children, so the same key in two open child windows
    // does not clash. The tool tip reads, for example, "打印 (Ctrl+P)".
    command->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    command->setToolTip(QStringLiteral("%1 (%2)").arg(command->text(), key.toString(QKeySequence::NativeText)));
    addAction(command);
}

void TFormBaseChild::showMaximisedInArea()
{
    if (QMdiSubWindow *frame = subWindow())
        frame->showMaximized();
    else
        showMaximized();
}

void TFormBaseChild::reportUncaught()
{
    try {
        // Rethrows the exception being handled, so this works only when called from inside a catch
        // block, as guarded does.
        throw;
    } catch (const AbortSignal &) {
    } catch (const DbError &e) {
        PromptService::instance().error(this, userMessage(e));
    } catch (const std::exception &e) {
        PromptService::instance().error(this, QString::fromUtf8(e.what()));
    } catch (...) {
        PromptService::instance().error(this, QStringLiteral("未知错误。"));
    }
}
