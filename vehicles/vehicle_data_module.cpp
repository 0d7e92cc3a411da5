#include "vehicle_data_module.h"

#include "data_module.h"
#include "dataset.h"
#include "prompt_service.h"

namespace {

constexpr int DefaultWakeLead = 15;

QDateTime midnight(const QDate &day) { return QDateTime(day, QTime(0, 0)); }

// One message, then the post stops with the record still in edit.
void refuse(const QString &message)
{
    PromptService::instance().information(nullptr, message);
    DataSet::abort();
}

// Costs are amounts paid out (or, for an accident, received back): none is below zero.
void refuseNegativeCosts(const DataSet &records, const QStringList &costFields)
{
    for (const QString &name : costFields) {
        const Field *cost = records.fieldByName(name);
        if (!cost->value().isNull() && cost->value().toDouble() < 0)
            refuse(QStringLiteral("%1不能为负数！").arg(cost->displayLabel()));
    }
}

void refuseEndBeforeStart(const DataSet &policy)
{
    const QDateTime begin = policy.value(QStringLiteral("BeginDate")).toDateTime();
    const QDateTime end = policy.value(QStringLiteral("EndDate")).toDateTime();
    if (begin.isValid() && end.isValid() && end < begin)
        refuse(QStringLiteral("结束日期不得早于开始日期！"));
}

// A delete answered No stops without a word.
std::function<void(DataSet &)> askBeforeDeleting(const QString &question)
{
    return [question](DataSet &) {
        if (PromptService::instance().question(nullptr, question) != PromptService::Answer::Yes)
            DataSet::abort();
    };
}

} // namespace

TDMVehicle::TDMVehicle(Database *db, QObject *parent)
    : QObject(parent), m_db(db), m_insure(recordSet(QStringLiteral("ADOQrinsure"), QStringLiteral("Veh_InsureRecord"))),
      m_audit(recordSet(QStringLiteral("ADOQ_audit"), QStringLiteral("Veh_AuditRecord"))),
      m_accident(recordSet(QStringLiteral("ADOaccident"), QStringLiteral("Veh_AccidentRecord"))),
      m_repair(recordSet(QStringLiteral("ADOQrepair"), QStringLiteral("Veh_MainTainRecord"))),
      m_dayOut(recordSet(QStringLiteral("ADOQdayout"), QStringLiteral("Veh_DayOut"))),
      m_insureDue(reminderSet(QStringLiteral("ADOQwarning"), QStringLiteral("Veh_InsureRecord"))),
      m_insureOut(reminderSet(QStringLiteral("ADOQout"), QStringLiteral("Veh_InsureRecord"))),
      m_auditDue(reminderSet(QStringLiteral("ADOQwarning2"), QStringLiteral("Veh_AuditRecord"))),
      m_auditOut(reminderSet(QStringLiteral("ADOQout2"), QStringLiteral("Veh_AuditRecord")))
{
    setObjectName(QStringLiteral("DMVehicle"));

    m_insure->afterInsert = [this](DataSet &policy) {
        const Cover cover = insuranceCover(serverToday());
        policy.setValue(QStringLiteral("BeginDate"), cover.begin);
        policy.setValue(QStringLiteral("EndDate"), cover.end);
        policy.setValue(QStringLiteral("WakeLead"), DefaultWakeLead);
    };
    m_insure->beforePost = [](DataSet &policy) {
        refuseEndBeforeStart(policy);
        refuseNegativeCosts(policy, {QStringLiteral("InsureCharge")});
    };
    m_insure->beforeDelete = askBeforeDeleting(QStringLiteral("是否需要删除当前车辆的保险记录？"));

    m_audit->afterInsert = [this](DataSet &audit) {
        audit.setValue(QStringLiteral("AuditDate"), midnight(serverToday()));
        audit.setValue(QStringLiteral("WakeLead"), DefaultWakeLead);
    };
    m_audit->beforePost = [](DataSet &audit) { refuseNegativeCosts(audit, {QStringLiteral("AuditCharge")}); };
    m_audit->beforeDelete = askBeforeDeleting(QStringLiteral("是否需要删除当前车辆的年审记录？"));

    m_accident->afterInsert = [this](DataSet &accident) {
        accident.setValue(QStringLiteral("AccidentDate"), midnight(serverToday()));
    };
    m_accident->beforePost = [](DataSet &accident) {
        refuseNegativeCosts(accident, {QStringLiteral("AccidentCharge"), QStringLiteral("InsureCharge")});
    };
    m_accident->beforeDelete = askBeforeDeleting(QStringLiteral("是否需要删除当前车辆的事故记录？"));

    m_repair->afterInsert = [this](DataSet &repair) {
        repair.setValue(QStringLiteral("MaintainDate"), midnight(serverToday()));
    };
    m_repair->beforePost = [](DataSet &repair) { refuseNegativeCosts(repair, {QStringLiteral("MaintainCharge")}); };
    m_repair->beforeDelete = askBeforeDeleting(QStringLiteral("是否需要删除当前车辆的维修记录？"));

    // The vehicle management window dates a daily cost itself, and deletes it unasked.
    m_dayOut->beforePost = [](DataSet &cost) { refuseNegativeCosts(cost, {QStringLiteral("Finance")}); };
}

DataSet *TDMVehicle::recordSet(const QString &name, const QString &table)
{
    auto *records = new DataSet(m_db, this);
    records->setObjectName(name);
    records->setSql(QStringLiteral("select * from %1 where VehicleCode=:VehicleCode").arg(table));
    return records;
}

DataSet *TDMVehicle::reminderSet(const QString &name, const QString &table)
{
    auto *reminders = new DataSet(m_db, this);
    reminders->setObjectName(name);
    reminders->setSql(QStringLiteral("select * from %1").arg(table));
    return reminders;
}

QDate TDMVehicle::serverToday() const { return m_db->serverNow().date(); }

TDMVehicle::Cover TDMVehicle::insuranceCover(const QDate &day) const
{
    return {midnight(day), m_db->serverDateAdd(QStringLiteral("year"), 1, day.addDays(-1))};
}

TDMVehicle &DMVehicle() { return dataModule<TDMVehicle>(); }
