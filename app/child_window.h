#pragma once

#include "dataset.h"

#include <QHBoxLayout>
#include <QList>
#include <QPointer>
#include <QSize>
#include <QStyle>
#include <QVBoxLayout>
#include <QWidget>
#include <functional>
#include <memory>
#include <utility>

class QEventLoop;
class QFrame;
class QKeySequence;
class QMdiSubWindow;
class QPushButton;
class QToolBar;

// The base of every child window.
//
// As a child window (created by OpenChildWindow<T>(), which needs a default constructor)
// it is shown inside the main window's area of child windows and freed when it closes.
// As a picker (created by CreatePicker<T>(owner)) it is a top-level window owned by the
// opening window, centred on the main window, with the picker panel "确定" / "取消" at the
// bottom; it is not freed when it closes: the caller reads the current row of its data
// set after OK and then frees it:
//
//   auto picker = CreatePicker<TFmBm>(this);
//   if (picker->execPicker())
//       name = picker->mainDataSet()->value("DeptName").toString();
//
// The application's font at 9 pt. Editors are optional unless marked required
// (ControlConvention::setRequired). On first showing the window applies ApplyToolbarLook,
// then StyleWindow, and takes its own size (setInitialSize). Every time it becomes the
// active window it opens the data sets registered with openOnActivation() that are closed.
//
// Closing goes through closeEvent: queryClose() may refuse (the event is ignored and the
// window stays open), which is how the main window's "全部关闭" and its own close sequence
// ask every child window. close() on the window and close() on its frame in the main
// window's area both work.
class TFormBaseChild : public QWidget
{
    Q_OBJECT
public:
    enum class PickerResult { None, Ok, Cancel };

    explicit TFormBaseChild(QWidget *parent = nullptr);
    ~TFormBaseChild() override;

    // ---- picker mode ----
    // Turns the window into a picker owned by `owner` (the opening window; its top-level
    // window is the main window the picker is centred on). Call before showing it.
    void makePicker(QWidget *owner);
    bool isPicker() const { return m_picker; }
    // Shows the picker panel, then the window modally; true when it closed with OK.
    bool execPicker();
    PickerResult pickerResult() const { return m_pickerResult; }
    // Close with OK or Cancel: the panel's buttons, and a double click in a maintenance
    // window's grid. The close query still runs and may keep the window open.
    void acceptPicker();
    void rejectPicker();
    // The picker panel (PalShowModal), hidden unless the window is a picker. Windows put
    // their quick filter boxes ("编号", "名称", "查询") into pickerFilterLayout(), left of
    // the buttons.
    QFrame *pickerPanel() const { return m_pickerPanel; }
    QHBoxLayout *pickerFilterLayout() const { return m_pickerFilters; }
    QPushButton *pickerOkButton() const { return m_pickerOk; }
    QPushButton *pickerCancelButton() const { return m_pickerCancel; }

    // The frame of the window in the main window's area; null for a picker.
    QMdiSubWindow *subWindow() const;
    // Opens the data set (when it is closed) whenever the window becomes active.
    void openOnActivation(DataSet *dataSet);
    // Whether another window that stays open works on the data set (a shared one of a
    // data module): closing this window must then leave it open.
    bool usedByAnotherWindow(const DataSet *dataSet) const;

protected:
    // The window's own controls (tool bar, editors, grid), top to bottom.
    QVBoxLayout *clientLayout() const { return m_client; }
    // The size taken on first showing (the whole window, frame included in the main
    // window's area).
    void setInitialSize(const QSize &size) { m_initialSize = size; }
    QSize initialSize() const { return m_initialSize; }

    // Asked before the window closes; false keeps it open. The base lets it close.
    virtual bool queryClose() { return true; }
    // Once the close is certain, before the window goes (or hides, as a picker).
    virtual void closing() {}
    // Every time the window becomes the active window (and on first showing): opens the
    // registered data sets that are closed.
    virtual void activated();
    // Once, on first showing: ApplyToolbarLook, then StyleWindow, then the initial size.
    virtual void firstShown();

    // ---- the tool bar of a window of lists ----
    // "ToolBar1": text under 16-pixel icons, as every child window's tool bar. The window
    // places it.
    static QToolBar *makeToolBar();
    // A button whose handler runs guarded.
    QAction *addToolAction(QToolBar *bar, QStyle::StandardPixmap icon, const QString &caption,
                           std::function<void()> run);
    // "最前" "上条" "下条" "最后" on the data set `rows` gives at the click; nothing while it is
    // closed (before the first query).
    void addMoveActions(QToolBar *bar, std::function<DataSet *()> rows);
    void addMoveActions(QToolBar *bar, DataSet *rows);
    // "打印" and "预览" (with a suffix: "打印明细" "预览明细"): print(false) and print(true).
    void addPrintActions(QToolBar *bar, std::function<void(bool preview)> print, const QString &suffix = {});
    // A separator and "关闭".
    void addCloseAction(QToolBar *bar);
    // Tool buttons take no focus: the command's key works anywhere in the window instead,
    // and its tool tip tells it.
    void setCommandKey(QAction *command, const QKeySequence &key);

    // Fills the main window's area (a picker: the screen).
    void showMaximisedInArea();

    // Runs a handler of a command or event; an error is shown in the error box instead
    // of leaving through the window system; a silent abort shows nothing.
    template <typename F> void guarded(F &&handler)
    {
        try {
            std::forward<F>(handler)();
        } catch (...) {
            reportUncaught();
        }
    }

    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static QList<TFormBaseChild *> &openWindows();
    void reportUncaught();
    void followSubWindow();
    void centreOnMainWindow();

    QVBoxLayout *m_client;
    QFrame *m_pickerPanel;
    QHBoxLayout *m_pickerFilters;
    QPushButton *m_pickerOk;
    QPushButton *m_pickerCancel;
    QList<QPointer<DataSet>> m_activationDataSets;
    QPointer<QMdiSubWindow> m_followedSubWindow;
    QSize m_initialSize;
    bool m_shownBefore = false;
    bool m_picker = false;
    PickerResult m_pickerResult = PickerResult::None;
    QEventLoop *m_pickerLoop = nullptr;
    bool m_subWindowClosing = false;
    bool m_closeAccepted = false;
};

// Creates a window of class T as a picker owned by `owner`; the caller frees it.
template <typename T, typename... Args> std::unique_ptr<T> CreatePicker(QWidget *owner, Args &&...args)
{
    auto window = std::make_unique<T>(std::forward<Args>(args)...);
    window->makePicker(owner);
    return window;
}
