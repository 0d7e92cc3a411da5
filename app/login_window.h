#pragma once

#include <QDialog>

class DataSet;
class QComboBox;
class QLineEdit;
class QPushButton;

// The login window: the operator picks or types a name and types the password; on success
// the session holds the operator as stored and the server's time of the login.
class TFmXtdl : public QDialog
{
    Q_OBJECT
public:
    explicit TFmXtdl(QWidget *parent = nullptr);

    QComboBox *userNameBox() const { return m_userName; }
    QLineEdit *passwordBox() const { return m_password; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildLayout();
    void fillUserNames();
    void checkLogin();
    void startSession();

    DataSet *m_operators;
    QComboBox *m_userName;
    QLineEdit *m_password;
    QPushButton *m_ok;
    QPushButton *m_cancel;
};
