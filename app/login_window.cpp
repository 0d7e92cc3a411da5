/*
 * Runs the login dialog. The operator names from Sys_Operators fill an editable combo box. On OK,
 * checkLogin locates the typed name in the same open data set. It then asks recentFailures how
 * long to wait, and checkPassword compares the stored hash. The outcome is recorded in
 * Sys_LoginFailures, and on success the operator is written to the session. Every step after
 * findOperator reads the row that findOperator left current, so the row must not move between the
 * lookup and the end of checkPassword.
 */
#include "login_window.h"

#include "communion.h"
#include "dataset.h"
#include "password_hash.h"
#include "session.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSysInfo>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Wrong passwords older than this no longer slow a name down.
constexpr int FailureMemorySeconds = 15 * 60;
constexpr int FreeFailures = 5;
constexpr int LongestDelaySeconds = 30;
} // namespace

int loginDelaySeconds(int recentFailures)
{
    // Fewer than five wrong passwords inside the memory window cost nothing.
    if (recentFailures < FreeFailures)
        return 0;
    // The exponent grows by one per further failure and stops at 5. For 5 failures it is 1, for 8
    // it is 4, and for 9 or more it is 5.
    const int doublings = qMin(recentFailures - FreeFailures + 1, 5);
    // Traced: 5 failures give 2 s, 6 give 4 s, 7 give 8 s and 8 give 16 s. At 9 or more, 1 << 5 =
    // 32 is cut to LongestDelaySeconds, so the wait is 30 s.
    return qMin(1 << doublings, LongestDelaySeconds);
}

// The window flags keep a title bar without the usual close, minimise and maximise buttons. The
// layout is built before the signals are connected. fillUserNames opens m_operators, and the data
// set stays open because findOperator later searches it.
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
    // A typed name is never added to the list, so the list only shows stored names.
    m_userName->setInsertPolicy(QComboBox::NoInsert);
    m_userName->setMinimumWidth(180);
    m_password->setEchoMode(QLineEdit::Password);
    // Without this, focusing Cancel would make it the default and Enter would cancel instead of
    // logging in.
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
    // The dialog takes the size of its contents and cannot be resized.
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
        // Names spelled ADMIN in any letter case are left out of the list only. Their rows stay in
        // m_operators, so typing such a name still finds it.
        if (name.toUpper() != u"ADMIN")
            m_userName->addItem(name);
    }
    // With no names the box stays without a selection and shows no text.
    m_userName->setCurrentIndex(m_userName->count() > 0 ? 0 : -1);
}

void TFmXtdl::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Centres the dialog on the primary screen's usable area. This runs after the base handling,
    // when rect() has the dialog's final size.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    // The name shown is a suggestion: typing replaces it.
    m_userName->setFocus();
    m_userName->lineEdit()->selectAll();
}

// The row typed exactly when there is one, else the one that differs only in letter case:
// names are unique ignoring case, but an older database may hold both spellings.
bool TFmXtdl::findOperator(const QString &name)
{
    const QString field = QStringLiteral("OperatorName");
    // locate moves the data set's current row. The case-insensitive search only runs when the
    // exact one fails, so "Zhang" finds "Zhang" before "zhang".
    return m_operators->locate(field, name) || m_operators->locate(field, name, {.caseInsensitive = true});
}

void TFmXtdl::checkLogin()
{
    const QString name = m_userName->currentText();
    if (name.isEmpty()) {
        ShowInfo(QStringLiteral("对不起，请输入用户名！"));
        return;
    }
    // An unknown name also clears the password, so it is not reused for the next name.
    if (!findOperator(name)) {
        ShowInfo(QStringLiteral("无此用户名！"));
        m_password->clear();
        return;
    }
    // The delay is counted before the password is checked, so a correct password still waits out
    // the penalty earned by earlier failures.
    const int delay = loginDelaySeconds(recentFailures());
    if (delay == 0) {
        checkPassword();
        return;
    }
    // During the wait every input is disabled, so a second OK cannot start another timer. Esc can
    // still reject the dialog.
    setInputEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The timer is bound to this dialog, so it is dropped if the dialog is destroyed first.
    QTimer::singleShot(delay * 1000, this, [this] {
        QApplication::restoreOverrideCursor();
        setInputEnabled(true);
        if (isVisible()) // not closed with Esc meanwhile
            checkPassword();
    });
}

void TFmXtdl::checkPassword()
{
    // Compares the stored hash of the current row with the typed text.
    if (!PasswordHash::matches(m_operators->value(QStringLiteral("Password")).toString(), m_password->text())) {
        // The failure is stored before the message is shown, so it already counts when the next
        // attempt computes its delay.
        recordFailure();
        ShowInfo(QStringLiteral("密码错误！"));
        m_password->clear();
        return;
    }
    // Order matters: the failures are cleared and the session filled before accept() returns
    // control to the dialog's caller.
    forgetFailures();
    startSession();
    accept();
}

void TFmXtdl::setInputEnabled(bool enabled)
{
    for (QWidget *w : std::initializer_list<QWidget *>{m_userName, m_password, m_ok, m_cancel})
        w->setEnabled(enabled);
}

int TFmXtdl::recentFailures()
{
    // Counts only this operator's failures whose FailTime lies within the last
    // FailureMemorySeconds (15 minutes) of ServerNow. Older rows stay in the table but no longer
    // count.
    return m_operators->database()
        ->scalar(QStringLiteral("select count(*) from Sys_LoginFailures where OperatorID = :id and FailTime > :since"),
                 {{QStringLiteral("id"), m_operators->value(QStringLiteral("OperatorID"))},
                  {QStringLiteral("since"), ServerNow().addSecs(-FailureMemorySeconds)}})
        .toInt();
}

void TFmXtdl::recordFailure()
{
    Database &db = *m_operators->database();
    // The time is not bound as a value. The dialect's current-time expression is spliced into the
    // SQL text, so the database sets FailTime itself.
    db.execute(QStringLiteral("insert into Sys_LoginFailures (OperatorID, FailTime, Workstation) values (:id, %1, :ws)")
                   .arg(db.dialect().now()),
               {{QStringLiteral("id"), m_operators->value(QStringLiteral("OperatorID"))},
                {QStringLiteral("ws"), QSysInfo::machineHostName()}});
}

void TFmXtdl::forgetFailures()
{
    // Deletes every failure row of the operator, including old ones.
    m_operators->database()->execute(QStringLiteral("delete from Sys_LoginFailures where OperatorID = :id"),
                                     {{QStringLiteral("id"), m_operators->value(QStringLiteral("OperatorID"))}});
}

void TFmXtdl::startSession()
{
    SessionState &s = session();
    // The name is taken from the stored row, not from the typed text, so a case-insensitive match
    // logs in under the stored spelling.
    s.CurrentOperatorName = m_operators->value(QStringLiteral("OperatorName")).toString();
    s.CurrentOperatorID = m_operators->value(QStringLiteral("OperatorID")).toInt();
    s.LoginTime = ServerNow();
}
