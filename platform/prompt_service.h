#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class QWidget;

// Every message box, question, text input and file or font dialog of the program goes
// through here, so that tests can answer them and read what was shown.
//
// A yes/no question asks before something that cannot be undone (a delete, a restore), so
// Enter answers 否 and an OK/Cancel confirmation defaults to 取消; the yes/no/cancel question
// asks to save, where 是 is the default.
class PromptService
{
public:
    enum class Answer { Yes, No, Cancel };

    virtual ~PromptService() = default;

    static PromptService &instance();
    // Replaces the service (tests install a scripted one); the previous one is dropped.
    static void install(std::unique_ptr<PromptService> service);

    virtual void information(QWidget *parent, const QString &text, const QString &caption = QStringLiteral("提示")) = 0;
    virtual void warning(QWidget *parent, const QString &text, const QString &caption = QStringLiteral("警告")) = 0;
    // An error nobody handled: the program's error box.
    virtual void error(QWidget *parent, const QString &text) = 0;
    virtual Answer question(QWidget *parent, const QString &text, bool withCancel = false,
                            const QString &caption = QStringLiteral("询问")) = 0;
    // An OK/Cancel question; true for OK.
    virtual bool confirm(QWidget *parent, const QString &text, const QString &caption = QStringLiteral("询问")) = 0;
    // One of several named choices besides 取消: its index, or nothing for 取消.
    virtual std::optional<int> choose(QWidget *parent, const QString &text, const QStringList &choices,
                                      const QString &caption = QStringLiteral("询问")) = 0;
    // Empty when the user cancels.
    virtual std::optional<QString> inputText(QWidget *parent, const QString &caption, const QString &prompt,
                                             const QString &initial = {}, bool password = false) = 0;
    virtual QString openFileName(QWidget *parent, const QString &caption, const QString &filter,
                                 const QString &directory = {}) = 0;
    // Starts at `proposed` (a folder, or a folder and a file name). A name typed without an
    // extension gets the one of the filter's first pattern ("报表模板文件 (*.ept)": ".ept").
    QString saveFileName(QWidget *parent, const QString &caption, const QString &filter, const QString &proposed = {});
    virtual std::optional<QFont> chooseFont(QWidget *parent, const QFont &initial) = 0;
    virtual std::optional<QColor> chooseColor(QWidget *parent, const QColor &initial) = 0;

protected:
    virtual QString chooseSaveFileName(QWidget *parent, const QString &caption, const QString &filter,
                                       const QString &proposed) = 0;
};

// The real dialogs, with Chinese button texts.
class WidgetPromptService : public PromptService
{
public:
    void information(QWidget *parent, const QString &text, const QString &caption) override;
    void warning(QWidget *parent, const QString &text, const QString &caption) override;
    void error(QWidget *parent, const QString &text) override;
    Answer question(QWidget *parent, const QString &text, bool withCancel, const QString &caption) override;
    bool confirm(QWidget *parent, const QString &text, const QString &caption) override;
    std::optional<int> choose(QWidget *parent, const QString &text, const QStringList &choices,
                              const QString &caption) override;
    std::optional<QString> inputText(QWidget *parent, const QString &caption, const QString &prompt,
                                     const QString &initial, bool password) override;
    QString openFileName(QWidget *parent, const QString &caption, const QString &filter, const QString &directory) override;
    std::optional<QFont> chooseFont(QWidget *parent, const QFont &initial) override;
    std::optional<QColor> chooseColor(QWidget *parent, const QColor &initial) override;

protected:
    QString chooseSaveFileName(QWidget *parent, const QString &caption, const QString &filter,
                               const QString &proposed) override;
};

// Shorthands.
inline void showInfo(const QString &text, QWidget *parent = nullptr) { PromptService::instance().information(parent, text); }
