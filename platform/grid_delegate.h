#pragma once

#include <QLineEdit>
#include <QStyledItemDelegate>

class DataSetModel;
class QToolButton;

// Cell editor with a "…" button at its right end, for columns whose values are picked
// in another window.
class ButtonLineEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit ButtonLineEdit(QWidget *parent = nullptr);
    QToolButton *button() const { return m_button; }

signals:
    void buttonClicked();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QToolButton *m_button;
};

// Cell editors of a DataGrid: a drop-down for columns with a pick list, a text box
// otherwise (with "…" where the column asks for it), read-only where only the button works.
// Check-box columns are drawn centred and toggled by a click on the box or the space key.
class GridDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit GridDelegate(DataSetModel *model, QObject *parent = nullptr);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    // Where the check box of a check-box cell is drawn.
    static QRect checkBoxRect(const QStyleOptionViewItem &option);

signals:
    void editButtonClicked(int column);

private:
    QWidget *createTextEditor(QWidget *parent, int column) const;
    bool isCheckBox(const QModelIndex &index) const;
    static bool togglesCheckBox(QEvent *event, const QStyleOptionViewItem &option);

    DataSetModel *m_model;
};
