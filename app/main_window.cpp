/*
 * Builds the main frame. Each menu command is a named QAction whose trigger first calls dispatch.
 * dispatch sets the session's CurrentActionAllowed from the operator's rows in
 * Sys_OperatorPurview, and then the command's own code runs. The tool bar reuses the menu's
 * actions found by name, so both share their enabled state and the permission check. The status
 * bar and the permission query read the session, so the operator must already be in the session
 * when the window is constructed. Child-window commands (minimise, restore, close, arrange,
 * backup) all work on openChildWindows, which skips hidden sub-windows.
 */
#include "main_window.h"

#include "application.h"
#include "communion.h"
#include "dataset.h"
#include "help_window.h"
#include "installation_files.h"
#include "prompt_service.h"
#include "session.h"
#include "session_log.h"
#include "window_catalogue.h"

#include <QCloseEvent>
#include <QDir>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPainter>
#include <QProcess>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <ranges>

namespace {
// The area of child windows with the installation's picture stretched over it.
class PictureArea : public QMdiArea
{
public:
    void setPicture(const QPixmap &picture)
    {
        m_picture = picture;
        // Repaints at once so a picture changed while shown appears without waiting for another
        // paint.
        viewport()->update();
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        // With no picture the area paints its normal background.
        if (m_picture.isNull()) {
            QMdiArea::paintEvent(event);
            return;
        }
        QPainter painter(viewport());
        // The picture is stretched to the whole viewport, ignoring its aspect ratio.
        painter.drawPixmap(viewport()->rect(), m_picture);
    }

private:
    QPixmap m_picture;
};

// Starts the program detached, with the program folder as its working directory. It then ends the
// event loop whether or not the start worked, so a failure is shown first and the program still
// exits. QCoreApplication::exit does not close the window, so closeEvent and its log row do not
// run.
void startBackupProgram(QWidget *window, const QString &program, const QStringList &arguments)
{
    if (!QProcess::startDetached(program, arguments, programFolder()))
        PromptService::instance().error(window, QStringLiteral("无法启动“%1”。").arg(program));
    QCoreApplication::exit(0);
}

constexpr int ToolButtonHeight = 35;
} // namespace

TFmMain::TFmMain(QWidget *parent)
    : QMainWindow(parent), m_permissions(new DataSet(Database::shared(), this)), m_childArea(new PictureArea)
{
    setWindowTitle(QStringLiteral("货运管理"));
    // The default hand-over. It may be replaced afterwards because backUp calls through the
    // member.
    handOverToBackup = [this](const QString &program, const QStringList &arguments) {
        startBackupProgram(this, program, arguments);
    };
    setCentralWidget(m_childArea);
    ChildWindows::setArea(m_childArea);
    // buildToolBar finds its actions by the names given here, so the menu must be built first.
    buildMenu();
    buildToolBar();
    fillStatusBar();
    // Applied once the tool bar exists, so the look can reach its buttons.
    ApplyToolbarLook(this);
    showBackground();
    // Runs after fillStatusBar. Both rely on CurrentOperatorID already being set in the session.
    openPermissions();
    resize(822, 637);
}

// m_permissions is a child of this window and is deleted with it, so the session must not keep
// pointing at it.
TFmMain::~TFmMain() { session().OperatorPermissions = nullptr; }

// ---- commands --------------------------------------------------------------

void TFmMain::addCommand(QMenu *menu, const QString &name, const QString &caption, std::function<void()> run)
{
    QAction *action = menu->addAction(caption);
    action->setObjectName(name);
    // The name and the code are captured by value. dispatch runs before the code, so the code sees
    // CurrentActionAllowed decided for this very command.
    connect(action, &QAction::triggered, this, [this, name, run = std::move(run)] {
        dispatch(name);
        run();
    });
}

void TFmMain::addWindowCommands(QMenu *menu, const QList<Command> &commands)
{
    for (const Command &c : commands) {
        // A separator is a Command with an empty name.
        if (c.name.isEmpty())
            menu->addSeparator();
        else
            addCommand(menu, c.name, c.caption, [this, name = c.name] { WindowCatalogue::open(name, this); });
    }
}

// Before every command: the operator's row for it decides; no row refuses. The super user
// may run everything.
void TFmMain::dispatch(const QString &actionName)
{
    // The super user passes without a lookup. For anyone else, locate moves m_permissions to the
    // row whose InnerName is the command's name, and IsEnable of that row decides. Example:
    // operator 7 with a row Zldj_bm whose IsEnable is false gets false for "部门". Operator 7 with
    // no Xtgl_xgmm row also gets false.
    session().CurrentActionAllowed = session().CurrentOperatorID == SuperUserId ||
                                     (m_permissions->locate(QStringLiteral("InnerName"), actionName) &&
                                      m_permissions->fieldByName(QStringLiteral("IsEnable"))->asBoolean());
}

QAction *TFmMain::command(const QString &actionName) const
{
    // An empty name would make findChild match any action, so the empty name returns null here
    // instead.
    if (actionName.isEmpty())
        return nullptr;
    return findChild<QAction *>(actionName);
}

void TFmMain::buildMenu()
{
    // Default-constructed, so its empty name makes it a separator.
    const Command separator;
    QMenuBar *bar = menuBar();

    QMenu *system = bar->addMenu(QStringLiteral("系统管理"));
    addWindowCommands(system, {{"Xtgl_gsxx", "公司信息"}, {"Xtgl_xtbddy", "系统表单定义"}, {"Xtgl_bbmbsj", "报表模板设计"}, separator,
                               {"Xtgl_czyjqxdy", "操作员及权限定义"}, {"Xtgl_xgmm", "修改密码"},
                               {"Xtgl_xtrz", "系统日志"}, separator});
    addCommand(system, "Xtgl_sjbfhhf", "数据备份和恢复", [this] { backUp(); });
    addCommand(system, "Tc", "退出", [this] { close(); });

    addWindowCommands(bar->addMenu(QStringLiteral("资料登记")),
                      {{"Zldj_bm", "部门"}, {"Zldj_yg", "员工"}, {"Zldj_ccdj", "财产登记"}, separator,
                       {"Zldj_line", "专线"}, {"Zldj_office", "办事处"}, separator, {"Zldj_Sj", "司机"},
                       {"Zldj_Tyr", "托运人"}, {"Zldj_shr", "收货人"}, separator, {"Zldj_MidClient", "外包单位"},
                       separator, {"Zldj_wpdy", "物品定义"}});

    addWindowCommands(bar->addMenu(QStringLiteral("车辆管理")),
                      {{"Clgl_clzl", "车辆资料"}, separator, {"Clgl_clgl", "车辆管理"}, separator,
                       {"Clgl_nstx", "年审提醒"}, {"Clgl_tbtx", "投保提醒"}, separator, {"Clgl_tbtj", "投保统计"},
                       {"Clgl_nstj", "车审统计"}, {"Clgl_sgtj", "事故统计"}, {"Clgl_wxtj", "维修统计"},
                       {"Clgl_rckztj", "日常开支统计"}});

    QMenu *business = bar->addMenu(QStringLiteral("业务处理"));
    addWindowCommands(business->addMenu(QStringLiteral("基本定义")),
                      {{"Ywcl_bxl", "保险率"}, {"Ywcl_thfs", "送货方式"}, {"Ywcl_yfgs", "款项归属"},
                       {"Ywcl_hdgsjg", "回单反馈机构"}});
    addWindowCommands(business, {separator, {"Ywcl_Jddj", "接单登记"}, {"Ywcl_Fhgl", "发货管理"}, separator,
                                 {"Ywcl_Hdfkyfjs", "货到付款 运费确认"}, {"Ywcl_Wtjhk", "代结货款 实结确认"},
                                 separator, {"Ywcl_Hdgl", "回单管理"}});

    addWindowCommands(bar->addMenu(QStringLiteral("财务管理")),
                      {{"Cwgl_cwszfl", "财务收支分类"}, separator, {"Cwgl_Khyfjs", "托运人运费结算"},
                       {"Cwgl_Khwtjkjs", "支付托运人货款"}, separator, {"Cwgl_Sjyfjs", "司机运费结算"}, separator,
                       {"Cwgl_Mid_F", "外包单位运费结算"}, separator, {"Cwgl_gsrccwsz", "公司日常财务收支"},
                       {"Cwgl_Gszjlz", "公司机构财务转帐"}, separator, {"Cwgl_Gscwsz", "公司财务收支查询"}});

    addWindowCommands(bar->addMenu(QStringLiteral("统计分析")),
                      {{"Tjfx_ydcx", "运单查询"}, separator, {"Tjfx_yftj", "运费统计"}, {"Tjfx_mlrtj", "毛利润统计"},
                       {"Tjfx_ydaydbfx", "运单按月对比分析"}, separator, {"Tjfx_khyfjsfx", "托运人运费结算统计"},
                       {"Tjfx_wtjhktj", "代结货款统计"}, {"Tjfx_sjyfjsfx", "司机运费结算统计"},
                       {"Tjfx_hdfktj", "回单反馈统计"}, {"Tjfx_line", "专线统计"}, separator,
                       {"Tjfx_gsdqcwzk", "公司当前财务状况"}, {"Tjfx_gscwsztj", "公司财务收支统计"}});

    QMenu *windows = bar->addMenu(QStringLiteral("窗口"));
    addCommand(windows, "Ck_cd", "层叠", [this] { m_childArea->cascadeSubWindows(); });
    addCommand(windows, "Ck_pp", "平铺", [this] { m_childArea->tileSubWindows(); });
    addCommand(windows, "Ck_pltb", "排列图标", [this] { arrangeIcons(); });
    addCommand(windows, "Ck_qbzxh", "全部最小化", [this] { minimiseAll(); });
    addCommand(windows, "Ck_qbfy", "全部复原", [this] { restoreAll(); });
    addCommand(windows, "Ck_qbgb", "全部关闭", [this] { closeAll(); });

    QMenu *help = bar->addMenu(QStringLiteral("帮助"));
    // Added without an object name or addCommand, so it never passes through dispatch and needs no
    // permission row.
    m_help = help->addAction(QStringLiteral("使用说明"), this, [this] { showHelp(); });
    addWindowCommands(help, {{"Help_gy", "关于"}});
}

void TFmMain::buildToolBar()
{
    struct Button
    {
        const char *name;
        QString caption;
        QStyle::StandardPixmap icon;
    };
    // Each name must be one given in buildMenu, because command() looks the action up by it. Each
    // inner list becomes a group separated from the next.
    const QList<QList<Button>> groups = {
        {{"Ywcl_Jddj", QStringLiteral("接单登记"), QStyle::SP_FileIcon},
         {"Ywcl_Fhgl", QStringLiteral("发货管理"), QStyle::SP_ArrowRight},
         {"Ywcl_Hdfkyfjs", QStringLiteral("货到付款"), QStyle::SP_DialogApplyButton},
         {"Ywcl_Wtjhk", QStringLiteral("代结货款"), QStyle::SP_DialogSaveButton},
         {"Ywcl_Hdgl", QStringLiteral("回单管理"), QStyle::SP_FileDialogDetailedView}},
        {{"Cwgl_Khyfjs", QStringLiteral("托运人结算"), QStyle::SP_DirHomeIcon},
         {"Cwgl_Khwtjkjs", QStringLiteral("支付货款"), QStyle::SP_DialogYesButton},
         {"Cwgl_Sjyfjs", QStringLiteral("司机结算"), QStyle::SP_DriveHDIcon},
         {"Cwgl_Gscwsz", QStringLiteral("财务收支"), QStyle::SP_FileDialogListView}},
        {{"Tjfx_ydcx", QStringLiteral("运单查询"), QStyle::SP_FileDialogContentsView},
         {"Tjfx_yftj", QStringLiteral("运费统计"), QStyle::SP_FileDialogInfoView}},
        {{"Tc", QStringLiteral("退出"), QStyle::SP_DialogCloseButton}},
    };
    m_toolBar = addToolBar(QStringLiteral("工具栏"));
    m_toolBar->setMovable(false);
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_toolBar->setIconSize({16, 16});
    for (const QList<Button> &group : groups) {
        // A separator goes between groups only, never before the first one.
        if (!m_toolBar->actions().isEmpty())
            m_toolBar->addSeparator();
        for (const Button &b : group) {
            // This is the menu's own action, so a tool button and its menu entry share dispatch
            // and the enabled state.
            QAction *action = command(QString::fromLatin1(b.name));
            action->setIcon(style()->standardIcon(b.icon));
            // The icon text is the shorter caption under the button. The menu keeps its longer
            // text.
            action->setIconText(b.caption);
            m_toolBar->addAction(action);
            // widgetForAction returns a plain QWidget, so the cast picks out the tool button
            // before styling it.
            if (auto *button = qobject_cast<QToolButton *>(m_toolBar->widgetForAction(action))) {
                button->setAutoRaise(true);
                button->setFixedHeight(ToolButtonHeight);
            }
        }
    }
}

// ---- status bar, picture, permissions ---------------------------------------

void TFmMain::addStatusPanel(const QString &text, int width)
{
    auto *panel = new QLabel(text);
    panel->setMinimumWidth(width);
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);
    statusBar()->addWidget(panel);
    m_statusPanels << panel;
}

void TFmMain::fillStatusBar()
{
    const SessionState &s = session();
    // Reads Edition from the table's row and becomes empty text when no value comes back.
    const QString edition = Database::shared()->scalar(QStringLiteral("select Edition from sys_edition")).toString();
    // Panels come in label and value pairs. statusTexts returns them in this order, e.g. "登录人",
    // the operator's name, "登录时间", the login time…
    addStatusPanel(QStringLiteral("登录人"), 50);
    addStatusPanel(s.CurrentOperatorName, 70);
    addStatusPanel(QStringLiteral("登录时间"), 60);
    addStatusPanel(s.LoginTime.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), 200);
    addStatusPanel(ApplicationTitle, 180);
    addStatusPanel(QStringLiteral("版本: ") + edition, 50);
}

QStringList TFmMain::statusTexts() const
{
    QStringList texts;
    for (const QLabel *panel : m_statusPanels)
        texts << panel->text();
    return texts;
}

void TFmMain::showBackground()
{
    // No picture is set when installedFile gives an empty path, and the area keeps its normal
    // background.
    if (const QString path = installedFile(this, QStringLiteral("Picture/center.bmp")); !path.isEmpty())
        static_cast<PictureArea *>(m_childArea)->setPicture(QPixmap(path));
}

void TFmMain::openPermissions()
{
    // Loads only the current operator's rows, so dispatch's locate searches that operator's
    // commands alone.
    m_permissions->setSql(QStringLiteral("select * from Sys_OperatorPurview where OperatorId = :id"));
    m_permissions->setParam(QStringLiteral("id"), session().CurrentOperatorID);
    m_permissions->open();
    // The session shares the data set without owning it; the destructor clears this pointer again.
    session().OperatorPermissions = m_permissions;
}

// ---- system and help commands -----------------------------------------------

void TFmMain::backUp()
{
    // Returns quietly when ChildWindows::actionAllowed refuses.
    if (!ChildWindows::actionAllowed())
        return;
    // Backup needs every visible child window closed first.
    if (!openChildWindows().isEmpty()) {
        ShowInfo(QStringLiteral("请先关闭所有子窗口！"));
        return;
    }
    if (PromptService::instance().question(
            this, QStringLiteral("数据备份和恢复需要先关闭本程序，完成后请重新启动。\n是否现在关闭程序？")) !=
        PromptService::Answer::Yes)
        return;
    // The log row is written here because the hand-over exits without closeEvent, which would
    // otherwise write it.
    writeSessionLogRow();
    // The backup program is looked up in the program folder and always gets the argument /b.
    handOverToBackup(QDir(programFolder()).filePath(QStringLiteral("freight-backup")), {QStringLiteral("/b")});
}

HelpWindow *TFmMain::helpWindow() const { return m_helpWindow; }

void TFmMain::showHelp()
{
    // m_helpWindow is a QPointer, so it turns null once the window closes and deletes itself. The
    // next request then builds a new one.
    if (!m_helpWindow) {
        const QString path = installedFile(this, QStringLiteral("help/myhy.html"));
        // Without the help file nothing opens and no window is remembered.
        if (path.isEmpty())
            return;
        m_helpWindow = new HelpWindow(path, this);
        m_helpWindow->setAttribute(Qt::WA_DeleteOnClose);
    }
    m_helpWindow->show();
    m_helpWindow->raise();
    m_helpWindow->activateWindow();
}

// ---- window commands ----------------------------------------------------------

QList<QMdiSubWindow *> TFmMain::openChildWindows() const
{
    QList<QMdiSubWindow *> open = m_childArea->subWindowList(QMdiArea::CreationOrder);
    // Hidden sub-windows still belong to the area but count as closed here.
    open.removeIf([](const QMdiSubWindow *sub) { return sub->isHidden(); });
    return open;
}

void TFmMain::minimiseAll()
{
    const QList<QMdiSubWindow *> open = openChildWindows();
    // Minimises the most recently opened window first.
    for (QMdiSubWindow *sub : std::views::reverse(open))
        sub->showMinimized();
    // After minimising, only "全部复原" stays available. restoreAll swaps the two back.
    command("Ck_qbzxh")->setEnabled(false);
    command("Ck_qbfy")->setEnabled(true);
}

void TFmMain::restoreAll()
{
    for (QMdiSubWindow *sub : openChildWindows())
        sub->showNormal();
    command("Ck_qbzxh")->setEnabled(true);
    command("Ck_qbfy")->setEnabled(false);
}

// Each window may refuse through its close query; the others close all the same.
void TFmMain::closeAll()
{
    const QList<QMdiSubWindow *> open = openChildWindows();
    // The loop runs to the end even when a window refuses, unlike closeChildWindows.
    for (QMdiSubWindow *sub : std::views::reverse(open))
        sub->close();
}

// Minimised windows in rows along the bottom of the area, left to right.
void TFmMain::arrangeIcons()
{
    const QSize area = m_childArea->viewport()->size();
    // The first row's bottom edge is the bottom of the viewport.
    QPoint at(0, area.height());
    for (QMdiSubWindow *sub : openChildWindows()) {
        if (!sub->isMinimized())
            continue;
        const QSize icon = sub->size();
        // Wraps to a new row above when the icon would cross the right edge. The x > 0 test keeps
        // an icon wider than the area from wrapping endlessly. Example in an 800×600 area with
        // 160×30 icons: five icons fill y 570, and the sixth starts a row at x 0, y 540.
        if (at.x() > 0 && at.x() + icon.width() > area.width())
            at = QPoint(0, at.y() - icon.height());
        // at holds the bottom-left corner, so the window is placed one icon height above it.
        sub->move(at.x(), at.y() - icon.height());
        at.rx() += icon.width();
    }
}

// ---- life cycle -----------------------------------------------------------------

void TFmMain::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    // A window that is closing may still be told it is active: it must not come back.
    if (event->type() == QEvent::ActivationChange && isVisible() && isActiveWindow() && !isMaximized())
        showMaximized();
}

// False as soon as one window refuses; the windows asked before it are closed.
bool TFmMain::closeChildWindows()
{
    const QList<QMdiSubWindow *> open = openChildWindows();
    // Asks the most recent window first and stops at the first refusal.
    for (QMdiSubWindow *sub : std::views::reverse(open))
        if (!sub->close())
            return false;
    return true;
}

void TFmMain::closeEvent(QCloseEvent *event)
{
    // One refusing child keeps the whole program open.
    if (!closeChildWindows()) {
        event->ignore();
        return;
    }
    try {
        // Only DbError is caught; other exceptions leave this handler.
        writeSessionLogRow();
    } catch (const DbError &) {
        // The program ends whether or not the session could be logged.
    }
    event->accept();
}
