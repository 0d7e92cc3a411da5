#pragma once

#include <QDialog>
#include <optional>

class DataGrid;
class DataSet;
class QLabel;
class QListWidget;
class QTabBar;
class QToolBar;

// "操作员权限设置": adds, renames and deletes operators, sets their passwords and switches
// their permissions, one menu group per tab. Shown modally by the main window. The super
// user's rows are shown all ticked and cannot be changed.
class TFormUsers : public QDialog
{
    Q_OBJECT
public:
    explicit TFormUsers(QWidget *parent);

    QListWidget *operatorList() const { return m_operatorList; }
    QTabBar *moduleTabs() const { return m_tabs; }
    DataGrid *permissionGrid() const { return m_grid; }
    QToolBar *toolBar() const { return m_toolBar; }

    // A pending permission change is stored before the window closes.
    void done(int result) override;

private:
    void buildLayout();
    void buildToolBar();
    void openData();
    void reloadOperators();
    enum class Select { First, Last };
    void fillOperatorList(Select select);
    void showOperatorPermissions();
    void grantSuperUserEveryRight();
    void filterModule();

    void addOperator();
    bool storeNewOperator(const QString &name);
    void renameOperator();
    void setPassword();
    void deleteOperator();
    void enableAll();

    int selectedOperatorId() const;
    bool updateOperator(int operatorId, const QString &field, const QVariant &value);

    DataSet *m_operators;
    DataSet *m_purview;
    DataSet *m_rights;
    QToolBar *m_toolBar;
    QListWidget *m_operatorList;
    QTabBar *m_tabs;
    DataGrid *m_grid;
    QLabel *m_superUserNote;
    bool m_filling = false;
};
