#pragma once

#include "child_window.h"

#include <QVariant>

class DataGrid;
class DataSet;
struct GridColumn;

// A picker over one lookup: a grid and the picker panel "确定" / "取消". The caller
// reads the chosen value after OK and frees the picker:
//   auto picker = CreatePicker<TFmYfgsxz>(this);
//   if (picker->execPicker())
//       setValue("OwnID", picker->chosenValue());
// A picker never filters or sorts its data set: a shared one stays as the other
// windows left it.
class TFormLookupPicker : public TFormBaseChild
{
    Q_OBJECT
public:
    DataSet *dataSet() const { return m_dataSet; }
    DataGrid *grid() const { return m_grid; }
    // The returned field of the current row; null on an empty list.
    QVariant chosenValue() const;

protected:
    explicit TFormLookupPicker(QWidget *parent = nullptr);
    // Shows the data set (opened now when it is closed) in the grid; `resultField` is what
    // chosenValue() returns.
    void setLookup(DataSet *dataSet, const QString &resultField, const GridColumn &column);
    // A double click in the grid returns OK, as "确定" does.
    void acceptOnDoubleClick();

private:
    DataGrid *m_grid;
    DataSet *m_dataSet = nullptr;
    QString m_resultField;
};

// "款项归属": a payment owner of the shared list; returns its OwnID.
class TFmYfgsxz : public TFormLookupPicker
{
    Q_OBJECT
public:
    explicit TFmYfgsxz(QWidget *parent = nullptr);
};

// "送货方式选择": a pickup method of the shared list; returns its DrawTypeID.
class TFmShfsxz : public TFormLookupPicker
{
    Q_OBJECT
public:
    explicit TFmShfsxz(QWidget *parent = nullptr);
};

// "结算方式": a settlement type, read by the picker's own query; returns its name.
class TFmJsfs : public TFormLookupPicker
{
    Q_OBJECT
public:
    explicit TFmJsfs(QWidget *parent = nullptr);
};
