/*
 * While at least one PromptHold is alive, collector() hands out a Collector in place of the
 * installed prompt service. The Collector keeps information, warning and error messages in a
 * global list, and throws a usage DbError for any prompt that would wait for an answer. Holds nest
 * through a global count, and only the outermost hold's end deals with the kept messages.
 * showKept() empties the list before replaying it on the service it is given.
 */
#include "prompt_hold.h"

#include "db_error.h"

#include <QCoreApplication>
#include <QList>
#include <QLoggingCategory>
#include <QPointer>
#include <QWidget>
#include <exception>

namespace {
Q_LOGGING_CATEGORY(lcPrompts, "freight.prompts")

struct KeptMessage
{
    enum class Kind { Information, Warning, Error } kind;
    // A QPointer, so a parent window deleted before the replay arrives as null rather than
    // dangling.
    QPointer<QWidget> parent;
    QString text;
    QString caption;
};

// Nesting depth of the live holds; collector() returns the Collector only while this is above
// zero.
int g_holds = 0;
QList<KeptMessage> g_kept;

class Collector final : public PromptService
{
public:
    void information(QWidget *parent, const QString &text, const QString &caption) override
    {
        g_kept.append({KeptMessage::Kind::Information, parent, text, caption});
    }
    void warning(QWidget *parent, const QString &text, const QString &caption) override
    {
        g_kept.append({KeptMessage::Kind::Warning, parent, text, caption});
    }
    void error(QWidget *parent, const QString &text) override
    {
        g_kept.append({KeptMessage::Kind::Error, parent, text, {}});
    }
    // Each of these prompts would block waiting for an answer, so refuse() throws before any
    // dialog opens; being [[noreturn]], it needs no return value after it.
    Answer question(QWidget *, const QString &text, bool, const QString &) override { refuse(text); }
    bool confirm(QWidget *, const QString &text, const QString &) override { refuse(text); }
    std::optional<QString> inputText(QWidget *, const QString &, const QString &prompt, const QString &, bool) override
    {
        refuse(prompt);
    }
    QString openFileName(QWidget *, const QString &caption, const QString &, const QString &) override
    {
        refuse(caption);
    }
    std::optional<int> choose(QWidget *, const QString &text, const QStringList &, const QString &) override
    {
        refuse(text);
    }
    std::optional<QFont> chooseFont(QWidget *, const QFont &) override { refuse(QStringLiteral("font dialog")); }
    std::optional<QColor> chooseColor(QWidget *, const QColor &) override { refuse(QStringLiteral("colour dialog")); }

protected:
    QString chooseSaveFileName(QWidget *, const QString &caption, const QString &, const QString &) override
    {
        refuse(caption);
    }

private:
    [[noreturn]] static void refuse(const QString &what)
    {
        const QString message = QStringLiteral("A dialog that waits for an answer was opened inside a transaction: %1").arg(what);
        // Logged as critical before throwing, so the refusal is recorded even when the DbError is
        // caught.
        qCCritical(lcPrompts).noquote() << message;
        throw DbError(message, DbError::Kind::Usage);
    }
};
} // namespace

PromptHold::PromptHold() { ++g_holds; }

// Unwinding from a failure, the messages wait for the next prompt (the command's failure
// message, usually) or the next turn of the event loop, so that no dialog runs while the
// stack unwinds.
PromptHold::~PromptHold()
{
    // Inner holds only decrement; the outermost one decides what happens to the kept messages.
    if (--g_holds > 0)
        return;
    // std::uncaught_exceptions() tells a normal end from stack unwinding, and only a normal end
    // shows the messages here. Without an application object, nothing is queued.
    if (std::uncaught_exceptions() == 0)
        showKept(PromptService::instance());
    else if (QCoreApplication *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, [] { PromptService::instance(); }, Qt::QueuedConnection);
}

PromptService *PromptHold::collector()
{
    // A single Collector serves every hold; the result is null when no hold is alive.
    static Collector collector;
    return g_holds > 0 ? &collector : nullptr;
}

void PromptHold::showKept(PromptService &installed)
{
    // std::exchange empties the global list before anything is shown, so messages added while
    // showing wait for a later call instead of altering the list being walked.
    const QList<KeptMessage> kept = std::exchange(g_kept, {});
    for (const KeptMessage &m : kept) {
        switch (m.kind) {
        case KeptMessage::Kind::Information: installed.information(m.parent, m.text, m.caption); break;
        case KeptMessage::Kind::Warning: installed.warning(m.parent, m.text, m.caption); break;
        case KeptMessage::Kind::Error: installed.error(m.parent, m.text); break;
        }
    }
}
