/*
 * Edits the income and expense categories stored in Finace_IOType, shown as two top-level nodes
 * "收" and "支" with their categories beneath, each category item carrying its database ID. Adding a
 * category puts the window into an editing state held in m_adding: the new blank item is the only
 * node that can be selected, the name box is enabled, and only save and cancel work until one of
 * them ends that state. Saving and deleting go through CompanyLedger, and any DbError message is
 * shown to the clerk while the tree stays as it was.
 */
#include "categories_window.h"

#include "communion.h"
#include "company_ledger.h"
#include "prompt_service.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolBar>
#include <QTreeWidget>

namespace {
// Item data role that holds a category's database ID; the two top-level sides carry none.
constexpr int IdRole = Qt::UserRole;
}

TFmFIOsort::TFmFIOsort(QWidget *parent) : TFormBaseChild(parent), m_tree(new QTreeWidget), m_name(new QLineEdit)
{
    setObjectName(QStringLiteral("FmFIOsort"));
    setWindowTitle(QStringLiteral("财务收支分类"));
    auto *toolBar = new QToolBar;
    // Each tool button runs its member function through guarded; m_browsing and m_editing collect
    // the buttons that setAdding switches on in turn.
    const auto command = [&](const QString &caption, void (TFmFIOsort::*run)()) {
        return toolBar->addAction(caption, this, [this, run] { guarded([this, run] { (this->*run)(); }); });
    };
    m_browsing << command(QStringLiteral("增加"), &TFmFIOsort::addCategory)
               << command(QStringLiteral("删除"), &TFmFIOsort::deleteCategory);
    toolBar->addSeparator();
    m_editing << command(QStringLiteral("保存"), &TFmFIOsort::saveCategory)
              << command(QStringLiteral("取消"), &TFmFIOsort::cancelCategory);
    toolBar->addSeparator();
    toolBar->addAction(QStringLiteral("关闭"), this, &QWidget::close);
    clientLayout()->addWidget(toolBar);
    auto *box = new QHBoxLayout;
    box->addWidget(new QLabel(QStringLiteral("收支分类")));
    box->addWidget(m_name);
    clientLayout()->addLayout(box);
    m_tree->setHeaderHidden(true);
    clientLayout()->addWidget(m_tree, 1);
    // While a category is being added, selecting any other node is refused and reverted to the
    // previous item; otherwise the name box mirrors the selected node's text.
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *current, QTreeWidgetItem *previous) {
        if (m_adding && current != m_adding) {
            ShowInfo(QStringLiteral("请先保存！"));
            m_tree->setCurrentItem(previous);
            return;
        }
        if (current && !m_adding)
            m_name->setText(current->text(0));
    });
    build();
    setAdding(nullptr);
    setInitialSize({320, 460});
}

void TFmFIOsort::build()
{
    for (const QString &io : {QStringLiteral("收"), QStringLiteral("支")}) {
        auto *side = new QTreeWidgetItem(m_tree, {io});
        for (const SqlRecord &row : Database::shared()->rows(
                 QStringLiteral("select ID, IOType from Finace_IOType where IO = :io order by ID"), {{"io", io}})) {
            auto *item = new QTreeWidgetItem(side, {row.value(1).toString()});
            item->setData(0, IdRole, row.value(0));
        }
    }
    m_tree->expandAll();
}

void TFmFIOsort::setAdding(QTreeWidgetItem *item)
{
    m_adding = item;
    for (QAction *a : std::as_const(m_browsing))
        a->setEnabled(!item);
    for (QAction *a : std::as_const(m_editing))
        a->setEnabled(item);
    m_name->setEnabled(item);
}

void TFmFIOsort::addCategory()
{
    QTreeWidgetItem *side = m_tree->currentItem();
    if (!side || side->parent()) {
        ShowInfo(QStringLiteral("不能在当前节点下添加！"));
        return;
    }
    auto *item = new QTreeWidgetItem(side, {QString()});
    // m_adding is set before the new item becomes current, so the selection guard lets it through
    // and leaves the cleared name box alone.
    setAdding(item);
    m_tree->setCurrentItem(item);
    m_name->clear();
    m_name->setFocus();
}

void TFmFIOsort::saveCategory()
{
    if (!m_adding)
        return;
    try {
        // The side comes from the parent's text. The name is sent untrimmed because addCategory
        // trims it and refuses an empty or duplicate name; after a refusal the item stays in the
        // adding state for another try.
        const qint64 id = CompanyLedger::addCategory(*Database::shared(), m_adding->parent()->text(0), m_name->text());
        m_adding->setText(0, m_name->text().trimmed());
        m_adding->setData(0, IdRole, id);
        setAdding(nullptr);
    } catch (const DbError &e) {
        ShowInfo(e.message());
    }
}

void TFmFIOsort::cancelCategory()
{
    if (!m_adding)
        return;
    QTreeWidgetItem *item = m_adding;
    // Leaving the adding state first lets the selection move to the side without the guard
    // reverting it; the item is deleted only once it is no longer current.
    setAdding(nullptr);
    m_tree->setCurrentItem(item->parent());
    delete item;
}

void TFmFIOsort::deleteCategory()
{
    QTreeWidgetItem *item = m_tree->currentItem();
    if (!item)
        return;
    if (!item->parent()) {
        ShowInfo(QStringLiteral("不能删除顶层节点！"));
        return;
    }
    const qint64 id = item->data(0, IdRole).toLongLong();
    // Checked before asking, so an initial category is refused without a question; removeCategory
    // enforces the same bound again.
    if (id <= CompanyLedger::LastInitialCategory) {
        ShowInfo(QStringLiteral("不能删除初始节点！"));
        return;
    }
    if (PromptService::instance().question(this, QStringLiteral("是否确认要删除此节点？")) != PromptService::Answer::Yes)
        return;
    try {
        CompanyLedger::removeCategory(*Database::shared(), id);
        delete item;
    } catch (const DbError &e) {
        ShowInfo(e.message());
    }
}

bool TFmFIOsort::queryClose()
{
    if (!m_adding)
        return true;
    switch (PromptService::instance().question(this, QStringLiteral("是否保存所做的修改？"), true)) {
    case PromptService::Answer::Yes:
        saveCategory();
        // A refused save leaves m_adding set, so the window stays open.
        return !m_adding;
    case PromptService::Answer::No:
        cancelCategory();
        return true;
    case PromptService::Answer::Cancel:
        return false;
    }
    return false;
}
