/*
 * Stands in for the program's prompt service in tests: it records every prompt shown and answers
 * from queues that the test fills beforehand. install hands ownership to PromptService and returns
 * a raw pointer, which the test uses to queue answers and to read shown. Each asking method logs
 * its prompt first and then takes the next queued answer of its kind. information, warning and
 * error only log.
 */
#include "scripted_prompts.h"

#include <stdexcept>

namespace {
// With nothing queued it throws std::logic_error naming the prompt, so an unexpected prompt ends
// the test with its text instead of getting an invented answer.
template <typename T> T takeOrFail(QQueue<T> &queue, const QString &what)
{
    if (queue.isEmpty())
        throw std::logic_error(QStringLiteral("Unscripted %1").arg(what).toStdString());
    return queue.dequeue();
}
} // namespace

ScriptedPrompts *ScriptedPrompts::install()
{
    auto service = std::make_unique<ScriptedPrompts>();
    // Taken before the move; moving the unique_ptr changes only the owner, not the object's
    // address.
    ScriptedPrompts *raw = service.get();
    PromptService::install(std::move(service));
    return raw;
}

// Texts in the order shown; for open and save dialogs the recorded text is the directory or the
// proposed name.
QStringList ScriptedPrompts::texts() const
{
    QStringList out;
    for (const Shown &s : shown)
        out << s.text;
    return out;
}

void ScriptedPrompts::information(QWidget *, const QString &text, const QString &caption)
{
    shown.append({"information", caption, text});
}

void ScriptedPrompts::warning(QWidget *, const QString &text, const QString &caption)
{
    shown.append({"warning", caption, text});
}

void ScriptedPrompts::error(QWidget *, const QString &text) { shown.append({"error", QString(), text}); }

PromptService::Answer ScriptedPrompts::question(QWidget *, const QString &text, bool, const QString &caption)
{
    shown.append({"question", caption, text});
    return takeOrFail(answers, "question: " + text);
}

bool ScriptedPrompts::confirm(QWidget *, const QString &text, const QString &caption)
{
    shown.append({"confirm", caption, text});
    // confirm draws from the same answers queue as question, so answers must be queued in the
    // order the prompts come; any answer other than Yes reads as false.
    return takeOrFail(answers, "confirmation: " + text) == Answer::Yes;
}

std::optional<int> ScriptedPrompts::choose(QWidget *, const QString &text, const QStringList &, const QString &caption)
{
    shown.append({"choose", caption, text});
    // A queued empty optional is passed back as it is.
    return takeOrFail(choices, "choice: " + text);
}

std::optional<QString> ScriptedPrompts::inputText(QWidget *, const QString &caption, const QString &prompt,
                                                  const QString &, bool)
{
    shown.append({"input", caption, prompt});
    return takeOrFail(inputs, "input: " + prompt);
}

QString ScriptedPrompts::openFileName(QWidget *, const QString &caption, const QString &, const QString &directory)
{
    shown.append({"open", caption, directory});
    // Open and save dialogs share fileNames, in the order they are called.
    return takeOrFail(fileNames, "open dialog");
}

QString ScriptedPrompts::chooseSaveFileName(QWidget *, const QString &caption, const QString &,
                                            const QString &proposed)
{
    shown.append({"save", caption, proposed});
    return takeOrFail(fileNames, "save dialog");
}

std::optional<QFont> ScriptedPrompts::chooseFont(QWidget *, const QFont &)
{
    shown.append({"font", QString(), QString()});
    return takeOrFail(fonts, "font dialog");
}

std::optional<QColor> ScriptedPrompts::chooseColor(QWidget *, const QColor &)
{
    shown.append({"colour", QString(), QString()});
    return takeOrFail(colours, "colour dialog");
}
