#pragma once

#include "maintenance_window.h"

#include <functional>

class EntryForm;
class Field;

// The daily entries as "公司日常财务收支" enters them: a new entry is an unconfirmed expense,
// and each keeps its owner's name beside the number, as the ledger rows copy it.
DataSet *dailyEntriesDataSet(Database *db, QObject *parent = nullptr);

// A window of ledger entries that are typed, saved and then confirmed; only "确认" books
// them, and one unconfirmed entry at a time may exist. Confirmed entries can no longer be
// changed, deleted or confirmed again.
class TConfirmedEntriesWindow : public TFormMaintenance
{
    Q_OBJECT
public:
    void addRecord() override;
    void confirmRecord();
    EntryForm *entryForm() const { return m_entry; }

protected:
    // Confirms the entry as the window shows it: its key and entry columns by name.
    using Confirm = bool (*)(Database &, const QVariantMap &asRead, const QString &operatorName);
    TConfirmedEntriesWindow(DataSet *entries, const QString &table, const QString &key, const QStringList &columns,
                            const QString &question, Confirm confirm, QWidget *parent);
    void updateCommands() override;

private:
    bool isConfirmed() const;

    QString m_table;
    QString m_key;
    QStringList m_columns;
    QString m_question;
    Confirm m_confirm;
    EntryForm *m_entry;
    QAction *m_confirmAction = nullptr;
};

// "公司日常财务收支"
class TFmDayIO : public TConfirmedEntriesWindow
{
    Q_OBJECT
public:
    explicit TFmDayIO(QWidget *parent = nullptr);
    // The categories offered: those of the entry's side ("收" or "支").
    DataSet *categories() const { return m_categories; }

private:
    void listCategories();
    // A new side empties the category, which belonged to the other one.
    void sideChanged(Field *field);

    DataSet *m_categories = nullptr;
};

// "公司各机构之间资金流转"
class TFmZjlz : public TConfirmedEntriesWindow
{
    Q_OBJECT
public:
    explicit TFmZjlz(QWidget *parent = nullptr);
};
