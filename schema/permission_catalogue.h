#pragma once

#include <QList>
#include <QString>

// The gated commands of the main window: their action names are the permission keys.
struct PermissionEntry
{
    QString innerName;
    QString displayLabel;
    int moduleId; // 1 系统管理, 2 资料登记, 3 车辆管理, 4 业务处理, 5 财务管理, 6 统计分析
};

const QList<PermissionEntry> &permissionCatalogue();
const QStringList &permissionModules();
