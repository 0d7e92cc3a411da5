/*
 * Collects helpers that every window uses: required-field checks over editor bindings, statements
 * run on a data set, server time, the look of panels, grids and tool bars, and read-only editors
 * that follow a data set's editing state. It also manages the main window's area of child windows,
 * held in g_childArea and set by ChildWindows::setArea. Until an area is set, bringToFront finds
 * nothing and add throws.
 */
#include "communion.h"

#include "data_grid.h"
#include "dataset.h"
#include "editor_binding.h"
#include "installation_files.h"
#include "prompt_service.h"
#include "session.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPixmap>
#include <QPointer>
#include <QToolBar>
#include <algorithm>

namespace {
// A QPointer, so it becomes null if the area is destroyed, and the child-window functions then act
// as if no area was set.
QPointer<QMdiArea> g_childArea;

QString trimControls(const QString &text)
{
    // Control characters up to 0x20 and any Unicode space count as blank. For example, a field
    // holding only tabs or line breaks trims to an empty text.
    const auto blank = [](QChar c) { return c.unicode() <= 0x20 || c.isSpace(); };
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && blank(text[begin]))
        ++begin;
    while (end > begin && blank(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

bool isCheckedWhenRequired(EditorBinding::Kind kind)
{
    return kind != EditorBinding::Kind::Memo && kind != EditorBinding::Kind::GridDropDown;
}

bool followsEditState(EditorBinding::Kind kind)
{
    return kind != EditorBinding::Kind::Number && kind != EditorBinding::Kind::GridDropDown;
}

void paintEditor(QWidget *editor, bool editable)
{
    QPalette palette = editor->palette();
    // A read-only editor's background is ReadOnlyColor. A combo box also gets that colour as
    // Button, so its face matches.
    const QColor colour = editable ? QApplication::palette().color(QPalette::Base) : ReadOnlyColor;
    palette.setColor(QPalette::Base, colour);
    if (qobject_cast<QComboBox *>(editor))
        palette.setColor(QPalette::Button, colour);
    editor->setPalette(palette);
}

void setPlainBoxEditable(QLineEdit *box, bool editable)
{
    box->setReadOnly(!editable);
    paintEditor(box, editable);
}

void stylePanel(QFrame *panel)
{
    panel->setFrameShape(QFrame::NoFrame);
    panel->setAutoFillBackground(true);
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, PanelColor);
    panel->setPalette(palette);
}

void styleGrid(DataGrid *grid)
{
    grid->setUseMultiTitle(true);
    grid->setFlat(false);
    grid->setFixedColor(PanelColor);
    // Grids tagged 1 also get the olive title colour; StyleWindow styles only grids tagged 0 or 1.
    if (grid->tag() == 1)
        grid->setTitleColor(QColor::fromRgb(DataGrid::OliveTitleColor));
}
} // namespace

void ShowInfo(const QString &text) { PromptService::instance().information(QApplication::activeWindow(), text); }

bool RequiredFieldsFilled(QWidget *window)
{
    QList<EditorBinding *> editors = window->findChildren<EditorBinding *>();
    // Sorted by creation order, so the first empty required editor in the order the editors were
    // built is the one reported and focused.
    std::ranges::sort(editors, {}, &EditorBinding::creationOrder);
    for (EditorBinding *b : editors) {
        if (!isCheckedWhenRequired(b->kind()) || !ControlConvention::isRequired(b->editor()))
            continue;
        if (!trimControls(b->shownText()).isEmpty())
            continue;
        ShowInfo(ControlConvention::requiredMessage(b->editor()));
        b->editor()->setFocus();
        // Stops at the first empty field, so each check shows one message.
        return false;
    }
    return true;
}

void RunSql(DataSet &query, const QString &sql, const SqlParams &params)
{
    query.close();
    query.setSql(sql);
    for (auto it = params.begin(); it != params.end(); ++it)
        query.setParam(it.key(), it.value());
    // A statement that cannot be opened as a query is run with execute instead, so RunSql serves
    // both reading and changing statements. If execute fails too, its DbError leaves RunSql.
    try {
        query.open();
    } catch (const DbError &) {
        query.execute();
    }
}

QDateTime ServerNow() { return Database::shared()->serverNow(); }

QDateTime ServerDateAdd(const QString &part, int number, const QDateTime &date)
{
    // Only the date part of date is passed, so its time of day is dropped before the server adds.
    return Database::shared()->serverDateAdd(part, number, date.date());
}

void StyleWindow(QWidget *window)
{
    for (QFrame *frame : window->findChildren<QFrame *>())
        if (frame->metaObject() == &QFrame::staticMetaObject)
            stylePanel(frame);
    for (DataGrid *grid : window->findChildren<DataGrid *>())
        if (grid->tag() == 0 || grid->tag() == 1)
            styleGrid(grid);
}

QString programFolder() { return QCoreApplication::applicationDirPath(); }

void ApplyToolbarLook(QWidget *window)
{
    const QString path = QDir(sharedFilesFolder()).filePath(QStringLiteral("Icon/coolbarGroup.BMP"));
    // When the picture cannot be loaded, an error is shown and every tool bar keeps its default
    // look.
    if (QPixmap(path).isNull()) {
        PromptService::instance().error(window, QStringLiteral("找不到图片文件“%1”，程序安装不完整。").arg(path));
        return;
    }
    // A style sheet that sets the buttons' background must give every state one, or the
    // style paints a hovered or pressed button black.
    const QString sheet =
        QStringLiteral("QToolBar { border: none; border-image: url(\"%1\") 0 0 0 0 stretch stretch; }"
                       "QToolButton { background: transparent; border: 1px solid transparent; border-radius: 3px;"
                       " padding: 1px; color: black; }"
                       "QToolButton:hover { background: rgba(255, 255, 255, 160); border-color: #7f9db9; }"
                       "QToolButton:pressed, QToolButton:checked { background: rgba(196, 214, 236, 200);"
                       " border-color: #4f6f97; }"
                       "QToolButton:disabled { color: #8a8a8a; }")
            .arg(path);
    for (QToolBar *bar : window->findChildren<QToolBar *>())
        bar->setStyleSheet(sheet);
}

void SetEditorsReadOnly(QWidget *window, const DataSet &dataSet)
{
    // Only editors tagged 1 follow the data set: editable while it is being edited, read-only
    // otherwise. Number and grid drop-down editors are left alone.
    const bool editable = dataSet.isEditing();
    for (EditorBinding *b : window->findChildren<EditorBinding *>()) {
        if (ControlConvention::tag(b->editor()) != 1 || !followsEditState(b->kind()))
            continue;
        b->setReadOnly(!editable);
        paintEditor(b->editor(), editable);
    }
    for (QLineEdit *box : window->findChildren<QLineEdit *>()) {
        const std::optional<int> tag = ControlConvention::tag(box);
        // Line edits without a binding: tag 1 follows editing like bound editors, tag 0 is always
        // read-only, and untagged or other tags are untouched.
        if (!tag || EditorBinding::of(box))
            continue;
        if (*tag == 1)
            setPlainBoxEditable(box, editable);
        else if (*tag == 0)
            setPlainBoxEditable(box, false);
    }
}

namespace ChildWindows {

void setArea(QMdiArea *area) { g_childArea = area; }

bool actionAllowed()
{
    if (session().CurrentActionAllowed)
        return true;
    ShowInfo(QStringLiteral("对不起，你没有该操作权限"));
    return false;
}

QWidget *bringToFront(const std::function<bool(QWidget *)> &matches)
{
    if (!g_childArea)
        return nullptr;
    // Searched in creation order, so with several matches the oldest one is raised; a minimized
    // window is restored first.
    for (QMdiSubWindow *sub : g_childArea->subWindowList(QMdiArea::CreationOrder)) {
        if (!matches(sub->widget()))
            continue;
        if (sub->isMinimized())
            sub->showNormal();
        g_childArea->setActiveSubWindow(sub);
        sub->raise();
        return sub->widget();
    }
    return nullptr;
}

QWidget *add(QWidget *window)
{
    // The window is freed before throwing, so a window passed in is not left without an owner.
    if (!g_childArea) {
        delete window;
        throw std::logic_error("Child windows need the main window.");
    }
    // The window and its frame are both set to be freed when they close.
    window->setAttribute(Qt::WA_DeleteOnClose);
    QMdiSubWindow *sub = g_childArea->addSubWindow(window);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->show();
    return window;
}

} // namespace ChildWindows
