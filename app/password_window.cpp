/*
 * Lets the logged-in operator replace his own password. The constructor lays out three masked
 * boxes, and OK runs changePassword, which reads the stored hash of session().CurrentOperatorID
 * and checks the old password, then the new one, then the confirmation. Only when all three pass
 * does it write the new hash and accept. Any failed check goes through refuse, which shows the
 * reason and empties every box while the dialog stays open for another try.
 */
#include "password_window.h"

#include "communion.h"
#include "database.h"
#include "password_hash.h"
#include "session.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>


TFmXgmm::TFmXgmm(QWidget *parent)
    : QDialog(parent), m_old(new QLineEdit), m_new(new QLineEdit), m_confirm(new QLineEdit),
      m_ok(new QPushButton(QStringLiteral("确定"))), m_cancel(new QPushButton(QStringLiteral("取消")))
{
    setWindowTitle(QStringLiteral("修改密码"));
    buildLayout();
    connect(m_ok, &QPushButton::clicked, this, &TFmXgmm::changePassword);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TFmXgmm::buildLayout()
{
    auto *fields = new QFormLayout;
    const QList<QPair<QString, QLineEdit *>> boxes = {{QStringLiteral("原密码(&O):"), m_old},
                                                      {QStringLiteral("新密码(N):"), m_new},
                                                      {QStringLiteral("密码确认(&C):"), m_confirm}};
    // Each box masks its input and gets a label with that box as its buddy, so a caption with an
    // ampersand gives a keyboard shortcut to its box.
    for (const auto &[caption, box] : boxes) {
        box->setEchoMode(QLineEdit::Password);
        box->setMinimumWidth(160);
        auto *label = new QLabel(caption);
        label->setBuddy(box);
        fields->addRow(label, box);
    }
    // Cancel never takes the default role when it gets focus, so Enter pressed in a box still
    // presses OK.
    m_cancel->setAutoDefault(false);
    auto *buttons = new QDialogButtonBox;
    buttons->addButton(m_ok, QDialogButtonBox::AcceptRole);
    buttons->addButton(m_cancel, QDialogButtonBox::RejectRole);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(new QLabel(PasswordHash::BlanksNotCounted));
    layout->addWidget(buttons);
    // The dialog keeps the size of its contents and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // Made default once it is in the dialog, so that it stays the default (see the login).
    m_ok->setDefault(true);
}

// The old password is proved against the stored hash exactly as the login does: a hash
// cannot be compared ignoring letter case.
void TFmXgmm::changePassword()
{
    Database &db = *Database::shared();
    const SqlParams id{{QStringLiteral("id"), session().CurrentOperatorID}};
    // Only the hash is stored, so the typed old password is checked through PasswordHash and not
    // compared as text.
    const QString stored = db.scalar(QStringLiteral("select Password from Sys_Operators where OperatorID = :id"), id).toString();
    if (!PasswordHash::matches(stored, m_old->text())) {
        refuse(QStringLiteral("对不起,原密码错误！"));
        return;
    }
    // The old password is checked first, so a wrong old password is reported even when the new
    // ones are also unacceptable.
    if (!PasswordHash::acceptableNew(m_new->text())) {
        refuse(QStringLiteral("对不起,新密码不能为空！"));
        return;
    }
    if (!PasswordHash::same(m_new->text(), m_confirm->text())) {
        refuse(QStringLiteral("对不起,密码输入错误！"));
        return;
    }
    // Reusing the id parameter makes the update hit the same row whose hash was just checked; only
    // the hash of the new text is written.
    SqlParams values = id;
    values.insert(QStringLiteral("password"), PasswordHash::make(m_new->text()));
    db.execute(QStringLiteral("update sys_operators set password=:password where OperatorID=:id"), values);
    ShowInfo(QStringLiteral("密码修改成功！"));
    // The success message is shown before the dialog closes.
    accept();
}

// The old box is cleared too, so every retry proves the old password again.
void TFmXgmm::refuse(const QString &message)
{
    ShowInfo(message);
    m_old->clear();
    m_new->clear();
    m_confirm->clear();
}
