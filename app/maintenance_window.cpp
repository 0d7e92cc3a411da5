/*
 * Provides the base of data maintenance child windows. A shared transaction helper and a hook for
 * the search window come first. TFormMaintenance keeps a list of tool entries. Each entry has a
 * sort order and a group, from which rebuildToolBar lays out the buttons with separators between
 * groups. The state of the main data set and the detail data sets (browsing or editing) drives
 * updateCommands, which enables the commands, sets the editors read-only and locks the grid. Add,
 * edit, save and cancel change that state, and their signals call updateCommands again. queryClose
 * and closing decide what happens to unsaved edits and to a shared main data set when the window
 * closes.
 */
#include "maintenance_window.h"

#include "communion.h"
#include "data_grid.h"
#include "dataset.h"
#include "grid_printer.h"
#include "prompt_service.h"
#include "session.h"

#include <QAbstractItemDelegate>
#include <QAction>
#include <QApplication>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>

// ---- transaction convention --------------------------------------------------

bool RunTransactional(const QString &failureMessage, const std::function<void()> &steps, Database *db)
{
    // With no database given, the steps run on the shared one.
    Database &database = db ? *db : *Database::shared();
    try {
        TransactionScope scope(database);
        // Any exception from the steps, of any type, skips the commit. It is reported only as
        // failureMessage, and false is returned.
        steps();
        scope.commit();
        return true;
    } catch (...) {
        // The scope has rolled back a transaction it began, or failed the caller's.
    }
    ShowInfo(failureMessage);
    return false;
}

// ---- search window hook ----------------------------------------------------------

namespace SearchWindow {
namespace {
Opener &installedOpener()
{
    // Empty until setOpener installs a function. A function-local static lives for the whole
    // program.
    static Opener opener;
    return opener;
}
} // namespace

void setOpener(Opener opener) { installedOpener() = std::move(opener); }

void open(QWidget *caller, const QString &callerCaption, DataSet &dataSet)
{
    // An empty std::function is false, so without an installed opener only the message appears.
    if (const Opener &opener = installedOpener())
        opener(caller, callerCaption, dataSet);
    else
        ShowInfo(QStringLiteral("综合查询窗口尚未安装。"));
}
} // namespace SearchWindow

// ---- the standard tool bar ---------------------------------------------------------

namespace {
using Command = TFormMaintenance::Command;

// Groups order the tool bar and decide where separators fall: 0 editing starters, 1 save/cancel, 2
// navigation, 3 search, 4 printing, 5 a window's own buttons, 6 close.
constexpr int groupOf(Command c)
{
    switch (c) {
    case Command::Add:
    case Command::Edit:
    case Command::Delete: return 0;
    case Command::Save:
    case Command::Cancel: return 1;
    case Command::First:
    case Command::Prior:
    case Command::Next:
    case Command::Last: return 2;
    case Command::Search: return 3;
    case Command::Print:
    case Command::Preview: return 4;
    case Command::Close: return 6;
    }
    // Reached only for a value outside the enumeration.
    return 0;
}
// Buttons of a window's own without a place: a group of their own before "关闭".
constexpr int OwnGroup = 5;
// The order of a standard command is its index in standardCommands times 100, so Add is 0, Save
// 300, Preview 1100 and Close 1200. The gaps leave room for own commands.
constexpr int OrderStep = 100;

QIcon themedIcon(const char *name, QStyle::StandardPixmap fallback)
{
    // Uses the desktop theme's icon of that name when the theme has one, else the style's standard
    // icon.
    return QIcon::fromTheme(QString::fromLatin1(name), QApplication::style()->standardIcon(fallback));
}

} // namespace

QIcon TFormMaintenance::iconOf(Command c)
{
    switch (c) {
    case Command::Add: return themedIcon("document-new", QStyle::SP_FileIcon);
    case Command::Edit: return themedIcon("document-edit", QStyle::SP_FileDialogDetailedView);
    case Command::Delete: return themedIcon("edit-delete", QStyle::SP_TrashIcon);
    case Command::Save: return themedIcon("document-save", QStyle::SP_DialogSaveButton);
    case Command::Cancel: return themedIcon("edit-undo", QStyle::SP_DialogCancelButton);
    case Command::First: return themedIcon("go-first", QStyle::SP_MediaSkipBackward);
    case Command::Prior: return themedIcon("go-previous", QStyle::SP_MediaSeekBackward);
    case Command::Next: return themedIcon("go-next", QStyle::SP_MediaSeekForward);
    case Command::Last: return themedIcon("go-last", QStyle::SP_MediaSkipForward);
    case Command::Search: return themedIcon("edit-find", QStyle::SP_FileDialogContentsView);
    case Command::Print: return themedIcon("document-print", QStyle::SP_DialogApplyButton);
    case Command::Preview: return themedIcon("document-print-preview", QStyle::SP_FileDialogInfoView);
    case Command::Close: return themedIcon("window-close", QStyle::SP_DialogCloseButton);
    }
    return {};
}

QList<TFormMaintenance::Command> TFormMaintenance::standardCommands()
{
    return {Command::Add,  Command::Edit, Command::Delete, Command::Save,  Command::Cancel,
            Command::First, Command::Prior, Command::Next,  Command::Last,  Command::Search,
            Command::Print, Command::Preview, Command::Close};
}

QString TFormMaintenance::captionOf(Command c)
{
    switch (c) {
    case Command::Add: return QStringLiteral("增加");
    case Command::Edit: return QStringLiteral("修改");
    case Command::Delete: return QStringLiteral("删除");
    case Command::Save: return QStringLiteral("保存");
    case Command::Cancel: return QStringLiteral("取消");
    case Command::First: return QStringLiteral("最前");
    case Command::Prior: return QStringLiteral("上条");
    case Command::Next: return QStringLiteral("下条");
    case Command::Last: return QStringLiteral("最后");
    case Command::Search: return QStringLiteral("查找");
    case Command::Print: return QStringLiteral("打印");
    case Command::Preview: return QStringLiteral("预览");
    case Command::Close: return QStringLiteral("关闭");
    }
    return {};
}

// These names go to both the action and its tool button, so toolButton(objectName) finds the
// button by the same name.
QString TFormMaintenance::objectNameOf(Command c)
{
    switch (c) {
    case Command::Add: return QStringLiteral("ToolButton10");
    case Command::Edit: return QStringLiteral("ToolButton1");
    case Command::Delete: return QStringLiteral("ToolButton2");
    case Command::Save: return QStringLiteral("ToolButton9");
    case Command::Cancel: return QStringLiteral("ToolButton12");
    case Command::First: return QStringLiteral("ToolButton3");
    case Command::Prior: return QStringLiteral("ToolButton8");
    case Command::Next: return QStringLiteral("ToolButton5");
    case Command::Last: return QStringLiteral("ToolButton4");
    case Command::Search: return QStringLiteral("ToolButton15");
    case Command::Print: return QStringLiteral("ToolButton6");
    case Command::Preview: return QStringLiteral("ToolButton7");
    case Command::Close: return QStringLiteral("ToolButton18");
    }
    return {};
}

TFormMaintenance::Enabling TFormMaintenance::enablingOf(Command c)
{
    // Editing starters and navigation work only while browsing, save and cancel only while
    // editing, and the others are left to the window.
    switch (groupOf(c)) {
    case 0:
    case 2: return Enabling::WhileBrowsing;
    case 1: return Enabling::WhileEditing;
    default: return Enabling::Always;
    }
}

// The window starts with every standard command. A derived window can cut them down by calling
// setCommands again.
TFormMaintenance::TFormMaintenance(QWidget *parent) : TFormBaseChild(parent), m_toolBar(makeToolBar())
{
    clientLayout()->addWidget(m_toolBar);
    setCommands(standardCommands());
}

QAction *TFormMaintenance::makeAction(const QString &caption, const QString &objectName, const QIcon &icon,
                                      std::function<void()> run)
{
    auto *action = new QAction(icon, caption, this);
    action->setObjectName(objectName);
    // Each trigger runs through guarded rather than calling the code directly.
    connect(action, &QAction::triggered, this, [this, run = std::move(run)] { guarded(run); });
    return action;
}

void TFormMaintenance::setCommands(const QList<Command> &commands)
{
    // Drop the standard buttons the window leaves out, keep its own.
    for (qsizetype i = m_entries.size() - 1; i >= 0; --i) {
        // Only standard entries are removed; own entries have no command and stay. The loop runs
        // backwards so removeAt does not shift entries still to be visited.
        if (m_entries[i].command && !commands.contains(*m_entries[i].command)) {
            delete m_entries[i].action;
            m_entries.removeAt(i);
        }
    }
    const QList<Command> all = standardCommands();
    for (Command c : commands) {
        // Commands already present keep their action, so calling setCommands again creates no
        // duplicates.
        if (action(c))
            continue;
        std::function<void()> run;
        switch (c) {
        case Command::Add: run = [this] { addRecord(); }; break;
        case Command::Edit: run = [this] { editRecord(); }; break;
        case Command::Delete: run = [this] { deleteRecord(); }; break;
        case Command::Save: run = [this] { saveRecord(); }; break;
        case Command::Cancel: run = [this] { cancelRecord(); }; break;
        case Command::First: run = [this] { moveFirst(); }; break;
        case Command::Prior: run = [this] { movePrior(); }; break;
        case Command::Next: run = [this] { moveNext(); }; break;
        case Command::Last: run = [this] { moveLast(); }; break;
        case Command::Search: run = [this] { search(); }; break;
        case Command::Print: run = [this] { printGrid(); }; break;
        case Command::Preview: run = [this] { previewGrid(); }; break;
        case Command::Close: run = [this] { close(); }; break;
        }
        ToolEntry entry;
        entry.action = makeAction(captionOf(c), objectNameOf(c), iconOf(c), std::move(run));
        entry.command = c;
        entry.enabling = enablingOf(c);
        // Keeps standard commands in standardCommands order whatever order the caller lists them
        // in.
        entry.order = int(all.indexOf(c)) * OrderStep;
        entry.group = groupOf(c);
        m_entries << entry;
    }
    rebuildToolBar();
}

QAction *TFormMaintenance::addCommand(const QString &caption, const QString &objectName, std::function<void()> run,
                                      Enabling enabling, std::optional<Command> after, const QIcon &icon)
{
    ToolEntry entry;
    entry.action = makeAction(caption, objectName, icon, std::move(run));
    entry.enabling = enabling;
    // The base is the order of the command to follow. Without one, it is halfway between Preview
    // and Close: 11 × 100 + 50 = 1150.
    const int base = after ? int(standardCommands().indexOf(*after)) * OrderStep
                           : int(standardCommands().indexOf(Command::Preview)) * OrderStep + OrderStep / 2;
    // The new entry goes after every own entry already placed behind the same base. Two own
    // commands without an anchor get 1151 and 1152. One placed after Save gets 301 and sits before
    // Cancel at 400.
    int order = base + 1;
    for (const ToolEntry &e : std::as_const(m_entries))
        if (!e.command && e.order > base && e.order < base + OrderStep / 2)
            order = std::max(order, e.order + 1);
    entry.order = order;
    // An anchored entry joins its anchor's group, so no separator parts them. An unanchored one
    // forms group 5, with separators after Preview and before Close.
    entry.group = after ? groupOf(*after) : OwnGroup;
    m_entries << entry;
    rebuildToolBar();
    return entry.action;
}

void TFormMaintenance::rebuildToolBar()
{
    // setCommands and addCommand append at the end, so the entries are sorted by order before the
    // bar is laid out.
    std::ranges::sort(m_entries, {}, &ToolEntry::order);
    // The tool bar frees the buttons of removed actions later; until then they must not
    // be found by their names.
    for (QToolButton *old : m_toolBar->findChildren<QToolButton *>(QString(), Qt::FindDirectChildrenOnly))
        old->setObjectName(QString());
    m_toolBar->clear();
    int group = -1;
    for (const ToolEntry &e : std::as_const(m_entries)) {
        // A separator is added where the group changes, never before the first button.
        if (group >= 0 && e.group != group)
            m_toolBar->addSeparator();
        group = e.group;
        m_toolBar->addAction(e.action);
        if (QWidget *button = m_toolBar->widgetForAction(e.action))
            button->setObjectName(e.action->objectName());
    }
    // New actions begin enabled, so the enabling rules are applied again at once.
    updateCommands();
}

QAction *TFormMaintenance::action(Command command) const
{
    for (const ToolEntry &e : m_entries)
        if (e.command == command)
            return e.action;
    return nullptr;
}

QToolButton *TFormMaintenance::toolButton(Command command) const
{
    QAction *a = action(command);
    return a ? qobject_cast<QToolButton *>(m_toolBar->widgetForAction(a)) : nullptr;
}

QToolButton *TFormMaintenance::toolButton(const QString &objectName) const
{
    return m_toolBar->findChild<QToolButton *>(objectName);
}

// ---- configuration ---------------------------------------------------------------

void TFormMaintenance::setMainDataSet(DataSet *dataSet)
{
    // Cuts every connection from the previous main data set to this window, so its signals stop
    // updating the commands.
    if (m_main)
        disconnect(m_main, nullptr, this, nullptr);
    m_main = dataSet;
    if (dataSet) {
        connect(dataSet, &DataSet::stateChanged, this, [this] { guarded([this] { updateCommands(); }); });
        // Changes held back while display updates were suspended arrive as one reset.
        connect(dataSet, &DataSet::reset, this, [this] { guarded([this] { updateCommands(); }); });
        openOnActivation(dataSet);
        // The grid takes the main data set only when it has none yet, so a grid bound to another
        // data set keeps it.
        if (m_grid && !m_grid->dataSet())
            m_grid->setDataSet(dataSet);
    }
    updateCommands();
}

void TFormMaintenance::addDetailDataSet(DataSet *dataSet)
{
    // Kept as QPointer, so a detail data set deleted elsewhere is skipped rather than used.
    m_details << dataSet;
    connect(dataSet, &DataSet::stateChanged, this, [this] { guarded([this] { updateCommands(); }); });
    openOnActivation(dataSet);
    updateCommands();
}

bool TFormMaintenance::isEditing() const
{
    if (m_main && m_main->isEditing())
        return true;
    return std::ranges::any_of(m_details, [](const QPointer<DataSet> &d) { return d && d->isEditing(); });
}

void TFormMaintenance::setGrid(DataGrid *grid, GridRole role)
{
    m_grid = grid;
    m_gridRole = role;
    if (!grid)
        return;
    // Hands the main data set to a grid that has none.
    if (!grid->dataSet() && m_main)
        grid->setDataSet(m_main);
    // Each setGrid replaces the printer with one for the new grid.
    delete m_printer;
    m_printer = new GridPrinter(grid, this);
    connect(grid, &DataGrid::doubleClicked, this, [this] {
        // A picker takes the double-clicked row unless the main data set is being edited.
        if (isPicker() && !(m_main && m_main->isEditing()))
            acceptPicker();
    });
    updateCommands();
}

// ---- state machine ---------------------------------------------------------------

void TFormMaintenance::updateCommands()
{
    const bool editing = isEditing();
    for (const ToolEntry &e : std::as_const(m_entries)) {
        switch (e.enabling) {
        // These entries keep whatever enabled state the window gives them.
        case Enabling::Always: break;
        case Enabling::WhileBrowsing: e.action->setEnabled(!editing); break;
        case Enabling::WhileEditing: e.action->setEnabled(editing); break;
        }
    }
    if (isPicker() && !m_permissionCommand.isEmpty()) {
        // The permission is asked once and then kept in m_pickerMayEdit for later calls.
        if (!m_pickerMayEdit)
            m_pickerMayEdit = OperatorMayRun(m_permissionCommand);
        // Without that permission the picker disables add, edit and delete even while browsing.
        if (!*m_pickerMayEdit)
            for (Command c : {Command::Add, Command::Edit, Command::Delete})
                if (QAction *a = action(c))
                    a->setEnabled(false);
    }
    if (m_main)
        SetEditorsReadOnly(this, *m_main);
    if (m_grid && m_gridRole == GridRole::Editor)
        m_grid->setReadOnly(!editing);
}

void TFormMaintenance::firstShown()
{
    TFormBaseChild::firstShown();
    // Refreshes once the window is shown, after the base class has done its first-show work.
    updateCommands();
}

// ---- commands ------------------------------------------------------------------------

bool TFormMaintenance::hasRows() const { return m_main && m_main->isActive() && !m_main->isEmpty(); }

void TFormMaintenance::addRecord()
{
    if (!m_main)
        return;
    // An append needs an open data set, so a closed one is opened first.
    if (!m_main->isActive())
        m_main->open();
    m_main->append();
    focusGridForEditing();
}

void TFormMaintenance::editRecord()
{
    if (!hasRows())
        return;
    m_main->edit();
    focusGridForEditing();
}

void TFormMaintenance::deleteRecord()
{
    if (!hasRows())
        return;
    if (PromptService::instance().question(this, m_deleteQuestion) != PromptService::Answer::Yes)
        return;
    // remove either returns false or throws. Both cases leave a message and no requery.
    removeCurrentRow();
}

void TFormMaintenance::removeCurrentRow()
{
    try {
        // A successful remove is followed by a requery, so the rows are read back again.
        if (m_main->remove())
            m_main->requery();
        else
            ShowInfo(QStringLiteral("删除失败！"));
    } catch (const DbError &e) {
        ShowInfo(QStringLiteral("删除失败！\n") + userMessage(e, m_main->database()));
    } catch (const AbortSignal &) {
        ShowInfo(QStringLiteral("删除失败！"));
    }
}

TFormMaintenance::SaveResult TFormMaintenance::saveRecord()
{
    // The open cell editor's text is written first so the required-field check sees it.
    finishGridEdit(true);
    if (!RequiredFieldsFilled(this))
        return SaveResult::Refused;
    SaveResult result = post(m_main);
    // Details are posted only while every post before them returned Saved. Example: main Saved,
    // first detail Refused: the result is Refused and the second detail is not posted.
    for (const QPointer<DataSet> &detail : std::as_const(m_details))
        if (result == SaveResult::Saved)
            result = post(detail);
    return result;
}

// Posts one data set of the window; a refusal or failure is reported as "保存" reports it.
TFormMaintenance::SaveResult TFormMaintenance::post(DataSet *dataSet)
{
    // A data set that is absent or not editing has nothing to post and counts as saved.
    if (!dataSet || !dataSet->isEditing())
        return SaveResult::Saved;
    bool posted = false;
    try {
        posted = dataSet->post();
    } catch (const AbortSignal &) {
        posted = false;
    } catch (const DbError &e) {
        ShowInfo(QStringLiteral("保存失败！\n") + userMessage(e, dataSet->database()));
        return SaveResult::Failed;
    }
    if (posted)
        return SaveResult::Saved;
    if (m_reportRefusedSave)
        ShowInfo(QStringLiteral("保存失败！"));
    return SaveResult::Refused;
}

void TFormMaintenance::cancelRecord()
{
    // The open cell editor is dropped without writing its text.
    finishGridEdit(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QList<QPointer<DataSet>> all = m_details;
    // The main data set is added last, so details are cancelled before it.
    all << m_main;
    for (const QPointer<DataSet> &d : all) {
        try {
            if (d)
                d->cancel();
        } catch (...) {
            // An error of the cancel is ignored: the edit is dropped either way.
        }
    }
    QApplication::restoreOverrideCursor();
}

void TFormMaintenance::moveFirst()
{
    if (m_main && m_main->isActive())
        m_main->first();
}

void TFormMaintenance::movePrior()
{
    if (m_main && m_main->isActive())
        m_main->prior();
}

void TFormMaintenance::moveNext()
{
    if (m_main && m_main->isActive())
        m_main->next();
}

void TFormMaintenance::moveLast()
{
    if (m_main && m_main->isActive())
        m_main->last();
}

void TFormMaintenance::search()
{
    if (m_main)
        SearchWindow::open(this, windowTitle(), *m_main);
}

void TFormMaintenance::printGrid()
{
    if (m_printer)
        m_printer->print();
}

void TFormMaintenance::previewGrid()
{
    if (m_printer)
        m_printer->preview();
}

bool TFormMaintenance::runTransactional(const QString &failureMessage, const std::function<void()> &steps)
{
    // Runs on the main data set's database, or on the shared one when there is no main data set.
    return RunTransactional(failureMessage, steps, m_main ? m_main->database() : nullptr);
}

// ---- grid as the editor ----------------------------------------------------------------

// A cell editor still open in the grid: its text is written to the row (save) or dropped
// (cancel), as the data-aware grid does before a post or a cancel.
void TFormMaintenance::finishGridEdit(bool commit)
{
    if (!m_grid)
        return;
    const QModelIndex current = m_grid->currentIndex();
    QWidget *editor = current.isValid() ? m_grid->indexWidget(current) : nullptr;
    if (!editor)
        return;
    QAbstractItemDelegate *delegate = m_grid->itemDelegateForIndex(current);
    // commitData must come before closeEditor, or the editor is gone before its text reaches the
    // row.
    if (commit)
        emit delegate->commitData(editor);
    emit delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void TFormMaintenance::focusGridForEditing()
{
    // Works only for an editing grid while the main data set is being edited.
    if (!m_grid || m_gridRole != GridRole::Editor || !m_main || !m_main->isEditing())
        return;
    m_grid->setFocus();
    const QModelIndex current = m_grid->currentIndex();
    if (!current.isValid())
        return;
    // Moves the cursor to the first visible column of the current row that the model lets the user
    // edit.
    for (int column : m_grid->visibleColumns()) {
        if (m_grid->model()->flags(current.siblingAtColumn(column)) & Qt::ItemIsEditable) {
            m_grid->setCurrentIndex(current.siblingAtColumn(column));
            break;
        }
    }
}

// ---- closing ---------------------------------------------------------------------------------

bool TFormMaintenance::queryClose()
{
    if (!isEditing())
        return true;
    // The third argument adds a Cancel answer to Yes and No.
    switch (PromptService::instance().question(this, QStringLiteral("是否保存所做的修改？"), true)) {
    case PromptService::Answer::Cancel: return false;
    // No throws the edits away and closes.
    case PromptService::Answer::No: cancelRecord(); return true;
    case PromptService::Answer::Yes: break;
    }
    // A database error keeps the window open so the edit is not lost.
    if (saveRecord() == SaveResult::Failed)
        return false;
    // A save refused by a check: the row is not stored and the window closes all the same.
    if (isEditing())
        cancelRecord();
    return true;
}

bool TFormMaintenance::ownsDataSet(const DataSet *dataSet) const
{
    // Follows the parent chain, so a data set created under any widget of this window counts as
    // owned.
    for (const QObject *o = dataSet ? dataSet->parent() : nullptr; o; o = o->parent())
        if (o == this)
            return true;
    return false;
}

void TFormMaintenance::closing()
{
    // Only a shared main data set is closed, and only when the flag allows it and no other window
    // still uses it. Pickers, owned data sets and data sets in use elsewhere stay as they are.
    if (isPicker() || !m_closesSharedDataSet || !m_main || ownsDataSet(m_main) || usedByAnotherWindow(m_main))
        return;
    if (m_main->isActive())
        m_main->close();
}
