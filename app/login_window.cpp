#include "login_window.h"

#include "communion.h"
#include "dataset.h"
#include "password_hash.h"
#include "session.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>


TFmXtdl::TFmXtdl(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_operators(new DataSet(Database::shared(), this)), m_userName(new QComboBox),
      m_password(new QLineEdit), m_ok(new QPushButton(QStringLiteral("确定"))),
      m_cancel(new QPushButton(QStringLiteral("取消")))
{
    setWindowTitle(QStringLiteral("系统登录"));
    buildLayout();
    connect(m_ok, &QPushButton::clicked, this, &TFmXtdl::checkLogin);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    fillUserNames();
}

void TFmXtdl::buildLayout()
{
    m_userName->setEditable(true);
    m_userName->setInsertPolicy(QComboBox::NoInsert);
    m_userName->setMinimumWidth(180);
    m_password->setEchoMode(QLineEdit::Password);
    m_cancel->setAutoDefault(false);

    auto *userLabel = new QLabel(QStringLiteral("用户名(&U)"));
    userLabel->setBuddy(m_userName);
    auto *passwordLabel = new QLabel(QStringLiteral("密  码(&P)"));
    passwordLabel->setBuddy(m_password);

    auto *fields = new QGridLayout;
    fields->addWidget(userLabel, 0, 0);
    fields->addWidget(m_userName, 0, 1);
    fields->addWidget(passwordLabel, 1, 0);
    fields->addWidget(m_password, 1, 1);

    auto *buttons = new QDialogButtonBox;
    buttons->addButton(m_ok, QDialogButtonBox::AcceptRole);
    buttons->addButton(m_cancel, QDialogButtonBox::RejectRole);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // Only a button already in the dialog becomes its lasting default: one made default
    // before loses it for good the first time it gets and loses the focus.
    m_ok->setDefault(true);
}

void TFmXtdl::fillUserNames()
{
    m_operators->setSql(QStringLiteral("select * from Sys_Operators"));
    m_operators->open();
    for (m_operators->first(); !m_operators->eof(); m_operators->next()) {
        const QString name = m_operators->value(QStringLiteral("OperatorName")).toString();
        if (name.toUpper() != u"ADMIN")
            m_userName->addItem(name);
    }
    m_userName->setCurrentIndex(m_userName->count() > 0 ? 0 : -1);
}

void TFmXtdl::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TFmXtdl::checkLogin()
{
    const QString name = m_userName->currentText();
    if (name.isEmpty()) {
        ShowInfo(QStringLiteral("对不起，请输入用户名！"));
        return;
    }
    if (!m_operators->locate(QStringLiteral("OperatorName"), name, {.caseInsensitive = true})) {
        ShowInfo(QStringLiteral("无此用户名！"));
        m_password->clear();
        return;
    }
    if (!PasswordHash::matches(m_operators->value(QStringLiteral("Password")).toString(), m_password->text())) {
        ShowInfo(QStringLiteral("密码错误！"));
        m_password->clear();
        return;
    }
    startSession();
    accept();
}

void TFmXtdl::startSession()
{
    SessionState &s = session();
    s.CurrentOperatorName = m_operators->value(QStringLiteral("OperatorName")).toString();
    s.CurrentOperatorID = m_operators->value(QStringLiteral("OperatorID")).toInt();
    s.LoginTime = ServerNow();
}
