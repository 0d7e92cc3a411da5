#pragma once

#include "schema.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

// "公司信息" of a new database, asked once after the super user's password: the name is
// required, the telephone and the address may follow later in the window 公司信息.
class CompanyDialog : public QDialog
{
    Q_OBJECT
public:
    explicit CompanyDialog(QWidget *parent = nullptr);

    // The details typed, trimmed; meaningful once the dialog was accepted.
    CompanyDetails details() const;

    QLineEdit *nameBox() const { return m_name; }
    QLineEdit *telBox() const { return m_tel; }
    QLineEdit *addressBox() const { return m_address; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }

private:
    void buildLayout();
    void acceptIfNamed();

    QLineEdit *m_name;
    QLineEdit *m_tel;
    QLineEdit *m_address;
    QPushButton *m_ok;
    QPushButton *m_cancel;
};
