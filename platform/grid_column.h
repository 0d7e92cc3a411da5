#pragma once

#include <QColor>
#include <QString>
#include <QStringList>
#include <QVariant>

class DataSet;

// What the footer row shows under one column.
struct GridFooter
{
    enum class Kind { None, Text, Sum };
    Kind kind = Kind::None;
    QString text;   // Kind::Text: shown as it is
    QString format; // Kind::Sum: display format such as "0.00"; empty: general number
    QColor color;   // text colour; invalid: the grid's

    static GridFooter label(const QString &text) { return {Kind::Text, text, {}, {}}; }
    static GridFooter sum(const QString &format = {}, const QColor &color = {}) { return {Kind::Sum, {}, format, color}; }
};

// One grid column bound to a data-set field by name. Windows build them in one expression:
//   GridColumn("Weight", "重量").withFormat("0.00").withFooter(GridFooter::sum("0.00"))
struct GridColumn
{
    GridColumn() = default;
    explicit GridColumn(const QString &field, const QString &title = {}, int width = 0)
        : field(field), title(title), width(width)
    {
    }

    GridColumn &withFormat(const QString &f) { format = f; return *this; }
    GridColumn &withFooter(const GridFooter &f) { footer = f; return *this; }
    GridColumn &withColor(const QColor &c) { color = c; return *this; }
    GridColumn &withAlignment(Qt::Alignment a) { alignment = a; return *this; }
    GridColumn &withReadOnly(bool on = true) { readOnly = on; return *this; }
    GridColumn &withVisible(bool on) { visible = on; return *this; }
    GridColumn &withPickList(const QStringList &items) { pickList = items; return *this; }
    // The cell takes only a text of the pick list: nothing can be typed into it.
    GridColumn &withPickOnly(bool on = true) { pickOnly = on; return *this; }
    GridColumn &withEditButton(bool on = true) { editButton = on; return *this; }
    GridColumn &withCheckBox(bool on = true) { checkBox = on; return *this; }

    QString field;
    QString title;           // empty: the field's display label; "a|b" gives two title levels
    int width = 0;           // pixels; 0: from the field's display width
    QString format;          // empty: the field's own display format and get-text conversion
    bool readOnly = false;
    QColor color;            // cell background; invalid: the grid's
    Qt::Alignment alignment; // empty: numbers right, other values left
    bool visible = true;
    GridFooter footer;
    QStringList pickList;    // the cell editor offers these texts
    bool pickOnly = false;   // the pick list's texts only, no typing
    bool editButton = false; // the cell editor shows "…", which emits DataGrid::editButtonClicked
    bool checkBox = false;   // a check box, ticked while the value is true; a toggle writes 1 or 0
};

// A cell as the colour hook sees it: the row by its position in the data set.
struct GridCell
{
    const DataSet *dataSet = nullptr;
    qsizetype row = -1;
    int column = -1;
    // Value of any field of the data set in this row (the edit buffer on the row being edited).
    QVariant value(const QString &fieldName) const;
};

// Colours a hook may change; invalid colours leave the grid's own.
struct CellColors
{
    QColor background;
    QColor text;
};
