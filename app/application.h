#pragma once

#include <QApplication>

inline const QString ApplicationTitle = QStringLiteral("沐岩汽车货运管理系统");

// The program's application object. An error that escapes an event handler is shown in
// the prompt service's error box instead of ending the program; a handler that stops an
// operation silently (AbortSignal) leaves nothing to show. It speaks Chinese whatever the
// machine's language (Qt's own dialogs included) and gives every window the program's icon.
class FreightApplication : public QApplication
{
    Q_OBJECT
public:
    FreightApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;

private:
    void installQtChineseTexts();
};

// The names the program's settings file and data folder are found by (TFmConnection); a tool
// that works on the program's database takes them too.
void setProgramNames();

// A lorry on the program's blue, in the sizes title bars and task bars use.
QIcon programIcon();
// The same picture drawn at any size (the desktop's menu icons).
QPixmap programIconPicture(int side);
