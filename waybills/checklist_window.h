#pragma once

#include <QDialog>

class DataGrid;
class DataSet;
class GridPrinter;
class QListWidget;

// "打印对货清单": for one shipment, a goods checklist per destination office chosen, each
// printed as a job of its own with only that office's waybills.
class TFm_print_list : public QDialog
{
    Q_OBJECT
public:
    TFm_print_list(int consignBillId, QWidget *parent = nullptr);

    QListWidget *offices() const { return m_offices; }
    DataGrid *grid() const { return m_grid; }
    GridPrinter *printer() const { return m_printer; }
    // "打印": the chosen offices in their order, no preview.
    void printChosen();

private:
    void fillOffices();

    int m_consignBillId;
    QListWidget *m_offices;
    DataSet *m_waybills;
    DataGrid *m_grid;
    GridPrinter *m_printer;
};
