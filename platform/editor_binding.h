#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <optional>

class DataSet;
class Field;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QWidget;

// Conventions of the controls of every window, carried as properties of the controls so
// that the window helpers can find them.
namespace ControlConvention {
// A required editor names the message shown when it is left empty.
void setRequired(QWidget *editor, const QString &message);
QString requiredMessage(const QWidget *editor);
bool isRequired(const QWidget *editor);
// Tag 1 on an editor: it follows the edit state of the window's main data set.
// Tag 0 on a plain text box: display-only. Controls without a tag are left alone.
void setTag(QWidget *control, int tag);
std::optional<int> tag(const QWidget *control);
void setDisplayOnly(QLineEdit *box);
} // namespace ControlConvention

// Links one editor to one field of a data set, as a data-aware control: it shows the
// field of the current row, follows scrolling, state and value changes, and writes what
// the user enters back, putting the data set into edit first. It is a child of its editor.
//
//   EditorBinding::text(ui->consignor, bills, "CustomerID")->required("请输入托运人编号！")->tagged(1);
//
// Windows bind their editors in the order they create them: required editors are checked
// in that order.
class EditorBinding : public QObject
{
    Q_OBJECT
public:
    enum class Kind { Text, Memo, Date, Number, DropDown, LookupList, GridDropDown, GridLookupList };
    // Drop-down and lookup lists come in the standard kind and in the grid library's kind;
    // the window rules treat them differently.
    enum class Family { Standard, Grid };

    static EditorBinding *text(QLineEdit *editor, DataSet *dataSet, const QString &field);
    static EditorBinding *memo(QPlainTextEdit *editor, DataSet *dataSet, const QString &field);
    // An empty editor stands for a null date; the Delete key empties it.
    static EditorBinding *date(QDateEdit *editor, DataSet *dataSet, const QString &field);
    // Shows the field's display format, and the plain number while it has the focus. Keys
    // that make no number of the field's precision are refused (a third decimal of money);
    // a text the field does not take is told with its reason when the editor is left.
    static EditorBinding *number(QLineEdit *editor, DataSet *dataSet, const QString &field);
    // Fixed texts; the chosen text goes through the field's set-text conversion.
    static EditorBinding *dropDown(QComboBox *editor, DataSet *dataSet, const QString &field,
                                   const QStringList &items, Family family = Family::Standard);
    // The field holds a key of `list`; the editor shows listField of the rows of `list`.
    static EditorBinding *lookupList(QComboBox *editor, DataSet *dataSet, const QString &field, DataSet *list,
                                     const QString &keyField, const QString &listField,
                                     Family family = Family::Standard);
    // The binding of an editor, if it has one.
    static EditorBinding *of(const QWidget *editor);

    EditorBinding *required(const QString &message);
    EditorBinding *tagged(int tag);

    Kind kind() const { return m_kind; }
    QWidget *editor() const { return m_editor; }
    // Null while the data set has no such field.
    Field *field() const;
    quint64 creationOrder() const { return m_order; }

    // The text the editor shows; empty for an empty date editor.
    QString shownText() const;
    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return m_readOnly; }
    // Shows the field of the current row again.
    void refresh();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    EditorBinding(QWidget *editor, Kind kind, DataSet *dataSet, const QString &field);
    void followDataSet();
    bool hasRow() const;
    bool beginWrite();
    template <typename Write> void write(Write writeValue);
    void show();
    void showText() const;
    void showDate() const;
    void showNumber() const;
    void showInList() const;
    void reloadList();
    void writeText(const QString &text);
    void writeNumber(const QString &text);
    void writeDate(const QDate &date);
    void writeListKey(int index);
    bool blocksInput(const QEvent *event) const;
    void refuseUntakenNumber();

    QWidget *m_editor;
    Kind m_kind;
    QPointer<DataSet> m_dataSet;
    QString m_fieldName;
    quint64 m_order;
    bool m_readOnly = false;
    bool m_updating = false;
    bool m_writing = false;

    QPointer<DataSet> m_list;
    QString m_listKey;
    QString m_listText;
};
