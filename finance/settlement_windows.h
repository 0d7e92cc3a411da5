#pragma once

#include "maintenance_window.h"
#include "settlement.h"

#include <QDialog>
#include <QSet>

class DataGrid;
class DataSet;
class GridPrinter;
class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QHBoxLayout;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

// One party's account, modal: its entries, a payment typed after "增加" and booked by
// "确认" (Settlement::pay), and an adjustment of what is owed (Settlement::adjust). An entry
// being typed is only in the editors; nothing reaches the database before "确认".
class TAccountPaymentsWindow : public QDialog
{
    Q_OBJECT
public:
    TAccountPaymentsWindow(Settlement::Party party, qint64 partyId, const QString &number, const QString &name,
                           QWidget *parent = nullptr);

    void addPayment();
    void confirmPayment();
    void cancelPayment();
    void adjust();
    bool isAdding() const { return m_adding; }

    DataSet *entries() const { return m_entries; }
    DataGrid *grid() const { return m_grid; }
    QLineEdit *amountBox() const { return m_amount; }
    QLineEdit *payerBox() const { return m_payer; }
    QComboBox *sourceBox() const { return m_source; }
    QCheckBox *adjustmentCheck() const { return m_adjustCheck; }
    QLineEdit *adjustmentBox() const { return m_adjustAmount; }
    QAction *command(const QString &caption) const;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    struct Texts;
    static const Texts &textsOf(Settlement::Party party);
    void setAdding(bool adding);
    void reload();
    template <typename F> void guarded(F &&handler);

    Settlement::Party m_party;
    const Texts &m_texts;
    qint64 m_partyId;
    QString m_name;
    DataSet *m_entries;
    DataGrid *m_grid;
    QDateEdit *m_date;
    QLineEdit *m_amount;
    QLineEdit *m_payer = nullptr;
    QComboBox *m_source = nullptr;
    QLineEdit *m_operator;
    QPlainTextEdit *m_remark;
    QCheckBox *m_adjustCheck;
    QLineEdit *m_adjustAmount;
    QPushButton *m_adjustButton;
    GridPrinter *m_printer = nullptr;
    QList<QAction *> m_commands;
    bool m_adding = false;
};

// The list of one kind of party with its balance, largest first; a double click opens the
// party's account.
class TAccountListWindow : public TFormMaintenance
{
    Q_OBJECT
public:
    void applyFilter();
    // The account of the current party, modal; the list then shows the new balance.
    void openAccount();
    QLineEdit *numberFilter() const { return m_numberFilter; }
    QLineEdit *nameFilter() const { return m_nameFilter; }

protected:
    TAccountListWindow(Settlement::Party party, QWidget *parent);
    // The list side (filters above the grid) and the row it shares with what a window
    // shows beside it.
    QHBoxLayout *bodyLayout() const { return m_bodyLayout; }
    QVBoxLayout *listLayout() const { return m_listLayout; }

private:
    Settlement::Party m_party;
    QLineEdit *m_numberFilter;
    QLineEdit *m_nameFilter;
    QHBoxLayout *m_bodyLayout;
    QVBoxLayout *m_listLayout;
};

// "托运人当前欠款情况"
class TFmKhqkqk : public TAccountListWindow
{
    Q_OBJECT
public:
    explicit TFmKhqkqk(QWidget *parent = nullptr) : TAccountListWindow(Settlement::Party::Consignor, parent) {}
};

// "应付司机总额情况": beside the drivers, the current driver's waybills whose collected
// freight or goods payment is not yet confirmed; drivers with such waybills are light blue.
class TFmYfsjzeqk : public TAccountListWindow
{
    Q_OBJECT
public:
    explicit TFmYfsjzeqk(QWidget *parent = nullptr);
    static constexpr QRgb UnconfirmedBlue = 0xB9D1EA;
    DataSet *unconfirmedBills() const { return m_bills; }
    DataGrid *unconfirmedBillsGrid() const { return m_billsGrid; }

private:
    void readUnconfirmed();
    void showBillsOfDriver();

    DataSet *m_bills;
    DataGrid *m_billsGrid;
    QSet<qint64> m_withUnconfirmed;
};

// "外包单位帐务"
class TFm_F_MidClent : public TAccountListWindow
{
    Q_OBJECT
public:
    explicit TFm_F_MidClent(QWidget *parent = nullptr) : TAccountListWindow(Settlement::Party::Carrier, parent) {}
};
