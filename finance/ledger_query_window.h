#pragma once

#include "maintenance_window.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;

// "公司各机构财务收支": the ledger rows of the owners whose name contains the text chosen,
// between two days or on every day, with their income, expense and balance.
class TFmCwsz : public TFormMaintenance
{
    Q_OBJECT
public:
    explicit TFmCwsz(QWidget *parent = nullptr);

    void runQuery();
    QComboBox *ownerBox() const { return m_owner; }
    QDateEdit *fromBox() const { return m_from; }
    QDateEdit *toBox() const { return m_to; }
    QCheckBox *allDatesCheck() const { return m_allDates; }
    QLineEdit *incomeBox() const { return m_income; }
    QLineEdit *expenseBox() const { return m_expense; }
    QLineEdit *balanceBox() const { return m_balance; }

protected:
    void firstShown() override;

private:
    QComboBox *m_owner;
    QDateEdit *m_from;
    QDateEdit *m_to;
    QCheckBox *m_allDates;
    QLineEdit *m_income;
    QLineEdit *m_expense;
    QLineEdit *m_balance;
};
