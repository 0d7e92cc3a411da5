#include "company_window.h"

#include "dataset.h"
#include "editor_binding.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
struct CompanyColumn
{
    const char *field;
    QString label;
};

const QList<CompanyColumn> &companyColumns()
{
    static const QList<CompanyColumn> columns = {
        {"Name", QStringLiteral("公司名称")}, {"Manager", QStringLiteral("法人代表")},
        {"Address", QStringLiteral("地    址")}, {"Zip", QStringLiteral("邮    编")},
        {"Tel", QStringLiteral("电    话")},    {"Fax", QStringLiteral("传    真")},
        {"Http", QStringLiteral("网    站")},    {"Email", QStringLiteral("电子邮箱")},
        {"Bank", QStringLiteral("开户银行")},   {"BankAccount", QStringLiteral("银行帐户")},
    };
    return columns;
}
} // namespace

TFmGsxx::TFmGsxx(QWidget *parent)
    : TFormBaseChild(parent), m_company(new DataSet(Database::shared(), this)),
      m_ok(new QPushButton(QStringLiteral("确定"))), m_cancel(new QPushButton(QStringLiteral("取消")))
{
    setWindowTitle(QStringLiteral("公司信息"));
    setInitialSize({420, 380});
    m_company->setSql(QStringLiteral("select * from Sys_Company"));
    m_company->open();
    openOnActivation(m_company);
    buildEditors();
    connect(m_ok, &QPushButton::clicked, this, [this] { guarded([this] { store(); }); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { guarded([this] { dropChanges(); }); });
}

void TFmGsxx::buildEditors()
{
    auto *form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->setHorizontalSpacing(10);
    form->setVerticalSpacing(6);
    for (const CompanyColumn &c : companyColumns()) {
        auto *box = new QLineEdit;
        EditorBinding::text(box, m_company, QString::fromLatin1(c.field));
        form->addRow(c.label, box);
        m_boxes << box;
    }
    // Enter on a focused button presses that button, elsewhere it presses "确定".
    m_ok->setAutoDefault(true);
    m_ok->setDefault(true);
    m_cancel->setAutoDefault(true);
    auto *buttons = new QDialogButtonBox;
    buttons->addButton(m_ok, QDialogButtonBox::AcceptRole);
    buttons->addButton(m_cancel, QDialogButtonBox::RejectRole);

    auto *layout = new QVBoxLayout;
    layout->setContentsMargins(16, 16, 16, 12);
    layout->addLayout(form);
    layout->addStretch(1);
    layout->addWidget(buttons);
    clientLayout()->addLayout(layout);
}

void TFmGsxx::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: m_ok->click(); break;
    case Qt::Key_Escape: m_cancel->click(); break;
    default: TFormBaseChild::keyPressEvent(event);
    }
}

void TFmGsxx::store()
{
    if (m_company->isEditing() && !m_company->post())
        return;
    close();
}

void TFmGsxx::dropChanges()
{
    if (m_company->isEditing())
        m_company->cancel();
    close();
}
