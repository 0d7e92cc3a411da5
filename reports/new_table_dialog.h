#pragma once

#include <QDialog>

class QSpinBox;

// "请输入表格的行列数": rows and columns of a new table.
class TFormEReportNewTable : public QDialog
{
    Q_OBJECT
public:
    explicit TFormEReportNewTable(QWidget *parent = nullptr);

    QSpinBox *Edit1; // rows
    QSpinBox *Edit2; // columns
};
