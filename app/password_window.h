#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

// "修改密码": the logged-in operator changes his own password, proving the old one; the new one
// is not empty and is typed twice alike.
class TFmXgmm : public QDialog
{
    Q_OBJECT
public:
    explicit TFmXgmm(QWidget *parent);

    QLineEdit *oldPasswordBox() const { return m_old; }
    QLineEdit *newPasswordBox() const { return m_new; }
    QLineEdit *confirmBox() const { return m_confirm; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }

private:
    void buildLayout();
    void changePassword();
    void refuse(const QString &message);

    QLineEdit *m_old;
    QLineEdit *m_new;
    QLineEdit *m_confirm;
    QPushButton *m_ok;
    QPushButton *m_cancel;
};
