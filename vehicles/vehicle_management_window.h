#pragma once

#include "maintenance_window.h"
#include "vehicle_costs.h"

class DataGrid;
class EntryForm;
class GridPrinter;
class QLineEdit;
class QTabWidget;
class QToolButton;

// "车辆管理": the running records of one vehicle, a tab per kind (insurance policies,
// annual inspections, accidents, repairs, daily costs) over the record data sets of the
// vehicle module. The user chooses the vehicle with "…"; the tool bar works on the tab
// shown. "确认" books the record's cost to the head office's ledger and locks the record,
// once, whichever workstation is first.
class TFmclgl : public TFormMaintenance
{
    Q_OBJECT
public:
    using Tab = VehicleRecord;

    explicit TFmclgl(QWidget *parent = nullptr);

    QString plate() const;
    // The chosen vehicle, as "…" sets it from the vehicle file.
    void chooseVehicle(const QString &plate, const QString &driver);
    // "…": the vehicle file as a picker.
    void pickVehicle();
    // "…" of the accident and repair tabs: the driver window as a picker.
    void pickDriver();
    // "确认" of the record shown in the active tab.
    void confirmRecord();
    void printTab();
    void previewTab();

    Tab currentTab() const;
    QTabWidget *tabs() const { return m_tabs; }
    DataSet *dataSetOf(Tab tab) const;
    DataGrid *gridOf(Tab tab) const;
    EntryForm *entryOf(Tab tab) const;
    GridPrinter *printerOf(Tab tab) const;
    QToolButton *vehicleButton() const { return m_vehicleButton; }
    QToolButton *driverButton(Tab tab) const;

    void addRecord() override;
    void deleteRecord() override;

protected:
    void updateCommands() override;

private:
    struct Page
    {
        DataSet *records = nullptr;
        EntryForm *entry = nullptr;
        DataGrid *grid = nullptr;
        GridPrinter *printer = nullptr;
        QToolButton *driverButton = nullptr;
    };

    void buildPage(Tab tab);
    void addDriverEditor(Page &page);
    void addLeadEditor(Page &page);
    void addCategoryEditor(Page &page);
    void configurePrinter(Tab tab, Page &page);
    void tabChanged(int index);
    void loadTab(Tab tab);
    // The records as stored, back on the record of the key; false when it is gone.
    bool reread(DataSet *records, const QVariant &key);
    bool isConfirmed() const;
    void printWith(bool preview);

    QLineEdit *m_plate;
    QToolButton *m_vehicleButton;
    QTabWidget *m_tabs;
    QList<Page> m_pages;
    DataSet *m_expenseTypes;
    QAction *m_confirm = nullptr;
    QString m_driver;
    int m_shownTab = 0;
};
