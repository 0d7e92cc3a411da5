#pragma once

#include <QDialog>

class DataSet;
class QComboBox;
class QLineEdit;
class QPushButton;

// Seconds a login attempt waits after that many recent wrong passwords for the name.
int loginDelaySeconds(int recentFailures);

// The login window: the operator picks or types a name and types the password; on success
// the session holds the operator as stored and the server's time of the login. Wrong
// passwords are recorded with the time and the workstation; after several for a name
// each further attempt waits longer before the password is checked, until a success.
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
    bool findOperator(const QString &name);
    void checkLogin();
    void checkPassword();
    void setInputEnabled(bool enabled);
    int recentFailures();
    void recordFailure();
    // A success ends the name's series of wrong passwords.
    void forgetFailures();
    void startSession();

    DataSet *m_operators;
    QComboBox *m_userName;
    QLineEdit *m_password;
    QPushButton *m_ok;
    QPushButton *m_cancel;
};
