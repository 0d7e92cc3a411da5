/*
 * Ties one widget to one field of a data set in both directions. A factory for each widget kind
 * creates the binding as a child of the editor and connects the widget's edit signal to a write
 * method. It then calls followDataSet, which shows the field now and again on each change a
 * DataSetLink reports. Each write goes through write, which puts the data set into edit mode
 * before setting the field. m_updating keeps signals raised by show from writing back, and
 * m_writing keeps the link from redisplaying the field while the clerk's own change is stored.
 */
#include "editor_binding.h"

#include "dataset.h"
#include "dataset_link.h"
#include "prompt_service.h"

#include <QAtomicInteger>
#include <QComboBox>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScopedValueRollback>
#include <QValidator>

namespace {
// These property names on the widget let ControlConvention read the marks without a binding.
const char *const RequiredProperty = "freightRequired";
const char *const TagProperty = "freightTag";
// The smallest date of a date editor stands for "no date" and shows as blank.
const QDate NullDate(1752, 9, 14);
// Gives each binding its m_order in creation order; fetchAndAddRelaxed returns the old value, so
// the first binding gets 0.
QAtomicInteger<quint64> g_bindingCount;

bool isEnterKey(const QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<const QKeyEvent *>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

bool isComboKind(EditorBinding::Kind kind)
{
    using K = EditorBinding::Kind;
    return kind == K::DropDown || kind == K::LookupList || kind == K::GridDropDown || kind == K::GridLookupList;
}

// Keys that could still lead to a number the bound field takes, and no more decimals than
// it keeps (cents for money, none for a count); only what the field takes is written.
class TypedNumberValidator : public QValidator
{
public:
    explicit TypedNumberValidator(const EditorBinding *binding) : QValidator(binding->editor()), m_binding(binding) {}

    State validate(QString &text, int &) const override
    {
        // The pattern accepts unfinished input: an optional sign, digits with commas, and an
        // optional point with decimals. Group 1 is the point and its decimals.
        static const QRegularExpression partial(QStringLiteral("^[+-]?[\\d,]*(\\.\\d*)?$"));
        const Field *f = m_binding->field();
        // NFKC normalization turns full-width digits and signs into ASCII before matching.
        const QRegularExpressionMatch m = partial.match(text.normalized(QString::NormalizationForm_KC).trimmed());
        if (!f || !m.hasMatch())
            return Invalid;
        const int decimals = f->typedDecimals();
        // The captured length includes the point, so with 2 decimals ".12" passes and ".123"
        // (length 4 > 3) is refused. A negative count sets no limit.
        if (decimals >= 0 && m.capturedLength(1) > decimals + 1)
            return Invalid;
        // Text that matches but is not yet taken by the field stays in the box as Intermediate.
        return f->typedValue(text) ? Acceptable : Intermediate;
    }

private:
    const EditorBinding *m_binding;
};
} // namespace

namespace ControlConvention {
void setRequired(QWidget *editor, const QString &message) { editor->setProperty(RequiredProperty, message); }
QString requiredMessage(const QWidget *editor) { return editor->property(RequiredProperty).toString(); }
// The property alone counts, so an empty message still marks the editor as required.
bool isRequired(const QWidget *editor) { return editor->property(RequiredProperty).isValid(); }

void setTag(QWidget *control, int tag) { control->setProperty(TagProperty, tag); }

std::optional<int> tag(const QWidget *control)
{
    const QVariant v = control->property(TagProperty);
    return v.isValid() ? std::optional<int>(v.toInt()) : std::nullopt;
}

void setDisplayOnly(QLineEdit *box) { setTag(box, 0); }
} // namespace ControlConvention

EditorBinding::EditorBinding(QWidget *editor, Kind kind, DataSet *dataSet, const QString &field)
    : QObject(editor), m_editor(editor), m_kind(kind), m_dataSet(dataSet), m_fieldName(field),
      m_order(g_bindingCount.fetchAndAddRelaxed(1))
{
    // The binding filters its editor's events in eventFilter.
    editor->installEventFilter(this);
}

void EditorBinding::followDataSet()
{
    // Each change redisplays the field, except while this binding is writing.
    auto followed = DataSetLink::anyChange([this] {
        if (!m_writing)
            show();
    });
    // Rows arriving or leaving elsewhere in the list do not change the current one.
    followed.rowsFetched = nullptr;
    followed.rowInserted = followed.rowRemoved = nullptr;
    new DataSetLink(this, followed, m_dataSet);
    // Shows the current value at once, before any change arrives.
    show();
}

EditorBinding *EditorBinding::text(QLineEdit *editor, DataSet *dataSet, const QString &field)
{
    auto *b = new EditorBinding(editor, Kind::Text, dataSet, field);
    // textEdited fires only on user edits, not on setText, so show does not write back.
    connect(editor, &QLineEdit::textEdited, b, &EditorBinding::writeText);
    b->followDataSet();
    return b;
}

EditorBinding *EditorBinding::memo(QPlainTextEdit *editor, DataSet *dataSet, const QString &field)
{
    auto *b = new EditorBinding(editor, Kind::Memo, dataSet, field);
    // textChanged also fires on setPlainText; those calls are dropped in write while m_updating is
    // set.
    connect(editor, &QPlainTextEdit::textChanged, b, [b, editor] { b->writeText(editor->toPlainText()); });
    b->followDataSet();
    return b;
}

EditorBinding *EditorBinding::date(QDateEdit *editor, DataSet *dataSet, const QString &field)
{
    auto *b = new EditorBinding(editor, Kind::Date, dataSet, field);
    editor->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    // With the minimum at NullDate, QDateEdit shows the special text " " for that date, so it
    // appears blank.
    editor->setMinimumDate(NullDate);
    editor->setSpecialValueText(QStringLiteral(" "));
    connect(editor, &QDateEdit::dateChanged, b, &EditorBinding::writeDate);
    b->followDataSet();
    return b;
}

EditorBinding *EditorBinding::number(QLineEdit *editor, DataSet *dataSet, const QString &field)
{
    auto *b = new EditorBinding(editor, Kind::Number, dataSet, field);
    // The validator is parented to the editor, and writeNumber reads it back through the editor.
    editor->setValidator(new TypedNumberValidator(b));
    editor->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    connect(editor, &QLineEdit::textEdited, b, &EditorBinding::writeNumber);
    b->followDataSet();
    return b;
}

EditorBinding *EditorBinding::dropDown(QComboBox *editor, DataSet *dataSet, const QString &field,
                                       const QStringList &items, Family family)
{
    auto *b = new EditorBinding(editor, family == Family::Grid ? Kind::GridDropDown : Kind::DropDown, dataSet, field);
    editor->addItems(items);
    if (editor->isEditable()) {
        // NoInsert keeps typed text out of the list. An editable combo writes on each text change,
        // while a fixed one writes only when the user picks an item.
        editor->setInsertPolicy(QComboBox::NoInsert);
        connect(editor, &QComboBox::editTextChanged, b, &EditorBinding::writeText);
    } else {
        connect(editor, &QComboBox::activated, b, [b, editor](int index) { b->writeText(editor->itemText(index)); });
    }
    b->followDataSet();
    return b;
}

EditorBinding *EditorBinding::lookupList(QComboBox *editor, DataSet *dataSet, const QString &field, DataSet *list,
                                         const QString &keyField, const QString &listField, Family family)
{
    auto *b = new EditorBinding(editor, family == Family::Grid ? Kind::GridLookupList : Kind::LookupList, dataSet,
                                field);
    b->m_list = list;
    b->m_listKey = keyField;
    b->m_listText = listField;
    // Items carry the key text as data, so only listed keys can be chosen.
    editor->setEditable(false);
    // The items are rebuilt whenever the list's rows change.
    new DataSetLink(b, DataSetLink::rowChanges([b] { b->reloadList(); }), list);
    connect(editor, &QComboBox::activated, b, &EditorBinding::writeListKey);
    b->reloadList();
    b->followDataSet();
    return b;
}

EditorBinding *EditorBinding::of(const QWidget *editor)
{
    // The binding is a direct child of its editor, so it is found among that editor's children.
    return editor->findChild<EditorBinding *>(QString(), Qt::FindDirectChildrenOnly);
}

EditorBinding *EditorBinding::required(const QString &message)
{
    ControlConvention::setRequired(m_editor, message);
    return this;
}

EditorBinding *EditorBinding::tagged(int tag)
{
    ControlConvention::setTag(m_editor, tag);
    return this;
}

Field *EditorBinding::field() const { return m_dataSet ? m_dataSet->findField(m_fieldName) : nullptr; }

bool EditorBinding::hasRow() const
{
    // A row counts only if the set is active, has a current position and has the field.
    return m_dataSet && m_dataSet->isActive() && m_dataSet->position() >= 0 && field() != nullptr;
}

QString EditorBinding::shownText() const
{
    switch (m_kind) {
    case Kind::Text:
    case Kind::Number: return static_cast<QLineEdit *>(m_editor)->text();
    case Kind::Memo: return static_cast<QPlainTextEdit *>(m_editor)->toPlainText();
    case Kind::Date: {
        const auto *e = static_cast<QDateEdit *>(m_editor);
        // NullDate gives an empty string rather than the blank special text.
        return e->date() == NullDate ? QString() : e->text();
    }
    default: return static_cast<QComboBox *>(m_editor)->currentText();
    }
}

void EditorBinding::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    switch (m_kind) {
    case Kind::Text:
    case Kind::Number: static_cast<QLineEdit *>(m_editor)->setReadOnly(readOnly); break;
    case Kind::Memo: static_cast<QPlainTextEdit *>(m_editor)->setReadOnly(readOnly); break;
    case Kind::Date: static_cast<QDateEdit *>(m_editor)->setReadOnly(readOnly); break;
    default:
        // A combo box has no read-only mode: its own input is filtered out instead.
        if (QLineEdit *line = static_cast<QComboBox *>(m_editor)->lineEdit())
            line->setReadOnly(readOnly);
        break;
    }
}

void EditorBinding::refresh() { show(); }

// ---- data set to editor ------------------------------------------------------

void EditorBinding::show()
{
    // Widget signals raised while showing find m_updating set and do not write back; the rollback
    // restores the old value even if an exception is thrown.
    QScopedValueRollback<bool> updating(m_updating, true);
    switch (m_kind) {
    case Kind::Text:
    case Kind::Memo: showText(); break;
    case Kind::Number: showNumber(); break;
    case Kind::Date: showDate(); break;
    default: showInList(); break;
    }
}

void EditorBinding::showText() const
{
    const QString text = hasRow() ? field()->displayText() : QString();
    if (m_kind == Kind::Memo) {
        auto *memo = static_cast<QPlainTextEdit *>(m_editor);
        if (memo->toPlainText() != text)
            memo->setPlainText(text);
        return;
    }
    auto *line = static_cast<QLineEdit *>(m_editor);
    // The box takes no more characters than the field's size.
    if (const Field *f = field(); f && f->size > 0)
        line->setMaxLength(f->size);
    line->setText(text);
}

void EditorBinding::showNumber() const
{
    auto *line = static_cast<QLineEdit *>(m_editor);
    // While focused, the box shows the bare number with up to 15 significant digits so that it can
    // be edited; otherwise it shows the field's display text. Focus changes schedule refresh to
    // switch between the two.
    if (!hasRow() || field()->isNull())
        line->clear();
    else if (line->hasFocus())
        line->setText(QString::number(field()->asFloat(), 'g', 15));
    else
        line->setText(field()->displayText());
}

void EditorBinding::showDate() const
{
    const bool empty = !hasRow() || field()->isNull();
    // A null field shows as NullDate, which appears blank.
    static_cast<QDateEdit *>(m_editor)->setDate(empty ? NullDate : field()->asDateTime().date());
}

void EditorBinding::showInList() const
{
    auto *combo = static_cast<QComboBox *>(m_editor);
    if (!m_list) {
        const QString text = hasRow() ? field()->displayText() : QString();
        if (combo->isEditable())
            combo->setEditText(text);
        else
            combo->setCurrentIndex(combo->findText(text));
        return;
    }
    // The field value is compared as a string against each item's key data.
    combo->setCurrentIndex(hasRow() && !field()->isNull() ? combo->findData(field()->value().toString()) : -1);
}

void EditorBinding::reloadList()
{
    auto *combo = static_cast<QComboBox *>(m_editor);
    {
        // Clearing and adding items emit index signals; m_updating keeps them from writing.
        QScopedValueRollback<bool> updating(m_updating, true);
        combo->clear();
        if (m_list && m_list->isActive()) {
            // Every list row is read so that the combo lists them all.
            m_list->fetchAll();
            const int key = m_list->fieldByName(m_listKey)->index();
            const int text = m_list->fieldByName(m_listText)->index();
            for (qsizetype row = 0; row < m_list->rowCount(); ++row)
                combo->addItem(m_list->displayTextAt(row, text), m_list->valueAt(row, key).toString());
        }
    }
    // After the items are rebuilt, the current item is chosen again from the field's value.
    show();
}

// ---- editor to data set ------------------------------------------------------

bool EditorBinding::beginWrite()
{
    const Field *f = field();
    if (!m_dataSet || !m_dataSet->isActive() || !f || f->readOnly || f->kind() != Field::Kind::Data
        || m_dataSet->isReadOnly())
        return false;
    if (!m_dataSet->isEditing())
        m_dataSet->edit();
    // edit may leave the set outside edit mode, so the actual state decides whether writing goes
    // on.
    return m_dataSet->isEditing();
}

template <typename Write> void EditorBinding::write(Write writeValue)
{
    if (m_updating)
        return;
    bool written = false;
    {
        // m_writing stops the link from calling show while this write's change notification runs,
        // so the box keeps what the clerk is typing.
        QScopedValueRollback<bool> writing(m_writing, true);
        written = beginWrite();
        if (written)
            writeValue(*field());
    }
    // A refused write resets the editor to the stored value, so the refused input does not stay on
    // screen.
    if (!written)
        show();
}

void EditorBinding::writeText(const QString &text)
{
    write([&](Field &f) { f.setText(text); });
}

void EditorBinding::writeNumber(const QString &text)
{
    int cursor = 0;
    QString checked = text;
    const QValidator *validator = static_cast<QLineEdit *>(m_editor)->validator();
    // Text the validator does not fully accept is not written; empty text goes through and clears
    // the field.
    if (!text.isEmpty() && validator->validate(checked, cursor) != QValidator::Acceptable)
        return;
    write([&](Field &f) { f.setText(text); });
}

void EditorBinding::writeDate(const QDate &date)
{
    write([&](Field &f) {
        // An invalid date or NullDate is stored as null, and any other date as that day at
        // midnight.
        f.setValue(date.isValid() && date != NullDate ? QVariant(QDateTime(date, QTime(0, 0))) : QVariant());
    });
}

void EditorBinding::writeListKey(int index)
{
    const QVariant key = static_cast<QComboBox *>(m_editor)->itemData(index);
    write([&](Field &f) { f.setValue(key); });
}

// ---- editor events -------------------------------------------------------------

// A text the field does not take (beyond the largest amount, a misplaced comma) was never
// written whole: the clerk leaving it is told why, and the part of it written while typing
// is dropped, so that no amount the clerk did not mean is kept.
void EditorBinding::refuseUntakenNumber()
{
    const QString text = shownText();
    const Field *f = field();
    QString reason;
    // typedValue fills reason when it refuses the text; text the field takes, blank text or a
    // read-only editor leave everything as it is.
    if (m_readOnly || !f || text.trimmed().isEmpty() || f->typedValue(text, &reason))
        return;
    // The field is cleared first, then the cleared value is shown, and the message follows.
    write([](Field &f) { f.clear(); });
    show();
    PromptService::instance().information(m_editor, reason);
}

bool EditorBinding::blocksInput(const QEvent *event) const
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    // Mouse clicks and the wheel would change a combo's item, so they are swallowed. Every key
    // except Tab and Backtab is swallowed too, so focus can still move.
    case QEvent::Wheel: return true;
    case QEvent::KeyPress: {
        const int key = static_cast<const QKeyEvent *>(event)->key();
        return key != Qt::Key_Tab && key != Qt::Key_Backtab;
    }
    default: return false;
    }
}

bool EditorBinding::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_editor)
        return false;
    // A read-only combo swallows the events blocksInput picks and passes the rest.
    if (m_readOnly && isComboKind(m_kind))
        return blocksInput(event);
    // Untaken text is refused before the queued refresh below reformats the box.
    if (m_kind == Kind::Number && (event->type() == QEvent::FocusOut || isEnterKey(event)))
        refuseUntakenNumber();
    if (m_kind == Kind::Number && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        // The refresh is queued so that it runs after the focus change, when hasFocus already
        // gives the new state.
        QMetaObject::invokeMethod(this, [this] { refresh(); }, Qt::QueuedConnection);
        return false;
    }
    // Delete on an editable date editor clears the date, and returning true consumes the key.
    if (m_kind == Kind::Date && !m_readOnly && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete) {
        writeDate(QDate());
        show();
        return true;
    }
    return false;
}
