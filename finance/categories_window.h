#pragma once

#include "child_window.h"

class QAction;
class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;

// "财务收支分类": the income and expense categories as a tree under "收" and "支"; a new
// category is typed into the box and saved under the side selected.
class TFmFIOsort : public TFormBaseChild
{
    Q_OBJECT
public:
    explicit TFmFIOsort(QWidget *parent = nullptr);

    void addCategory();
    void saveCategory();
    void cancelCategory();
    void deleteCategory();
    QTreeWidget *tree() const { return m_tree; }
    QLineEdit *nameBox() const { return m_name; }

protected:
    bool queryClose() override;

private:
    void build();
    void setAdding(QTreeWidgetItem *item);

    QTreeWidget *m_tree;
    QLineEdit *m_name;
    QTreeWidgetItem *m_adding = nullptr;
    QList<QAction *> m_browsing;
    QList<QAction *> m_editing;
};
