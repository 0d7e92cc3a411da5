/*
 * Builds the about box: the installed picture above a row with the database's edition on the left
 * and an OK button on the right. The OK button accepts the dialog, and the layout fixes the box at
 * its natural size.
 */
#include "about_window.h"

#include "application.h"
#include "dataset.h"
#include "installation_files.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
QString edition()
{
    DataSet query;
    query.setSql(QStringLiteral("select * from sys_edition"));
    query.open();
    // Takes the Edition column of the first row of sys_edition. An empty table gives an empty
    // text, so the label then shows only its caption.
    return query.isEmpty() ? QString() : query.value(QStringLiteral("Edition")).toString();
}
} // namespace

TFmGy::TFmGy(QWidget *parent)
    : QDialog(parent), m_picture(new QLabel), m_edition(new QLabel(QStringLiteral("版本:  ") + edition())),
      m_ok(new QPushButton(QStringLiteral("确定")))
{
    setWindowTitle(QStringLiteral("关于") + ApplicationTitle);
    // Without the installed picture the label stays empty and the box is only as tall as the
    // button row.
    if (const QString path = installedFile(this, QStringLiteral("Picture/loginbackground.bmp")); !path.isEmpty())
        m_picture->setPixmap(QPixmap(path));
    m_ok->setDefault(true);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_edition);
    buttons->addStretch();
    buttons->addWidget(m_ok);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_picture);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}
