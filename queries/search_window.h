#pragma once

#include <QDialog>
#include <QPointer>
#include <memory>

class DataGrid;
class DataSet;
class GridPrinter;
class MemTable;
class QListWidget;
class SearchFilter;
class TQelButton;

// "综合查询": the search window behind "查找". Conditions (逻辑符, 字段名称, 运算符, 字段内容)
// are put on the caller's own data set, so the caller's window shows the matching rows
// too; the result grid below shows them with the columns ticked in the display list and
// prints them. Closing takes the conditions off and leaves the caller's data set on the row
// that was current in the results.
//
//   TFmSearch::open(this, windowTitle(), *mainDataSet());   // as SearchWindow's opener
class TFmSearch : public QDialog
{
    Q_OBJECT
public:
    // The columns of the condition grid.
    enum Column { JoinColumn, FieldColumn, OperatorColumn, ValueColumn };

    explicit TFmSearch(QWidget *owner);
    ~TFmSearch() override;

    // Shows the search window modally over the caller's data set: caption and print title
    // from the caller's caption.
    static void open(QWidget *caller, const QString &callerCaption, DataSet &dataSet);

    // The data set searched: the result grid shows it, the display list and the field
    // names offered are its visible fields; the first ten are shown.
    void SetSearchDataSet(DataSet *dataSet);
    // The centre text of the printed page header.
    void setPrintTitle(const QString &title) { m_printTitle = title; }
    const QString &printTitle() const { return m_printTitle; }

    MemTable *conditions() const { return m_conditions; }
    DataGrid *conditionGrid() const { return m_conditionGrid; }
    QListWidget *displayList() const { return m_displayList; }
    DataGrid *resultGrid() const { return m_resultGrid; }
    GridPrinter *printer() const { return m_printer; }

    // The buttons' commands: 增加条件, 删除条件, 清除条件, 查询, 打印.
    void addCondition();
    void deleteCondition();
    void clearConditions();
    void runSearch();
    void printResults();

    // However the window closes: the conditions come off, the current row stays.
    void done(int result) override;

private:
    void buildLayout();
    TQelButton *addButton(const QString &caption, const QString &objectName, void (TFmSearch::*command)());
    void enterCondition(int column);
    bool hasFieldName() const;
    bool isPickedColumn(int column) const;
    void applyDisplayList();
    void removeSearch();
    template <typename F> void guarded(F &&command);

    MemTable *m_conditions;
    DataGrid *m_conditionGrid;
    QListWidget *m_displayList;
    DataGrid *m_resultGrid;
    GridPrinter *m_printer;
    QList<TQelButton *> m_buttons;
    QPointer<DataSet> m_target;
    std::unique_ptr<SearchFilter> m_filter;
    QString m_printTitle;
    bool m_busy = false; // a command is moving the condition rows itself
};
