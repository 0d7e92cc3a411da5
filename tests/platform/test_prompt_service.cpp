/*
 * Checks which answer Enter gives in the real message boxes behind PromptService, with one row per
 * kind of prompt. A timer started before each prompt call finds the box once it is the active
 * modal widget and presses Enter. The call's answer is then turned into text for comparison.
 */
#include "prompt_service.h"

#include <QMessageBox>
#include <QTimer>
#include "test_main.h"

#include <QtTest>

// The real message boxes: what Enter answers.
class PromptServiceTest : public QObject
{
    Q_OBJECT
private:
    // Presses Enter in the next message box once it shows.
    static void pressEnterInNextBox(QObject *scope)
    {
        // Parented to the slot's scope object, so it goes away with that slot; it polls every 5 ms
        // until a box appears.
        auto *timer = new QTimer(scope);
        QObject::connect(timer, &QTimer::timeout, [timer] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            // Stopped before the key press so that a later box is never answered by it.
            timer->stop();
            QTest::keyClick(box, Qt::Key_Return);
        });
        timer->start(5);
    }

private slots:
    void enterAnswersTheSafeChoice_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("answered");
        // A yes/no question comes before what cannot be undone: Enter says no.
        QTest::newRow("yes/no") << "question" << "No";
        QTest::newRow("yes/no/cancel, to save") << "question with cancel" << "Yes";
        QTest::newRow("OK/cancel") << "confirm" << "Cancel";
        // In a choice list Enter picks the first choice, index 0.
        QTest::newRow("choices") << "choose" << "0";
    }

    void enterAnswersTheSafeChoice()
    {
        QFETCH(QString, kind);
        QFETCH(QString, answered);
        WidgetPromptService widgets;
        // Calls go through the PromptService interface rather than the widget class.
        PromptService &prompts = widgets;
        QObject scope;
        pressEnterInNextBox(&scope);
        QString answer;
        if (kind.startsWith("question")) {
            const PromptService::Answer a = prompts.question(nullptr, "删除？", kind.endsWith("cancel"));
            answer = a == PromptService::Answer::Yes ? "Yes" : a == PromptService::Answer::No ? "No" : "Cancel";
        } else if (kind == "confirm") {
            answer = prompts.confirm(nullptr, "删除？") ? "Yes" : "Cancel";
        } else {
            const std::optional<int> chosen = prompts.choose(nullptr, "怎样打印？", {"打印到PDF文件", "打印预览"});
            answer = chosen ? QString::number(*chosen) : "Cancel";
        }
        QCOMPARE(answer, answered);
    }
};

FREIGHT_TEST_MAIN(PromptServiceTest)
#include "test_prompt_service.moc"
