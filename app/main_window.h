#pragma once

#include <QMainWindow>
#include <QPointer>
#include <functional>

class DataSet;
class HelpWindow;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;

// The frame of all child windows: the menu, the tool bar, the status bar and the
// background picture. Every command is a QAction whose object name is its permission key;
// before it runs, the operator's permission rows decide CurrentActionAllowed, which the
// command obeys. Closing asks every child window, writes the session's log row and ends
// the program.
class TFmMain : public QMainWindow
{
    Q_OBJECT
public:
    explicit TFmMain(QWidget *parent = nullptr);
    ~TFmMain() override;

    // The texts of the status bar's panels, left to right.
    QStringList statusTexts() const;
    // The command with this action name; null when there is none.
    QAction *command(const QString &actionName) const;
    // "使用说明", the one menu entry without an action name.
    QAction *helpCommand() const { return m_help; }
    // The help window once "使用说明" has opened it.
    HelpWindow *helpWindow() const;
    QToolBar *commandBar() const { return m_toolBar; }
    QMdiArea *childArea() const { return m_childArea; }
    // The child windows that are open, in the order they were opened.
    QList<QMdiSubWindow *> openChildWindows() const;

    // How "数据备份和恢复" leaves the program once the log row is written: start the backup
    // program, then end without the close handling. Tests replace it.
    std::function<void(const QString &program, const QStringList &arguments)> handOverToBackup;

protected:
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    struct Command
    {
        QString name;    // empty for a separator
        QString caption;
    };

    void buildMenu();
    void buildToolBar();
    void fillStatusBar();
    void openPermissions();
    void showBackground();
    void addStatusPanel(const QString &text, int width);
    void addCommand(QMenu *menu, const QString &name, const QString &caption, std::function<void()> run);
    void addWindowCommands(QMenu *menu, const QList<Command> &commands);
    void dispatch(const QString &actionName);

    void backUp();
    void showHelp();
    void minimiseAll();
    void restoreAll();
    void closeAll();
    void arrangeIcons();
    bool closeChildWindows();

    DataSet *m_permissions;
    QMdiArea *m_childArea;
    QToolBar *m_toolBar = nullptr;
    QAction *m_help = nullptr;
    QPointer<HelpWindow> m_helpWindow;
    QList<QLabel *> m_statusPanels;
};
