/*
 * Opens an HTML help file in its own top-level window: Qt::Window makes it separate from its
 * parent. A QTextBrowser fills the window, with a close button below it.
 */
#include "help_window.h"

#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

HelpWindow::HelpWindow(const QString &file, QWidget *parent) : QWidget(parent, Qt::Window), m_browser(new QTextBrowser)
{
    setWindowTitle(QStringLiteral("使用说明"));
    // Links to web addresses open in the system's browser, while links to other help files are
    // followed inside the browser.
    m_browser->setOpenExternalLinks(true);
    m_browser->setSource(QUrl::fromLocalFile(file));
    auto *close = new QPushButton(QStringLiteral("关闭"));
    connect(close, &QPushButton::clicked, this, &QWidget::close);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_browser, 1);
    layout->addWidget(close, 0, Qt::AlignRight);
    resize(760, 600);
}
