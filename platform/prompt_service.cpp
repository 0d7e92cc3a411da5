/*
 * Routes every prompt to one process-wide service and implements the widget-based one.
 * PromptService::instance() hands out the PromptHold collector while a hold lasts, and otherwise
 * the installed service. The installed service starts as a WidgetPromptService and can be swapped
 * with install(). Each widget method builds a QMessageBox or a Qt standard dialog, renames the
 * standard buttons through nameButtons, runs it modally and maps the result to the interface's
 * plain answers. saveFileName is not virtual, so every service, scripted ones included, applies
 * the same extension rule on top of its chooseSaveFileName.
 */
#include "prompt_service.h"

#include "prompt_hold.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>

namespace {
// A function-local static, so the widget service is created on first use; an installed service
// lives until it is replaced or the program exits.
std::unique_ptr<PromptService> &current()
{
    static std::unique_ptr<PromptService> service = std::make_unique<WidgetPromptService>();
    return service;
}

// button() returns null for a standard button the box lacks, and the loop skips it, so one table
// serves every box; "&" marks the Alt shortcut letter.
void nameButtons(QMessageBox &box)
{
    const QList<QPair<QMessageBox::StandardButton, QString>> names = {
        {QMessageBox::Ok, QStringLiteral("确定")}, {QMessageBox::Yes, QStringLiteral("是(&Y)")},
        {QMessageBox::No, QStringLiteral("否(&N)")}, {QMessageBox::Cancel, QStringLiteral("取消")}};
    for (const auto &n : names)
        if (QAbstractButton *b = box.button(n.first))
            b->setText(n.second);
}

void showBox(QWidget *parent, QMessageBox::Icon icon, const QString &caption, const QString &text)
{
    QMessageBox box(icon, caption, text, QMessageBox::Ok, parent);
    nameButtons(box);
    box.exec();
}
} // namespace

// With no hold active, messages kept during holds are handed to the installed service before it is
// returned, so they appear ahead of the caller's own prompt.
PromptService &PromptService::instance()
{
    if (PromptService *collector = PromptHold::collector())
        return *collector;
    PromptHold::showKept(*current());
    return *current();
}

// Move assignment destroys the previous service, so a reference obtained from instance() earlier
// must not be used after install.
void PromptService::install(std::unique_ptr<PromptService> service) { current() = std::move(service); }

void WidgetPromptService::information(QWidget *parent, const QString &text, const QString &caption)
{
    showBox(parent, QMessageBox::Information, caption, text);
}

void WidgetPromptService::warning(QWidget *parent, const QString &text, const QString &caption)
{
    showBox(parent, QMessageBox::Warning, caption, text);
}

void WidgetPromptService::error(QWidget *parent, const QString &text)
{
    showBox(parent, QMessageBox::Critical, QStringLiteral("错误"), text);
}

PromptService::Answer WidgetPromptService::question(QWidget *parent, const QString &text, bool withCancel,
                                                    const QString &caption)
{
    QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No;
    if (withCancel)
        buttons |= QMessageBox::Cancel;
    QMessageBox box(QMessageBox::Question, caption, text, buttons, parent);
    box.setDefaultButton(withCancel ? QMessageBox::Yes : QMessageBox::No);
    nameButtons(box);
    switch (box.exec()) {
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    // Any other result, such as closing the box, counts as Cancel when Cancel was offered and as
    // No otherwise, so a plain yes/no question never answers Cancel.
    default: return withCancel ? Answer::Cancel : Answer::No;
    }
}

bool WidgetPromptService::confirm(QWidget *parent, const QString &text, const QString &caption)
{
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Ok | QMessageBox::Cancel, parent);
    box.setDefaultButton(QMessageBox::Cancel);
    nameButtons(box);
    // Only the OK button yields true; closing the box or pressing Enter on the default Cancel
    // gives false.
    return box.exec() == QMessageBox::Ok;
}

std::optional<int> WidgetPromptService::choose(QWidget *parent, const QString &text, const QStringList &choices,
                                               const QString &caption)
{
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Cancel, parent);
    QList<QAbstractButton *> buttons;
    for (const QString &choice : choices)
        buttons << box.addButton(choice, QMessageBox::AcceptRole);
    if (!buttons.isEmpty())
        box.setDefaultButton(qobject_cast<QPushButton *>(buttons.first()));
    nameButtons(box);
    box.exec();
    // Cancel or closing the box gives a button outside the list, so indexOf returns -1 and the
    // result is empty. With choices {"Keep","Replace"}, clicking Replace gives 1.
    const qsizetype chosen = buttons.indexOf(box.clickedButton());
    return chosen < 0 ? std::nullopt : std::optional<int>(int(chosen));
}

std::optional<QString> WidgetPromptService::inputText(QWidget *parent, const QString &caption, const QString &prompt,
                                                      const QString &initial, bool password)
{
    QInputDialog dialog(parent);
    dialog.setWindowTitle(caption);
    dialog.setLabelText(prompt);
    dialog.setTextValue(initial);
    dialog.setTextEchoMode(password ? QLineEdit::Password : QLineEdit::Normal);
    dialog.setOkButtonText(QStringLiteral("确定"));
    dialog.setCancelButtonText(QStringLiteral("取消"));
    // Cancel gives nullopt while OK on an empty field gives an empty string, so callers can tell
    // the two apart.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

QString WidgetPromptService::openFileName(QWidget *parent, const QString &caption, const QString &filter,
                                          const QString &directory)
{
    return QFileDialog::getOpenFileName(parent, caption, directory, filter);
}

QString PromptService::saveFileName(QWidget *parent, const QString &caption, const QString &filter,
                                    const QString &proposed)
{
    const QString file = chooseSaveFileName(parent, caption, filter, proposed);
    // A cancelled dialog, which gives an empty name, or a name that already has any extension
    // passes through unchanged.
    if (file.isEmpty() || !QFileInfo(file).suffix().isEmpty())
        return file;
    static const QRegularExpression firstExtension(QStringLiteral("\\*(\\.\\w+)"));
    // The first "*.ext" anywhere in the filter wins. Filter "Text (*.txt *.csv)" with typed
    // "report" gives "report.txt". A filter with no such pattern, "*.*" included, adds nothing.
    return file + firstExtension.match(filter).captured(1);
}

QString WidgetPromptService::chooseSaveFileName(QWidget *parent, const QString &caption, const QString &filter,
                                                const QString &proposed)
{
    return QFileDialog::getSaveFileName(parent, caption, proposed, filter);
}

std::optional<QFont> WidgetPromptService::chooseFont(QWidget *parent, const QFont &initial)
{
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, initial, parent);
    return ok ? std::optional<QFont>(font) : std::nullopt;
}

std::optional<QColor> WidgetPromptService::chooseColor(QWidget *parent, const QColor &initial)
{
    const QColor c = QColorDialog::getColor(initial, parent);
    return c.isValid() ? std::optional<QColor>(c) : std::nullopt;
}
