#pragma once

#include <QWidget>

class QTextBrowser;

// "使用说明": the help, an HTML file beside the program, shown in a window of the program's
// own so that it needs no web browser. Links between help pages stay inside; web
// addresses open in the system's browser.
class HelpWindow : public QWidget
{
    Q_OBJECT
public:
    HelpWindow(const QString &file, QWidget *parent);

    QTextBrowser *browser() const { return m_browser; }

private:
    QTextBrowser *m_browser;
};
