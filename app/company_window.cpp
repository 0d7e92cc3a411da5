/*
 * Provides requireCompany, which fetches the company row, and the 公司信息 child window that edits
 * Sys_Company through an EntryForm bound to a single data set. The constructor opens the data set
 * and builds editors for the ten columns. It routes "确定", "取消", Enter and Esc to store or
 * dropChanges, each run through guarded. Both of these end by closing the window.
 */
#include "company_window.h"

#include "communion.h"
#include "dataset.h"
#include "entry_form.h"

#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const QStringList CompanyColumns = {QStringLiteral("Name"), QStringLiteral("Manager"), QStringLiteral("Address"),
                                    QStringLiteral("Zip"),  QStringLiteral("Tel"),     QStringLiteral("Fax"),
                                    QStringLiteral("Http"), QStringLiteral("Email"),   QStringLiteral("Bank"),
                                    QStringLiteral("BankAccount")};
} // namespace

std::optional<SqlRecord> requireCompany(Database &db)
{
    // Only the row with the lowest CompanyID is used; any further rows are ignored.
    const QList<SqlRecord> rows = db.rows(QStringLiteral("select * from Sys_Company order by CompanyID"));
    if (rows.isEmpty() || rows.first().value(QStringLiteral("Name")).toString().trimmed().isEmpty()) {
        ShowInfo(QStringLiteral("请先在 系统管理→公司信息 中填写公司名称。"));
        return std::nullopt;
    }
    return rows.first();
}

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
    auto *entry = new EntryForm(m_company, *m_company->tableDef(), CompanyColumns);
    // m_boxes keeps the order of CompanyColumns, and qobject_cast gives null for any editor that
    // is not a QLineEdit.
    for (const QString &column : CompanyColumns)
        m_boxes << qobject_cast<QLineEdit *>(entry->editor(column));
    // Enter on a focused button presses that button, elsewhere it presses "确定".
    m_ok->setAutoDefault(true);
    m_ok->setDefault(true);
    m_cancel->setAutoDefault(true);
    auto *buttons = new QDialogButtonBox;
    buttons->addButton(m_ok, QDialogButtonBox::AcceptRole);
    buttons->addButton(m_cancel, QDialogButtonBox::RejectRole);

    auto *layout = new QVBoxLayout;
    layout->setContentsMargins(16, 16, 16, 12);
    layout->addWidget(entry);
    layout->addStretch(1);
    layout->addWidget(buttons);
    clientLayout()->addLayout(layout);
}

void TFmGsxx::keyPressEvent(QKeyEvent *event)
{
    // Enter and Esc are caught here, before the base class sees them, so this child window answers
    // them like a dialog; every other key goes on to TFormBaseChild.
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: m_ok->click(); break;
    case Qt::Key_Escape: m_cancel->click(); break;
    default: TFormBaseChild::keyPressEvent(event);
    }
}

void TFmGsxx::store()
{
    // When post fails, the window stays open with the edits so they can be corrected. When nothing
    // is being edited there is nothing to store, and the window just closes.
    if (m_company->isEditing() && !m_company->post())
        return;
    close();
}

void TFmGsxx::dropChanges()
{
    // cancel is called only while editing, so closing a window with no changes leaves the data set
    // alone.
    if (m_company->isEditing())
        m_company->cancel();
    close();
}
