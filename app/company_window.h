#pragma once

#include "child_window.h"
#include "database.h"

#include <QList>
#include <optional>

class DataSet;
class QLineEdit;
class QPushButton;

// The company's row (Sys_Company) that commands fill new bills from. Without one that names
// the company, the user is told to fill it in under 系统管理→公司信息 and there is none.
std::optional<SqlRecord> requireCompany(Database &db);

// "公司信息": the one row of Sys_Company. Typing edits it (creates it when the table is
// empty); "确定" (Enter) stores the changes and closes, "取消" (Esc) drops them and closes.
class TFmGsxx : public TFormBaseChild
{
    Q_OBJECT
public:
    explicit TFmGsxx(QWidget *parent = nullptr);

    DataSet *company() const { return m_company; }
    // The boxes of Name .. BankAccount, in that order.
    const QList<QLineEdit *> &boxes() const { return m_boxes; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void buildEditors();
    void store();
    void dropChanges();

    DataSet *m_company;
    QList<QLineEdit *> m_boxes;
    QPushButton *m_ok;
    QPushButton *m_cancel;
};
