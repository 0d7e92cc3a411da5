/*
 * Shows Sys_Logs newest first in a read-only grid. A second data set, on Sys_Operators, supplies
 * the operators' names through a lookup field. The tool bar refreshes both sets, empties the log
 * and moves through the rows. The fields are defined before either data set is opened.
 */
#include "log_window.h"

#include "communion.h"
#include "data_grid.h"
#include "dataset.h"

#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

TFmXtrz::TFmXtrz(QWidget *parent)
    : TFormBaseChild(parent), m_operators(new DataSet(Database::shared(), this)),
      m_logs(new DataSet(Database::shared(), this)), m_toolBar(makeToolBar()), m_grid(new DataGrid)
{
    setWindowTitle(QStringLiteral("系统日志"));
    setInitialSize({650, 460});
    m_operators->setSql(QStringLiteral("select * from Sys_Operators"));
    m_logs->setSql(QStringLiteral("select * from Sys_Logs order by ID Desc"));
    defineFields();
    buildToolBar();
    m_grid->setReadOnly(true);
    m_grid->setColumns({GridColumn("ID", QStringLiteral("流水号"), 70), GridColumn("Operator", QStringLiteral("操作员"), 100),
                        GridColumn("LoginTime", QStringLiteral("登录时间"), 170),
                        GridColumn("LogoutTime", QStringLiteral("退出时间"), 170)});
    m_grid->setDataSet(m_logs);
    clientLayout()->addWidget(m_toolBar);
    clientLayout()->addWidget(m_grid, 1);
    m_operators->open();
    m_logs->open();
    openOnActivation(m_logs);
}

// "操作员" shows the name of the row's operator, or the number of one deleted since.
void TFmXtrz::defineFields()
{
    // OperatorName is looked up by matching the row's OperatorID in m_operators; it is null when
    // no operator matches.
    m_logs->addLookupField("OperatorName", "OperatorID", m_operators, "OperatorID", "OperatorName");
    m_logs->addCalculatedField("Operator", FieldType::String, [](const DataSet &logs, qsizetype row) {
        const QVariant name = logs.storeValue(row, QStringLiteral("OperatorName"));
        // The Operator column shows the name, or the raw OperatorID when the lookup is null. For
        // example, a row of deleted operator 7 shows 7.
        return name.isNull() ? logs.storeValue(row, QStringLiteral("OperatorID")) : name;
    });
}

void TFmXtrz::buildToolBar()
{
    addToolAction(m_toolBar, QStyle::SP_BrowserReload, QStringLiteral("刷新"), [this] { refresh(); });
    addToolAction(m_toolBar, QStyle::SP_TrashIcon, QStringLiteral("清空"), [this] { clearLog(); });
    m_toolBar->addSeparator();
    addMoveActions(m_toolBar, m_logs);
    addCloseAction(m_toolBar);
}

void TFmXtrz::refresh()
{
    // Both sets are requeried, so operators added or renamed since opening show up beside the
    // fresh log rows.
    m_operators->requery();
    m_logs->requery();
}

void TFmXtrz::clearLog()
{
    // Rows are removed one at a time from the first. The loop stops when the set is empty or a
    // removal fails, so a failing remove cannot make it spin.
    m_logs->first();
    while (!m_logs->isEmpty() && m_logs->remove()) {
    }
}
