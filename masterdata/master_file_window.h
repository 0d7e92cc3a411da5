#pragma once

#include "grid_column.h"
#include "maintenance_window.h"

class EntryForm;
class QLineEdit;

// A master file window: the standard maintenance window over one master table, its entry
// area made from the table's description above a read-only grid, with the picker panel's
// quick filter and the grid's printout. The concrete windows are configurations:
//
//   setMainDataSet(DMZldj().ADOQrDrawMan());
//   setEntry({"DrawManName", "DrawManNo", "Tel"}, 2);
//   setGridColumns({GridColumn("DrawManName").withColor(MoneyGreen), GridColumn("DrawManNo")}, 2);
//   setPickerFilter("DrawManNo", "DrawManName");
//   setPrintHeader("收货人资料");
//
// While a row is added or edited the grid is disabled, so the row cannot change under the
// editors. Every activation shows all rows again (a filter left on a shared data set by a
// picker is removed); a picker removes its own filter when it closes and leaves the data
// set on the row chosen.
class TFormMasterFile : public TFormMaintenance
{
    Q_OBJECT
public:
    explicit TFormMasterFile(QWidget *parent = nullptr);

    EntryForm *entryForm() const { return m_entry; }
    QLineEdit *pickerCodeBox() const { return m_codeBox; }
    QLineEdit *pickerNameBox() const { return m_nameBox; }
    // "查询" of the picker panel: rows whose code and name contain the boxes' texts
    // (trimmed, taken literally); both empty show every row.
    void applyPickerFilter();

    void addRecord() override;
    void editRecord() override;

protected:
    // The entry area over the main data set (set it first): the columns in entry order,
    // `formColumns` caption-editor pairs side by side.
    void setEntry(const QStringList &columns, int formColumns = 2);
    // A caption that differs from the column's label.
    void setCaption(const QString &column, const QString &caption);
    // The read-only grid below the entry area; the first `fixedColumns` stay in place when
    // it scrolls sideways.
    void setGridColumns(const QList<GridColumn> &columns, int fixedColumns = 0);
    // The picker panel's boxes: a code box over codeColumn and, when given, a name box.
    void setPickerFilter(const QString &codeColumn, const QString &nameColumn = {},
                         const QString &codeCaption = QStringLiteral("编号"),
                         const QString &nameCaption = QStringLiteral("名称"));
    // The printout's page header (margins 2 mm).
    void setPrintHeader(const QString &text, Qt::Alignment alignment = Qt::AlignHCenter);

    void updateCommands() override;
    void activated() override;
    void closing() override;
    // Shows every row, staying on the current one.
    void removeFilter();

private:
    EntryForm *m_entry = nullptr;
    QLineEdit *m_codeBox = nullptr;
    QLineEdit *m_nameBox = nullptr;
    QString m_codeColumn;
    QString m_nameColumn;
};
