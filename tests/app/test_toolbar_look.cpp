/*
 * Checks ApplyToolbarLook on a bare main window: the installed picture fills the toolbar
 * background, and hovered or pressed buttons stay light behind their captions. A missing picture
 * must give one installation error. ScriptedPrompts, installed in init, records every message in
 * place of a message box.
 */
#include "communion.h"
#include "installation_files.h"
#include "scripted_prompts.h"

#include <QMainWindow>
#include <QScopeGuard>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

// Runs from a folder of its own: the missing-picture case moves the installed picture away.
class ToolbarLookTest : public QObject
{
    Q_OBJECT
private:
    ScriptedPrompts *m_prompts = nullptr;
    QString m_picture;

    // Allows up to 6 per colour channel, which absorbs scaling and blending differences.
    static bool near(QRgb a, QRgb b)
    {
        return qAbs(qRed(a) - qRed(b)) <= 6 && qAbs(qGreen(a) - qGreen(b)) <= 6 && qAbs(qBlue(a) - qBlue(b)) <= 6;
    }

private slots:
    void init()
    {
        m_prompts = ScriptedPrompts::install();
        // The picture is taken from the shared files folder, the same place ApplyToolbarLook reads
        // it from.
        m_picture = sharedFilesFolder() + QStringLiteral("/Icon/coolbarGroup.BMP");
    }

    void toolBarsShowThePictureBesideTheProgram()
    {
        QMainWindow window;
        QToolBar *bar = window.addToolBar(QStringLiteral("工具"));
        bar->addAction(QStringLiteral("接单登记"));
        window.resize(500, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Ten pixels in from the right edge is past the single action's button, where only the
        // background shows.
        const QPoint spot(bar->width() - 10, bar->height() / 2);
        const QRgb before = bar->grab().toImage().pixel(spot);

        ApplyToolbarLook(&window);
        QVERIFY(m_prompts->shown.isEmpty());
        const QImage after = bar->grab().toImage();
        // The picture is scaled to the bar's size, so the same spot can be compared in both
        // images.
        const QImage picture = QImage(m_picture).scaled(after.size());
        QVERIFY(!picture.isNull());
        QVERIFY(near(after.pixel(spot), picture.pixel(spot)));
        // The spot looked different before, so a match proves the look changed it and was not
        // already there.
        QVERIFY(!near(before, picture.pixel(spot)));
    }

    // Under the mouse and pressed, a button stays light and its caption readable.
    void hoveredAndPressedButtonsKeepTheirCaptionsReadable_data()
    {
        QTest::addColumn<bool>("pressed");
        QTest::newRow("under the mouse") << false;
        QTest::newRow("pressed") << true;
    }

    void hoveredAndPressedButtonsKeepTheirCaptionsReadable()
    {
        QFETCH(bool, pressed);
        QMainWindow window;
        QToolBar *bar = window.addToolBar(QStringLiteral("工具"));
        bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        QAction *action = bar->addAction(QStringLiteral("接单登记"));
        auto *button = qobject_cast<QToolButton *>(bar->widgetForAction(action));
        QVERIFY(button);
        button->setAutoRaise(true);
        ApplyToolbarLook(&window);
        window.resize(500, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QTest::mouseMove(button, button->rect().center());
        QTRY_VERIFY(button->underMouse());
        if (pressed)
            QTest::mousePress(button, Qt::LeftButton, {}, button->rect().center());
        const QImage shown = button->grab().toImage();
        if (pressed)
            QTest::mouseRelease(button, Qt::LeftButton, {}, button->rect().center());
        // Counts pixels darker than grey level 60 on the grabbed button.
        int dark = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                dark += qGray(shown.pixel(x, y)) < 60;
        // The caption's strokes are dark; a dark background would be most of the button.
        QVERIFY2(dark < shown.width() * shown.height() / 5, qPrintable(QString::number(dark)));
    }

    void missingPictureIsReportedAsAnInstallationError()
    {
        QVERIFY(QFile::rename(m_picture, m_picture + ".away"));
        // The picture is put back even if a check below fails, so later tests and runs still find
        // it.
        const auto restore = qScopeGuard([this] { QFile::rename(m_picture + ".away", m_picture); });
        QMainWindow window;
        window.addToolBar(QStringLiteral("工具"));
        ApplyToolbarLook(&window);
        QCOMPARE(m_prompts->shown.size(), 1);
        QCOMPARE(m_prompts->shown.first().kind, QStringLiteral("error"));
        // The error names the picture's path relative to the installation.
        QVERIFY(m_prompts->lastText().contains(QStringLiteral("Icon/coolbarGroup.BMP")));
    }
};

QTEST_MAIN(ToolbarLookTest)
#include "test_toolbar_look.moc"
