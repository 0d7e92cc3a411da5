#include "database_setup.h"

#include "communion.h"
#include "company_dialog.h"
#include "database_upgrade.h"
#include "password_hash.h"
#include "prompt_service.h"
#include "schema.h"

#include <QDir>
#include <QSettings>
#include <optional>

namespace {
const QString SetupPasswordKey = QStringLiteral("Setup/SuperUserPassword");

std::optional<QString> askPassword(const QString &prompt)
{
    return PromptService::instance().inputText(nullptr, QStringLiteral("设置超级用户密码"), prompt, {}, true);
}

// Asks until two equal, non-empty passwords are typed; empty when the operator cancels.
std::optional<QString> askSuperUserPassword()
{
    for (;;) {
        const auto first = askPassword(QStringLiteral("新建数据库：请输入超级用户 ADMIN 的密码（%1）：")
                                           .arg(PasswordHash::BlanksNotCounted));
        if (!first)
            return std::nullopt;
        if (!PasswordHash::acceptableNew(*first)) {
            ShowInfo(QStringLiteral("超级用户的密码不能为空！"));
            continue;
        }
        const auto second = askPassword(QStringLiteral("请再次输入超级用户 ADMIN 的密码："));
        if (!second)
            return std::nullopt;
        if (PasswordHash::same(*second, *first))
            return first;
        ShowInfo(QStringLiteral("两次输入的密码不一致，请重新输入！"));
    }
}

std::optional<CompanyDetails> askCompany()
{
    CompanyDialog dialog;
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.details();
}

// The password and, when someone is there to answer, the company; empty when the operator
// cancels. An unattended set-up leaves the company to the window 公司信息.
std::optional<NewDatabaseOptions> askNewDatabaseOptions(const QSettings &settings)
{
    const QString fromFile = settings.value(SetupPasswordKey).toString();
    if (!fromFile.isEmpty())
        return NewDatabaseOptions{fromFile, std::nullopt};
    const std::optional<QString> password = askSuperUserPassword();
    if (!password)
        return std::nullopt;
    std::optional<CompanyDetails> company = askCompany();
    if (!company)
        return std::nullopt;
    NewDatabaseOptions options;
    options.superUserPassword = *password;
    options.company = std::move(company);
    return options;
}

// The set-up password is never kept in the file once the database exists; when the file
// cannot be written, the user is told to remove it.
void forgetSetupPassword(QSettings &settings)
{
    if (!settings.contains(SetupPasswordKey))
        return;
    settings.remove(SetupPasswordKey);
    settings.sync();
    if (settings.status() == QSettings::NoError)
        return;
    PromptService::instance().warning(
        nullptr, QStringLiteral("无法改写设置文件“%1”，超级用户的密码仍留在其中。\n"
                                "请立即用文本编辑器删除该文件 [Setup] 一节中的 SuperUserPassword 一项。")
                     .arg(QDir::toNativeSeparators(settings.fileName())));
}
} // namespace

bool prepareDatabase(Database &db, QSettings &settings)
{
    if (!Schema::isInitialised(db)) {
        const std::optional<NewDatabaseOptions> options = askNewDatabaseOptions(settings);
        if (!options)
            return false;
        Schema::create(db, *options);
    } else if (!upgradeDatabase(db)) {
        return false;
    }
    forgetSetupPassword(settings);
    Schema::registerTables(db);
    return true;
}
