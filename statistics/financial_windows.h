#pragma once

#include "child_window.h"
#include "statistics_support.h"

class DataGrid;
class GridPrinter;
class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;

// "公司当前财务状况": the ledger balance of every owner, what consignors owe, what is owed to
// drivers and the unsettled cash-on-delivery freight, with their totals.
class Tfmgsdqcwzk : public TFormBaseChild
{
    Q_OBJECT
public:
    explicit Tfmgsdqcwzk(QWidget *parent = nullptr);

    // Ledger owners, consignors, drivers, cash on delivery.
    DataGrid *list(int index) const { return m_grids.value(index); }
    QLabel *totalsPanel() const { return m_panel; }
    GridPrinter *cashOnDeliveryPrinter() const { return m_printer; }

    // "统计": the four lists read again and their totals shown.
    void count();

private:
    QWidget *titled(const QString &title, DataGrid *grid);

    QList<DataSet *> m_lists;
    QList<DataGrid *> m_grids;
    QLabel *m_panel;
    GridPrinter *m_printer;
};

// "公司财务收支统计": the company ledger by category over a range for one owner or all, with
// the items of the selected category.
class Tfmgscwsztj : public TFormBaseChild
{
    Q_OBJECT
public:
    explicit Tfmgscwsztj(QWidget *parent = nullptr);

    QDateEdit *fromEdit() const { return m_from; }
    QDateEdit *toEdit() const { return m_to; }
    QComboBox *ownerBox() const { return m_owner; }
    QPushButton *countButton() const { return m_count; }
    QLabel *incomeLabel() const { return m_income; }
    QLabel *expenseLabel() const { return m_expense; }
    QLabel *resultLabel() const { return m_result; }
    DataGrid *categoryGrid() const { return m_mainGrid; }
    DataGrid *itemGrid() const { return m_itemGrid; }
    GridPrinter *categoryPrinter() const { return m_mainPrinter; }
    GridPrinter *itemPrinter() const { return m_itemPrinter; }

    // "统计": categories, items and totals of the selection.
    void count();
    // Nothing before "统计"; refused while the conditions differ from the counted ones.
    void printCategories(bool preview);
    void printItems(bool preview);
    // The owner box's list: "全部" and every ledger owner but the driver.
    void fillOwners();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Conditions
    {
        QString ownerText;
        StatisticsSupport::Range range;
        bool operator==(const Conditions &) const = default;
    };
    Conditions shown() const;
    bool countedShown() const;
    QString rangeText() const;

    QDateEdit *m_from;
    QDateEdit *m_to;
    QComboBox *m_owner;
    QPushButton *m_count;
    QLabel *m_income;
    QLabel *m_expense;
    QLabel *m_result;
    DataSet *m_main;
    DataSet *m_items;
    DataGrid *m_mainGrid;
    DataGrid *m_itemGrid;
    GridPrinter *m_mainPrinter;
    GridPrinter *m_itemPrinter;
    std::optional<Conditions> m_counted;
};
