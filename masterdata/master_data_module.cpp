#include "master_data_module.h"

#include "data_module.h"
#include "dataset.h"

TDMZldj::TDMZldj(Database *db, QObject *parent) : QObject(parent), m_db(db), m_dept(new DataSet(db, this))
{
    setObjectName(QStringLiteral("DMZldj"));
    m_dept->setObjectName(QStringLiteral("ADOQrDept"));
    m_dept->setSql(QStringLiteral("select * from Info_Dept"));
}

TDMZldj &DMZldj() { return dataModule<TDMZldj>(); }
