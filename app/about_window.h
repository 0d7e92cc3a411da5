#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// "关于": the product, its picture and the edition of the database.
class TFmGy : public QDialog
{
    Q_OBJECT
public:
    explicit TFmGy(QWidget *parent);

    QLabel *pictureLabel() const { return m_picture; }
    QLabel *editionLabel() const { return m_edition; }
    QPushButton *okButton() const { return m_ok; }

private:
    QLabel *m_picture;
    QLabel *m_edition;
    QPushButton *m_ok;
};
