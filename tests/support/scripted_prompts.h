#pragma once

#include "prompt_service.h"

#include <QQueue>
#include <QStringList>

// A prompt service for tests: records every message and answers from queues filled by
// the test. A question or input nobody scripted fails loudly instead of blocking.
class ScriptedPrompts : public PromptService
{
public:
    struct Shown
    {
        QString kind; // information, warning, error, question, confirm, choose, input, open, save, font, colour
        QString caption;
        QString text; // the message; the prompt of an input; where a file dialog starts
    };

    // Installs a fresh scripted service and returns it (owned by PromptService).
    static ScriptedPrompts *install();

    QList<Shown> shown;
    QQueue<Answer> answers;
    // Index of the choice taken; nothing for 取消.
    QQueue<std::optional<int>> choices;
    QQueue<std::optional<QString>> inputs;
    QQueue<QString> fileNames;
    QQueue<std::optional<QFont>> fonts;
    QQueue<std::optional<QColor>> colours;

    QStringList texts() const;
    QString lastText() const { return shown.isEmpty() ? QString() : shown.last().text; }
    void clear() { shown.clear(); }

    void information(QWidget *, const QString &text, const QString &caption) override;
    void warning(QWidget *, const QString &text, const QString &caption) override;
    void error(QWidget *, const QString &text) override;
    Answer question(QWidget *, const QString &text, bool withCancel, const QString &caption) override;
    // Answered from `answers`: Yes stands for OK.
    bool confirm(QWidget *, const QString &text, const QString &caption) override;
    std::optional<int> choose(QWidget *, const QString &text, const QStringList &choices,
                              const QString &caption) override;
    std::optional<QString> inputText(QWidget *, const QString &caption, const QString &prompt, const QString &initial,
                                     bool password) override;
    QString openFileName(QWidget *, const QString &caption, const QString &filter, const QString &directory) override;
    std::optional<QFont> chooseFont(QWidget *, const QFont &initial) override;
    std::optional<QColor> chooseColor(QWidget *, const QColor &initial) override;

protected:
    QString chooseSaveFileName(QWidget *, const QString &caption, const QString &filter,
                               const QString &proposed) override;
};
