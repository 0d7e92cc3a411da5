/*
 * Dialog for operator accounts and their rights, built on three data sets on the shared database:
 * the operators, the Sys_Purview catalogue that supplies the DisplayLabel lookup, and the selected
 * operator's rights rows, filtered to the module of the selected tab. Choosing an operator in the
 * icon list posts any pending rights edit and re-opens the rights with his id. The super user's
 * rows are completed and ticked first and then shown read-only. Adding, renaming, setting a
 * password and deleting write at once; writes that span both tables run in one TransactionScope
 * committed at the end.
 */
#include "operators_window.h"

#include "communion.h"
#include "data_grid.h"
#include "dataset.h"
#include "password_hash.h"
#include "permission_catalogue.h"
#include "prompt_service.h"
#include "session.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QTabBar>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// A head over shoulders, for the large icons of the operator list.
QIcon operatorIcon()
{
    // Drawn at 32 by 32, the icon size the operator list uses.
    QPixmap picture(32, 32);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x3A, 0x6E, 0xA5));
    painter.drawEllipse(QRectF(10, 3, 12, 12));
    // Qt angles count sixteenths of a degree, so 0 to 180*16 is the upper half of the 24 by 26
    // ellipse, y 17 to 30: the shoulders.
    painter.drawChord(QRectF(4, 17, 24, 26), 0, 180 * 16);
    return QIcon(picture);
}

void warn(QWidget *parent, const QString &text)
{
    PromptService::instance().information(parent, text, QStringLiteral("警告"));
}

} // namespace

TFormUsers::TFormUsers(QWidget *parent)
    : QDialog(parent), m_operators(new DataSet(Database::shared(), this)),
      m_purview(new DataSet(Database::shared(), this)), m_rights(new DataSet(Database::shared(), this)),
      m_toolBar(new QToolBar), m_operatorList(new QListWidget), m_tabs(new QTabBar), m_grid(new DataGrid),
      m_superUserNote(new QLabel(QStringLiteral("超级用户始终拥有全部权限，不能更改。")))
{
    setWindowTitle(QStringLiteral("操作员权限设置"));
    buildToolBar();
    buildLayout();
    ApplyToolbarLook(this);
    StyleWindow(this);
    // Runs after buildLayout because filling the list emits currentRowChanged, which must already
    // be connected to load the first operator's rights.
    openData();
    resize(720, 460);
}

void TFormUsers::buildToolBar()
{
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_toolBar->setMovable(false);
    const auto add = [this](const QString &text, QStyle::StandardPixmap icon, void (TFormUsers::*command)()) {
        connect(m_toolBar->addAction(style()->standardIcon(icon), text), &QAction::triggered, this, command);
    };
    add(QStringLiteral("新增"), QStyle::SP_FileIcon, &TFormUsers::addOperator);
    add(QStringLiteral("更名"), QStyle::SP_FileDialogDetailedView, &TFormUsers::renameOperator);
    add(QStringLiteral("设密码"), QStyle::SP_DialogApplyButton, &TFormUsers::setPassword);
    add(QStringLiteral("删除"), QStyle::SP_TrashIcon, &TFormUsers::deleteOperator);
    add(QStringLiteral("全选"), QStyle::SP_DialogYesButton, &TFormUsers::enableAll);
    m_toolBar->addSeparator();
    // Closing rejects the dialog; done() still posts a pending rights change.
    connect(m_toolBar->addAction(style()->standardIcon(QStyle::SP_DialogCloseButton), QStringLiteral("关闭")),
            &QAction::triggered, this, &QDialog::reject);
}

void TFormUsers::buildLayout()
{
    m_operatorList->setViewMode(QListView::IconMode);
    m_operatorList->setIconSize(QSize(32, 32));
    m_operatorList->setResizeMode(QListView::Adjust);
    m_operatorList->setMovement(QListView::Static);
    m_operatorList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_operatorList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_operatorList->setFixedWidth(200);
    m_operatorList->setSpacing(6);
    auto *header = new QLabel(QStringLiteral("操作员"));
    header->setAlignment(Qt::AlignCenter);
    auto *left = new QVBoxLayout;
    left->addWidget(header);
    left->addWidget(m_operatorList);

    // One tab per permission module; filterModule maps tab index i to ModuleId i+1.
    for (const QString &module : permissionModules())
        m_tabs->addTab(module);
    m_grid->setTitleSort(false);
    m_grid->setFitColumnsToWidth(true);
    auto *right = new QVBoxLayout;
    right->setSpacing(0);
    right->addWidget(m_tabs);
    right->addWidget(m_grid);
    m_superUserNote->setContentsMargins(2, 4, 2, 0);
    m_superUserNote->hide();
    right->addWidget(m_superUserNote);

    auto *body = new QHBoxLayout;
    body->addLayout(left);
    body->addLayout(right, 1);
    auto *layout = new QVBoxLayout(this);
    layout->setMenuBar(m_toolBar);
    layout->addLayout(body);

    connect(m_operatorList, &QListWidget::currentRowChanged, this, &TFormUsers::showOperatorPermissions);
    connect(m_tabs, &QTabBar::currentChanged, this, &TFormUsers::filterModule);
}

void TFormUsers::openData()
{
    m_purview->setSql(QStringLiteral("select * from Sys_Purview"));
    m_purview->open();
    // Not opened here: the Operatorid parameter is set per operator in showOperatorPermissions.
    m_rights->setSql(QStringLiteral("select * from Sys_OperatorPurview where OperatorId=:Operatorid"));
    // DisplayLabel is looked up by InnerName in m_purview, which is why m_purview is opened first.
    m_rights->addLookupField(QStringLiteral("DisplayLabel"), QStringLiteral("InnerName"), m_purview,
                             QStringLiteral("InnerName"), QStringLiteral("DisplayLabel"));
    // The filter is set before filtering is switched on; with the first tab current it reads
    // ModuleId=1.
    filterModule();
    m_rights->setFiltered(true);
    m_grid->setColumns({GridColumn(QStringLiteral("DisplayLabel"), QStringLiteral("功能菜单"), 220).withReadOnly(),
                        GridColumn(QStringLiteral("IsEnable"), QStringLiteral("权限"), 60).withCheckBox()});
    m_grid->setDataSet(m_rights);
    m_operators->setSql(QStringLiteral("select * from Sys_Operators"));
    m_operators->open();
    // Selecting row 0 loads the first operator's rights through currentRowChanged.
    fillOperatorList(Select::First);
}

void TFormUsers::reloadOperators()
{
    m_operators->close();
    m_operators->open();
    fillOperatorList(Select::First);
}

void TFormUsers::fillOperatorList(Select select)
{
    {
        // While the list is cleared and refilled, its selection signals are ignored; the rollback
        // resets m_filling when the block ends.
        QScopedValueRollback guard(m_filling, true);
        m_operatorList->clear();
        const QIcon icon = operatorIcon();
        for (m_operators->first(); !m_operators->eof(); m_operators->next()) {
            auto *item = new QListWidgetItem(icon, m_operators->value(QStringLiteral("OperatorName")).toString(),
                                             m_operatorList);
            item->setData(Qt::UserRole, m_operators->value(QStringLiteral("OperatorID")));
        }
        // Resetting to -1 inside the guard means the selection below changes the row and is
        // handled exactly once, with m_filling already false.
        m_operatorList->setCurrentRow(-1);
    }
    // With no operators, row 0 selects nothing and count()-1 is -1, so the selected id becomes 0.
    m_operatorList->setCurrentRow(select == Select::First ? 0 : m_operatorList->count() - 1);
}

int TFormUsers::selectedOperatorId() const
{
    const QListWidgetItem *item = m_operatorList->currentItem();
    // 0 stands for no selection; the commands below return early on it.
    return item ? item->data(Qt::UserRole).toInt() : 0;
}

void TFormUsers::showOperatorPermissions()
{
    if (m_filling)
        return;
    // Leaving the operator leaves his current row: a pending change is stored.
    if (m_rights->isEditing())
        m_rights->post();
    // The query is closed before the parameter changes so that open re-reads the rows for the new
    // id; the module filter is kept.
    m_rights->close();
    const int id = selectedOperatorId();
    // Done before opening, so the grid already shows every row ticked.
    if (id == SuperUserId)
        grantSuperUserEveryRight();
    m_grid->setReadOnly(id == SuperUserId);
    m_superUserNote->setVisible(id == SuperUserId);
    m_rights->setParam(QStringLiteral("Operatorid"), id);
    m_rights->open();
}

// His rows show what he can do: all of them ticked, also those of commands added since.
void TFormUsers::grantSuperUserEveryRight()
{
    Database &db = *m_rights->database();
    TransactionScope transaction(db);
    const SqlParams superUser{{QStringLiteral("id"), SuperUserId}};
    // Ticks the rows he already has.
    db.execute(QStringLiteral("update Sys_OperatorPurview set IsEnable = 1 where OperatorId = :id and IsEnable <> 1"),
               superUser);
    // Adds a ticked row for each catalogue entry he lacks, copying ModuleId so it appears under
    // the right tab.
    db.execute(QStringLiteral("insert into Sys_OperatorPurview (OperatorId, InnerName, ModuleId, IsEnable) "
                              "select :id, InnerName, ModuleId, 1 from Sys_Purview where InnerName not in "
                              "(select InnerName from Sys_OperatorPurview where OperatorId = :id)"),
               superUser);
    transaction.commit();
}

void TFormUsers::filterModule()
{
    // Example: the third tab, index 2, gives ModuleId=3.
    m_rights->setFilter(QStringLiteral("ModuleId=") + QString::number(m_tabs->currentIndex() + 1));
}

void TFormUsers::done(int result)
{
    // done() runs for accept, reject and window close alike, so a ticked box is stored however the
    // dialog ends.
    if (m_rights->isEditing())
        m_rights->post();
    QDialog::done(result);
}

// The trimmed name, or nothing after the refusal has been shown.
void TFormUsers::addOperator()
{
    const std::optional<QString> typed =
        PromptService::instance().inputText(this, QStringLiteral("增加操作员"), QStringLiteral("请输入操作员姓名："));
    if (!typed)
        return;
    try {
        if (!storeNewOperator(typed->trimmed()))
            return;
    } catch (const DbError &e) {
        // Another workstation may have taken the name meanwhile.
        m_operators->cancel();
        // Re-reading shows the operators as stored now, with the first one selected.
        reloadOperators();
        ShowInfo(userMessage(e, m_operators->database()));
        return;
    }
    // Selects the last entry of the refilled list and loads its rights.
    fillOperatorList(Select::Last);
}

// The operator and his permission rows, all disabled, together or not at all. False when the
// operators' table refused the name (empty, too long, taken); the refusal is shown.
bool TFormUsers::storeNewOperator(const QString &name)
{
    Database &db = *m_operators->database();
    TransactionScope transaction(db);
    m_operators->append();
    m_operators->setValue(QStringLiteral("OperatorName"), name);
    m_operators->setValue(QStringLiteral("Password"), QStringLiteral(""));
    // On a refused post the appended row is cancelled, so the operators' data set is back in
    // browse before returning false.
    if (!m_operators->post()) {
        m_operators->cancel();
        return false;
    }
    // Reads the OperatorID of the row just posted; each catalogue entry becomes a row for him with
    // IsEnable 0.
    db.execute(QStringLiteral("insert into Sys_OperatorPurview(OperatorId,InnerName,ModuleId,IsEnable) "
                              "select :OperatorId,InnerName,ModuleId,0 from Sys_Purview"),
               {{QStringLiteral("OperatorId"), m_operators->value(QStringLiteral("OperatorID"))}});
    transaction.commit();
    return true;
}

void TFormUsers::renameOperator()
{
    QListWidgetItem *item = m_operatorList->currentItem();
    if (!item)
        return;
    const int id = item->data(Qt::UserRole).toInt();
    if (id == SuperUserId) {
        ShowInfo(QStringLiteral("超级用户不能改名"));
        return;
    }
    // The input starts with the current name.
    const std::optional<QString> typed = PromptService::instance().inputText(
        this, QStringLiteral("操作员更名"), QStringLiteral("将操作员更名为:"), item->text());
    if (!typed)
        return;
    const QString name = typed->trimmed();
    // The list item keeps its old text unless the new name was stored.
    if (updateOperator(id, QStringLiteral("OperatorName"), name))
        item->setText(name);
}

// The clear text is never stored, so the dialog starts empty; it is masked and asked
// twice, as nobody can see what was typed.
void TFormUsers::setPassword()
{
    const int id = selectedOperatorId();
    if (id == 0)
        return;
    PromptService &prompts = PromptService::instance();
    const QString caption = QStringLiteral("修改密码");
    // Empty default text; the last argument masks the input.
    const std::optional<QString> typed = prompts.inputText(
        this, caption, QStringLiteral("请输入新密码（%1）：").arg(PasswordHash::BlanksNotCounted), {}, true);
    if (!typed)
        return;
    const std::optional<QString> again = prompts.inputText(this, caption, QStringLiteral("请再输入一次新密码："), {}, true);
    if (!again)
        return;
    // Compared with PasswordHash::same; when the two entries differ nothing is stored.
    if (!PasswordHash::same(*typed, *again)) {
        ShowInfo(QStringLiteral("对不起,密码输入错误！"));
        return;
    }
    // Only PasswordHash::make of the text reaches the Password field.
    updateOperator(id, QStringLiteral("Password"), PasswordHash::make(*typed));
}

// False after the refusal of a rule of the operators' table, or when another workstation has
// taken the name meanwhile.
bool TFormUsers::updateOperator(int operatorId, const QString &field, const QVariant &value)
{
    // locate also makes that operator the current row for the edit below; a missing row throws,
    // and this function does not catch it.
    if (!m_operators->locate(QStringLiteral("OperatorID"), operatorId))
        throw DbError(QStringLiteral("The operator no longer exists."));
    try {
        m_operators->edit();
        m_operators->setValue(field, value);
        if (m_operators->post())
            return true;
    } catch (const DbError &e) {
        // The edit is dropped before anything else; only a unique violation is shown and turned
        // into false, and any other DbError is rethrown.
        m_operators->cancel();
        if (!e.isUniqueViolation())
            throw;
        ShowInfo(userMessage(e, m_operators->database()));
        return false;
    }
    // The post returned false: the edit is dropped so the data set returns to browse.
    m_operators->cancel();
    return false;
}

void TFormUsers::deleteOperator()
{
    const int id = selectedOperatorId();
    // The super user is refused before the empty-selection check. The current operator is refused
    // only after the confirmation has been answered.
    if (id == SuperUserId) {
        warn(this, QStringLiteral("不允许删除超级用户！"));
        return;
    }
    if (id == 0)
        return;
    if (!PromptService::instance().confirm(this, QStringLiteral("真的要删除该操作员吗？")))
        return;
    if (id == session().CurrentOperatorID) {
        warn(this, QStringLiteral("不允许删除当前登录的操作员！"));
        return;
    }
    // Drops a pending rights edit before its rows are deleted underneath it.
    m_rights->cancel();
    Database &db = *m_operators->database();
    TransactionScope transaction(db);
    const SqlParams key{{QStringLiteral("OperatorID"), id}};
    // Both deletes commit together at commit() below.
    db.execute(QStringLiteral("delete from Sys_Operators where OperatorID = :OperatorID"), key);
    db.execute(QStringLiteral("delete from Sys_OperatorPurview\nwhere OperatorID = :OperatorID"), key);
    transaction.commit();
    // Re-reads the list and selects the first operator.
    reloadOperators();
}

// Every row of the selected operator in the selected tab, without redrawing each one.
void TFormUsers::enableAll()
{
    DataSet &rows = *m_rights;
    // Nothing to do for a closed or empty query, or for the super user, whose rows are already all
    // ticked and read-only.
    if (!rows.isActive() || rows.isEmpty() || selectedOperatorId() == SuperUserId)
        return;
    // A pending change is stored first, so the bookmark below marks a posted row.
    rows.post();
    const DataSet::Bookmark current = rows.bookmark();
    // The grid is not redrawn for each row; the scope guard re-enables it even if a post throws.
    rows.disableControls();
    const auto resume = qScopeGuard([&rows] { rows.enableControls(); });
    for (rows.first(); !rows.eof(); rows.next()) {
        // Each row is edited and posted on its own.
        rows.edit();
        rows.setValue(QStringLiteral("IsEnable"), 1);
        rows.post();
    }
    // Returns to the row that was current before the loop.
    rows.gotoBookmark(current);
}
