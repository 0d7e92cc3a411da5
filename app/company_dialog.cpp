/*
 * Builds the dialog that asks a new database for the company's name, telephone and address, and
 * closes with Accepted only once a name is typed. The constructor creates the boxes and buttons
 * and lets buildLayout place them. "确定" runs acceptIfNamed, which decides from details(); callers
 * read details() after exec() returns Accepted.
 */
#include "company_dialog.h"

#include "communion.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CompanyDialog::CompanyDialog(QWidget *parent)
    : QDialog(parent), m_name(new QLineEdit), m_tel(new QLineEdit), m_address(new QLineEdit),
      m_ok(new QPushButton(QStringLiteral("确定"))), m_cancel(new QPushButton(QStringLiteral("取消")))
{
    setWindowTitle(QStringLiteral("公司信息"));
    buildLayout();
    connect(m_ok, &QPushButton::clicked, this, &CompanyDialog::acceptIfNamed);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void CompanyDialog::buildLayout()
{
    auto *hint = new QLabel(QStringLiteral("新建数据库：请填写本公司的名称。电话、地址等可以以后在 系统管理→公司信息 中补充。"));
    hint->setWordWrap(true);
    auto *fields = new QFormLayout;
    // The lengths of Sys_Company's columns.
    const QList<std::tuple<QString, QLineEdit *, int>> boxes = {{QStringLiteral("公司名称(&N):"), m_name, 100},
                                                                {QStringLiteral("电话(&T):"), m_tel, 50},
                                                                {QStringLiteral("地址(&A):"), m_address, 200}};
    // The "&" in each caption marks a mnemonic, and setBuddy makes Alt plus that letter move the
    // focus to the matching box.
    for (const auto &[caption, box, length] : boxes) {
        box->setMaxLength(length);
        box->setMinimumWidth(260);
        auto *label = new QLabel(caption);
        label->setBuddy(box);
        fields->addRow(label, box);
    }
    // Cancel never becomes the default when it takes the focus, so Enter presses "确定" and always
    // passes through the name check.
    m_cancel->setAutoDefault(false);
    auto *buttons = new QDialogButtonBox;
    buttons->addButton(m_ok, QDialogButtonBox::AcceptRole);
    buttons->addButton(m_cancel, QDialogButtonBox::RejectRole);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(hint);
    layout->addLayout(fields);
    layout->addWidget(buttons);
    // SetFixedSize holds the dialog at its layout's size hint, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    m_ok->setDefault(true);
}

CompanyDetails CompanyDialog::details() const
{
    return {m_name->text().trimmed(), m_tel->text().trimmed(), m_address->text().trimmed()};
}

void CompanyDialog::acceptIfNamed()
{
    // details() trims the name, so a name of blanks counts as empty; the dialog then stays open
    // with the focus back on the name box.
    if (details().name.isEmpty()) {
        ShowInfo(QStringLiteral("请输入公司名称！"));
        m_name->setFocus();
        return;
    }
    accept();
}
