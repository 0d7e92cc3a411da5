#pragma once

#include "child_window.h"
#include "dataset.h"

#include <QIcon>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

class DataGrid;
class Database;
class GridPrinter;
class QAction;
class QToolBar;
class QToolButton;

// The transaction convention, for the commands that must store all or nothing:
// begins a transaction unless one is open, runs the steps, commits the transaction it
// began. If a step fails (an error or a silent abort), the transaction is rolled back;
// one that was open before is failed instead, and the caller that began it rolls it
// back. The failure message ("确认失败！") is shown once the transaction has ended and
// the result is false.
//   RunTransactional(QStringLiteral("确认失败！"), [&] { ...the writes, in order... });
// Without a database the shared one is used.
bool RunTransactional(const QString &failureMessage, const std::function<void()> &steps, Database *db = nullptr);

// "查找" of every maintenance window opens the generic search window, which
// installs itself here. Until it is installed, "查找" says so.
namespace SearchWindow {
// caller: the window; callerCaption: its caption (the search window's caption is it
// followed by "综合查询", its print title is it); dataSet: the window's main data set.
using Opener = std::function<void(QWidget *caller, const QString &callerCaption, DataSet &dataSet)>;
void setOpener(Opener opener);
void open(QWidget *caller, const QString &callerCaption, DataSet &dataSet);
} // namespace SearchWindow

// The standard maintenance window, written once: every maintenance window is
// a configuration of it (from its constructor) plus its own handlers (overrides).
//
//   TFmBm::TFmBm(QWidget *parent) : TFormMaintenance(parent)
//   {
//       setWindowTitle("部门");
//       setCommands({Command::Add, Command::Edit, Command::Delete, Command::Save, Command::Cancel, Command::Close});
//       setMainDataSet(DMZldj().ADOQrDept());
//       auto *grid = new DataGrid;
//       grid->setColumns({GridColumn("DeptName", "部门")});
//       clientLayout()->addWidget(grid);
//       setGrid(grid, GridRole::Editor);
//       setDeleteQuestion("是否确认要删除此部门？");
//       setInitialSize({360, 400});
//   }
//
// The tool bar sits at the top of clientLayout(). Its buttons keep the system's object
// names (objectNameOf): ToolButton10 增加, ToolButton1 修改, ToolButton2 删除,
// ToolButton9 保存, ToolButton12 取消, ToolButton3 最前, ToolButton8 上条, ToolButton5 下条,
// ToolButton4 最后, ToolButton15 查找, ToolButton6 打印, ToolButton7 预览, ToolButton18 关闭.
//
// State machine, on every state change of the main data set: while it browses (or is
// closed) "增加" "修改" "删除" and the navigation buttons are enabled and "保存" "取消" (and
// buttons added with Enabling::WhileEditing, like "确认") disabled; while it edits or
// inserts the reverse. "查找" "打印" "预览" "关闭" stay enabled. In the same step the
// editors follow the state (SetEditorsReadOnly) and a grid that is the editor is
// read-only in browse and editable in edit or insert.
class TFormMaintenance : public TFormBaseChild
{
    Q_OBJECT
public:
    // The standard tool bar, in its order; separators fall between the groups
    // 增加 修改 删除 | 保存 取消 | 最前 上条 下条 最后 | 查找 | 打印 预览 | 关闭.
    enum class Command { Add, Edit, Delete, Save, Cancel, First, Prior, Next, Last, Search, Print, Preview, Close };
    enum class Enabling { Always, WhileBrowsing, WhileEditing };
    enum class SaveResult { Saved, Refused, Failed };
    // List: a grid that only shows the rows; Editor: the grid is where rows are edited.
    enum class GridRole { List, Editor };

    static QList<Command> standardCommands();
    static QString captionOf(Command command);
    static QString objectNameOf(Command command);
    // The button's icon, also for tool bars of dialogs that offer the same commands.
    static QIcon iconOf(Command command);
    static Enabling enablingOf(Command command);

    explicit TFormMaintenance(QWidget *parent = nullptr);

    DataSet *mainDataSet() const { return m_main.data(); }
    DataGrid *grid() const { return m_grid; }
    // The grid printer of the grid (null before setGrid); windows set margins and titles.
    GridPrinter *gridPrinter() const { return m_printer; }
    QToolBar *toolBar() const { return m_toolBar; }
    // Null when the window left the command out.
    QAction *action(Command command) const;
    QToolButton *toolButton(Command command) const;
    QToolButton *toolButton(const QString &objectName) const;

    // ---- the commands, as the tool buttons run them; windows override to add steps ----
    // "增加": appends a row (the data set's after-insert handler fills the defaults).
    virtual void addRecord();
    // "修改": puts the current row into edit; nothing on an empty list.
    virtual void editRecord();
    // "删除": nothing on an empty list; asks the delete question (caption "询问"); on yes
    // deletes the row and re-runs the query; "删除失败！" when either fails.
    virtual void deleteRecord();
    // "保存": RequiredFieldsFilled first (Refused when it fails); posts a pending edit.
    // A before-post check that refuses shows its own message, then "保存失败！" (unless
    // setReportRefusedSave(false)): Refused, the row stays in edit. An error of the post:
    // "保存失败！", Failed, the row stays in edit.
    virtual SaveResult saveRecord();
    // "取消": drops the pending edit or insert under the wait cursor; errors are ignored.
    virtual void cancelRecord();
    void moveFirst();
    void movePrior();
    void moveNext();
    void moveLast();
    // "查找": the search window over the main data set (SearchWindow::open).
    virtual void search();
    void printGrid();
    void previewGrid();

protected:
    // ---- configuration, from the window's constructor ----
    // The data set the tool bar works on and whose state drives it; opened on activation.
    void setMainDataSet(DataSet *dataSet);
    // Which standard buttons the window shows (in the standard order whatever the order
    // given here); the tool bar is rebuilt.
    void setCommands(const QList<Command> &commands);
    // A button of the window's own ("确认", "刷新"): right after `after` in its group, or
    // in a group of its own before "关闭" when `after` is not given.
    QAction *addCommand(const QString &caption, const QString &objectName, std::function<void()> run,
                        Enabling enabling = Enabling::Always, std::optional<Command> after = std::nullopt,
                        const QIcon &icon = {});
    // A detail data set edited in the same window: "保存" posts it after the main data set,
    // "取消" drops its edit too, the close query asks about it, and its edit state drives
    // the tool bar like the main data set's.
    void addDetailDataSet(DataSet *dataSet);
    // The window's grid (placed by the window): bound to the main data set unless it has
    // one, printed by "打印" and "预览"; in picker mode a double click returns OK.
    void setGrid(DataGrid *grid, GridRole role = GridRole::List);
    void setDeleteQuestion(const QString &question) { m_deleteQuestion = question; }
    // Whether "保存" adds "保存失败！" after a before-post check refused the post.
    void setReportRefusedSave(bool on) { m_reportRefusedSave = on; }
    // Closing the window closes a main data set that lives outside the window (a data
    // module's) when it is open; on by default. A picker never closes it: its
    // caller reads the chosen row after the window has closed.
    void setClosesSharedDataSet(bool on) { m_closesSharedDataSet = on; }
    // The main window's command that opens this window. Shown as a picker from a business
    // window, anyone may choose a row, but "增加" "修改" "删除" stay disabled unless the
    // operator may run that command.
    void setPermissionCommand(const QString &actionName) { m_permissionCommand = actionName; }

    // The second half of "删除", for windows with their own checks and questions: deletes
    // the current row and re-runs the query; "删除失败！" when either fails.
    void removeCurrentRow();

    // The state machine; windows with more to switch extend it (call the base first).
    virtual void updateCommands();
    // The transaction convention on the main data set's database.
    bool runTransactional(const QString &failureMessage, const std::function<void()> &steps);

    // Close query: with a pending edit, ask "是否保存所做的修改？" (caption
    // "询问", Yes/No/Cancel). Cancel keeps the window open with the edit intact; No drops
    // the edit; Yes saves: a save refused by a check drops the edit and the window closes
    // all the same, an error of the post keeps the window open.
    bool queryClose() override;
    void closing() override;
    // The commands follow the window's mode too (a picker's rights), known once it shows.
    void firstShown() override;

private:
    struct ToolEntry
    {
        QAction *action = nullptr;
        std::optional<Command> command;
        Enabling enabling = Enabling::Always;
        int order = 0;
        int group = 0;
    };

    void rebuildToolBar();
    QAction *makeAction(const QString &caption, const QString &objectName, const QIcon &icon,
                        std::function<void()> run);
    void finishGridEdit(bool commit);
    void focusGridForEditing();
    bool ownsDataSet(const DataSet *dataSet) const;
    bool isEditing() const;
    SaveResult post(DataSet *dataSet);
    bool hasRows() const;

    QToolBar *m_toolBar;
    QList<ToolEntry> m_entries;
    QPointer<DataSet> m_main;
    QList<QPointer<DataSet>> m_details;
    DataGrid *m_grid = nullptr;
    GridRole m_gridRole = GridRole::List;
    GridPrinter *m_printer = nullptr;
    QString m_deleteQuestion = QStringLiteral("是否确认要删除此记录？");
    bool m_reportRefusedSave = true;
    bool m_closesSharedDataSet = true;
    QString m_permissionCommand;
    std::optional<bool> m_pickerMayEdit;
};
