/*
 * Supplies the cell editors and check-box drawing for a grid whose columns come from a
 * DataSetModel. createEditor picks a combo box for editable columns with a pick list and otherwise
 * a line edit through createTextEditor, which adds the "…" button when the column asks for it.
 * setEditorData and setModelData move the EditRole text between the model and whichever editor was
 * made. For check-box columns, paint draws the cell without its text and then a centred box, and
 * editorEvent flips CheckStateRole when the box is clicked or Space/Select is pressed; both use
 * checkBoxRect, so the hit area matches what is drawn.
 */
#include "grid_delegate.h"

#include "dataset_model.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>

namespace {
// Falls back to the application style when the option carries no widget, so painting and measuring
// still work.
QStyle *styleOf(const QStyleOptionViewItem &option)
{
    return option.widget ? option.widget->style() : QApplication::style();
}
} // namespace

ButtonLineEdit::ButtonLineEdit(QWidget *parent) : QLineEdit(parent), m_button(new QToolButton(this))
{
    m_button->setText(QStringLiteral("…"));
    m_button->setCursor(Qt::ArrowCursor);
    // A focus-less button leaves keyboard focus in the text box when it is clicked.
    m_button->setFocusPolicy(Qt::NoFocus);
    connect(m_button, &QToolButton::clicked, this, &ButtonLineEdit::buttonClicked);
}

void ButtonLineEdit::resizeEvent(QResizeEvent *event)
{
    QLineEdit::resizeEvent(event);
    // The button is a square as tall as the edit at its right end, and the text margin keeps text
    // from running under it; a 100×24 edit puts the button at x 76, 24×24, with a right margin of
    // 24.
    const int side = height();
    m_button->setGeometry(width() - side, 0, side, side);
    setTextMargins(0, 0, side, 0);
}

GridDelegate::GridDelegate(DataSetModel *model, QObject *parent) : QStyledItemDelegate(parent), m_model(model) {}

QWidget *GridDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const
{
    // Indexes the model's column list directly, so the index column must lie within columns().
    const GridColumn &column = m_model->columns()[index.column()];
    // A read-only column gets a read-only text box even when it has a pick list, so no value can
    // be chosen from the list.
    if (column.pickList.isEmpty() || !m_model->isEditable(index.column()))
        return createTextEditor(parent, index.column());
    auto *combo = new QComboBox(parent);
    // pickOnly limits the value to the list; otherwise the combo also takes free text.
    combo->setEditable(!column.pickOnly);
    combo->addItems(column.pickList);
    return combo;
}

QWidget *GridDelegate::createTextEditor(QWidget *parent, int column) const
{
    const bool readOnly = !m_model->isEditable(column);
    if (!m_model->columns()[column].editButton) {
        auto *edit = new QLineEdit(parent);
        edit->setReadOnly(readOnly);
        return edit;
    }
    auto *edit = new ButtonLineEdit(parent);
    edit->setReadOnly(readOnly);
    // The picker writes the field itself: the editor closes first so that its stale text
    // is not written back over the picked value. (createEditor is const in Qt's interface,
    // the signals are not.)
    auto *self = const_cast<GridDelegate *>(this);
    connect(edit, &ButtonLineEdit::buttonClicked, self, [self, edit, column] {
        // A read-only box holds nothing new, so nothing is committed; its button still closes it
        // and signals.
        if (!edit->isReadOnly())
            emit self->commitData(edit);
        emit self->closeEditor(edit, NoHint);
        emit self->editButtonClicked(column);
    });
    return edit;
}

void GridDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    const QString text = index.data(Qt::EditRole).toString();
    auto *combo = qobject_cast<QComboBox *>(editor);
    // findText needs an exact match; an editable combo instead takes the model text even when it
    // is not in the list.
    if (combo && !combo->isEditable())
        combo->setCurrentIndex(combo->findText(text)); // none chosen yet: no item, not the first
    else if (combo)
        combo->setCurrentText(text);
    else if (auto *edit = qobject_cast<QLineEdit *>(editor))
        edit->setText(text);
}

void GridDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    // Combos always write currentText, which is empty for a fixed list with nothing chosen;
    // read-only line edits never write back.
    if (auto *combo = qobject_cast<QComboBox *>(editor))
        model->setData(index, combo->currentText());
    else if (auto *edit = qobject_cast<QLineEdit *>(editor); edit && !edit->isReadOnly())
        model->setData(index, edit->text());
}

bool GridDelegate::isCheckBox(const QModelIndex &index) const
{
    return index.isValid() && m_model->isCheckBox(index.column());
}

QRect GridDelegate::checkBoxRect(const QStyleOptionViewItem &option)
{
    const QStyle *style = styleOf(option);
    const QSize size(style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, option.widget),
                     style->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, option.widget));
    // Centres an indicator-sized rect in the cell, following the option's layout direction.
    return QStyle::alignedRect(option.direction, Qt::AlignCenter, size, option.rect);
}

void GridDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (!isCheckBox(index)) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // The normal item background, selection and focus are drawn, but without text or Qt's own
    // check indicator, so only the centred box appears.
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    cell.features &= ~QStyleOptionViewItem::HasCheckIndicator;
    cell.text.clear();
    QStyle *style = styleOf(option);
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, option.widget);

    QStyleOptionButton box;
    box.rect = checkBoxRect(option);
    box.palette = option.palette;
    box.state = QStyle::State_Enabled;
    // Only Qt::Checked draws as on; a partially checked value draws as off.
    box.state |= index.data(Qt::CheckStateRole).toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off;
    style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, option.widget);
}

bool GridDelegate::togglesCheckBox(QEvent *event, const QStyleOptionViewItem &option)
{
    switch (event->type()) {
    case QEvent::MouseButtonRelease: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // Acts on the left-button release, and only inside the drawn box, so a click elsewhere in
        // the cell only selects it.
        return mouse->button() == Qt::LeftButton && checkBoxRect(option).contains(mouse->position().toPoint());
    }
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent *>(event)->key();
        return key == Qt::Key_Space || key == Qt::Key_Select;
    }
    default: return false;
    }
}

bool GridDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                               const QModelIndex &index)
{
    if (!isCheckBox(index))
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    // Returning false leaves the event unconsumed, so the view handles it as usual for
    // non-checkable cells and other events.
    if (!(index.flags() & Qt::ItemIsUserCheckable) || !togglesCheckBox(event, option))
        return false;
    const bool checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    // Checked becomes Unchecked and any other state becomes Checked; setData's result tells the
    // view whether the event was used.
    return model->setData(index, int(checked ? Qt::Unchecked : Qt::Checked), Qt::CheckStateRole);
}
