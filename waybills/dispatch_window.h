#pragma once

#include "bill_printing.h"
#include "grid_column.h"
#include "maintenance_window.h"
#include "shipment_loading.h"

#include <QHash>
#include <memory>

class DataGrid;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

// "发货管理": builds shipments. The clerk adds a shipment (or edits an unconfirmed one),
// chooses an own vehicle and driver or an outsourced carrier, moves unshipped waybills onto
// it with a double click (and off again from the loaded list), enters the driver's freight,
// saves and confirms it; a confirmed shipment is read-only. Totals and gross profit follow
// every move and are never typed. No transaction stays open while the clerk works: each
// move is stored at once, with a stored shipment's totals, as a claim that another
// workstation cannot take from under it, and 取消 puts the waybills back from the window's
// log of moves (ShipmentLoading).
class TFmFhgl : public TFormMaintenance
{
    Q_OBJECT
public:
    explicit TFmFhgl(QWidget *parent = nullptr);
    ~TFmFhgl() override;

    DataSet *shipments() const { return mainDataSet(); }
    // "要发货的物品": the waybills on the current shipment.
    DataSet *loadedList() const { return m_loaded; }
    // "未发货的物品": the waybills on no shipment.
    DataSet *unshippedList() const { return m_unshipped; }
    DataGrid *loadedGrid() const { return m_loadedGrid; }
    DataGrid *unshippedGrid() const { return m_unshippedGrid; }
    const ShipmentLoading &loading() const { return *m_loading; }
    // The editor of a shipment field of the upper panels, by field name.
    QWidget *editorOf(const QString &field) const { return m_editors.value(field.toLower()); }
    QRadioButton *ownVehicleButton() const { return m_ownVehicle; }
    QRadioButton *outsourcedButton() const { return m_outsourced; }

    // ---- commands ----
    void addRecord() override;
    void editRecord() override;
    void deleteRecord() override;
    SaveResult saveRecord() override;
    void cancelRecord() override;
    void confirmShipment();
    void openChecklist();
    // 打印, 预览: the manifest of the current shipment with the waybills loaded on it.
    void printManifest(BillOutput output);
    void findUnshippedByAddress();
    // The double clicks: the current unshipped waybill onto the shipment, the current
    // loaded one off it.
    void moveOnto();
    void moveOff();
    // A scanned waybill or label code onto the shipment being edited.
    void loadScanned(const QString &code);
    void pickVehicle();
    void pickDriver();
    void pickCarrier();
    // The "…" of a column of the loaded list.
    void pickInLoadedList(int column);

protected:
    void updateCommands() override;
    void activated() override;
    void firstShown() override;

private:
    void buildUpperPanel();
    void buildTotalsPanel();
    void buildLists();
    QLineEdit *addBox(const QString &field, int tag);
    QLineEdit *addNumber(const QString &field);
    QLineEdit *addFigure(const QString &field);
    QWidget *withPicker(QLineEdit *box, const QString &name, void (TFmFhgl::*pick)());
    void configureWaybillList(DataSet *list);
    QList<GridColumn> waybillColumns(bool editable) const;

    bool hasShipment() const;
    bool isConfirmed() const;
    bool editingShipment() const;
    std::optional<int> currentKey() const;
    void showLoaded();
    void showUnshipped();
    void setTransfer(int transfer);
    void followTransfer();
    ShipmentTotals loadedTotals() const;
    void showFigures();
    void amountTyped(const QString &edited);
    double amount(const QString &field) const;
    bool refusedBeforeSave();
    bool storeShipment();
    void returnTo(std::optional<int> key);
    void tellTakenElsewhere();
    bool load(int submitBillId);

    DataSet *m_loaded;
    DataSet *m_unshipped;
    DataGrid *m_loadedGrid;
    DataGrid *m_unshippedGrid;
    std::unique_ptr<ShipmentLoading> m_loading;
    QHash<QString, QWidget *> m_editors;
    QList<QLineEdit *> m_numbers;
    QGroupBox *m_transferGroup;
    QRadioButton *m_ownVehicle;
    QRadioButton *m_outsourced;
    QList<QWidget *> m_ownVehicleControls;
    QList<QWidget *> m_outsourcedControls;
    QList<QToolButton *> m_pickers;
    QAction *m_confirm = nullptr;
    // The prepayment as stored when the edit began: re-saving moves ChargeHas by the change.
    double m_storedPrepayment = 0;
};
