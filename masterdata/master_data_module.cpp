#include "master_data_module.h"

#include "communion.h"
#include "dataset.h"

#include <stdexcept>

namespace {
const TDMZldj::DuplicateCheck DeptCheck{QStringLiteral("select DeptId from Info_Dept where DeptName=:name"),
                                        QStringLiteral("name"), QStringLiteral("DeptName"), QStringLiteral("DeptId"),
                                        QStringLiteral("您已输入此部门！")};
} // namespace

TDMZldj::TDMZldj(Database *db, QObject *parent) : QObject(parent), m_db(db), m_dept(new DataSet(db, this))
{
    setObjectName(QStringLiteral("DMZldj"));

    m_dept->setObjectName(QStringLiteral("ADOQrDept"));
    m_dept->setSql(QStringLiteral("select * from Info_Dept"));
    m_dept->addField(QStringLiteral("DeptId"), FieldType::Unknown);
    m_dept->addField(QStringLiteral("DeptName"), FieldType::Unknown, 64)->setDisplayLabel(QStringLiteral("部门"));
    m_dept->beforePost = [](DataSet &row) { refuseDuplicate(row, DeptCheck); };
}

void TDMZldj::refuseDuplicate(DataSet &row, const DuplicateCheck &check)
{
    const QString code = row.fieldByName(check.codeField)->asString();
    const QVariant found = row.database()->scalar(check.sql, {{check.param, code}});
    if (!found.isValid())
        return;
    const Field *key = row.fieldByName(check.keyField);
    const qint64 own = key->isNull() ? 0 : key->asInteger();
    if (found.toLongLong() == own)
        return;
    ShowInfo(check.message);
    DataSet::abort();
}

TDMZldj &DMZldj()
{
    Database *db = Database::shared();
    if (!db)
        throw std::logic_error("The master data module needs the shared database.");
    if (auto *module = db->findChild<TDMZldj *>(QString(), Qt::FindDirectChildrenOnly))
        return *module;
    return *new TDMZldj(db, db);
}
