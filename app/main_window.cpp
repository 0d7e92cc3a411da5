#include "main_window.h"

#include "application.h"
#include "communion.h"
#include "dataset.h"
#include "session.h"

#include <QLabel>
#include <QLocale>
#include <QMdiArea>
#include <QStatusBar>

TFmMain::TFmMain(QWidget *parent)
    : QMainWindow(parent), m_permissions(new DataSet(Database::shared(), this))
{
    setWindowTitle(QStringLiteral("货运管理"));
    auto *childArea = new QMdiArea;
    setCentralWidget(childArea);
    ChildWindows::setArea(childArea);
    fillStatusBar();
    openPermissions();
    resize(822, 637);
}

TFmMain::~TFmMain() { session().OperatorPermissions = nullptr; }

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
    const QString edition = Database::shared()->scalar(QStringLiteral("select Edition from sys_edition")).toString();
    addStatusPanel(QStringLiteral("登录人"), 50);
    addStatusPanel(s.CurrentOperatorName, 70);
    addStatusPanel(QStringLiteral("登录时间"), 60);
    addStatusPanel(QLocale::system().toString(s.LoginTime, QLocale::ShortFormat), 200);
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

void TFmMain::openPermissions()
{
    m_permissions->setSql(QStringLiteral("select * from Sys_OperatorPurview where OperatorId = :id"));
    m_permissions->setParam(QStringLiteral("id"), session().CurrentOperatorID);
    m_permissions->open();
    session().OperatorPermissions = m_permissions;
}
