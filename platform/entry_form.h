#pragma once

#include <QHash>
#include <QStringList>
#include <QWidget>

#include "table_definition.h"

class DataSet;
class EditorBinding;

// An entry area made from a table's description: for each named column its caption and a
// bound editor of the column's kind (text, number, date, memo, coded list, lookup list),
// with the column's required message and length; columns with a group go to the group's
// tab ("tab" or "tab/box"). Editors follow the edit state of the data set (tag 1), or are
// display-only for read-only columns. The window keeps to its own layout around it.
//
//   auto *entry = new EntryForm(companies, *db.tableDef("Sys_Company"), {"Name", "Manager", "Tel"});
//   clientLayout()->addWidget(entry);
class EntryForm : public QWidget
{
    Q_OBJECT
public:
    // columns: in the order of entry; empty: every column but the identity key.
    // formColumns: how many caption-editor pairs sit side by side.
    EntryForm(DataSet *dataSet, const TableDef &table, const QStringList &columns = {}, int formColumns = 1,
              QWidget *parent = nullptr);

    QWidget *editor(const QString &column) const { return m_editors.value(column.toLower()); }
    // The column's caption and editor, in the next free place of its group's page.
    void addColumn(const QString &column);
    // A caption and an editor of the window's own (a box with a picker button), in the
    // next free place of the group's page.
    void addEditor(const QString &caption, QWidget *editor, const QString &group = {});
    EditorBinding *binding(const QString &column) const;
    // Puts a window's own bound editor for the column in the place of the one made from
    // the description (a list narrowed by the window's rules); the form takes it.
    void replaceEditor(const QString &column, QWidget *editor);

private:
    QWidget *makeEditor(const ColumnDef &column);
    QWidget *pageFor(const QString &group);

    DataSet *m_dataSet;
    // The description registered on the connection, which outlives every window.
    const TableDef &m_table;
    int m_formColumns;
    QHash<QString, QWidget *> m_editors;
    QHash<QString, QWidget *> m_pages;
};
