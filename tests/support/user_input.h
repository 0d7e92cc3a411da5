#pragma once

#include <QString>
#include <QTest>
#include <QWidget>

// Input as a user delivers it, for window tests.
namespace UserInput {
// Text typed character by character, as the keyboard or an input method delivers it
// (characters outside the Basic Multilingual Plane as one key each).
inline void typeText(QWidget *editor, const QString &text)
{
    for (char32_t c : text.toUcs4())
        QTest::sendKeyEvent(QTest::Click, editor, Qt::Key_unknown, QString::fromUcs4(&c, 1), Qt::NoModifier);
}

// A double click as the window system delivers it: press, release, double click, release.
inline void doubleClick(QWidget *widget, QPoint pos)
{
    QTest::mousePress(widget, Qt::LeftButton, {}, pos);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, pos);
    QTest::mouseDClick(widget, Qt::LeftButton, {}, pos);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, pos);
}
} // namespace UserInput
