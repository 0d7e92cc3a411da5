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

// A confirmed record is booked in the ledger: it is neither changed nor deleted any more.
void refuseConfirmed(const DataSet &record)
{
    const Field *confirmed = record.findField(QStringLiteral("AffirmOK"));
    if (confirmed && confirmed->value().toBool())
        DataSet::abort();
}

// A delete answered No stops without a word.
std::function<void(DataSet &)> askBeforeDeleting(const QString &question)
{
    return [question](DataSet &record) {
        refuseConfirmed(record);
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
    m_dayOut->beforeDelete = refuseConfirmed;
}

DataSet *TDMVehicle::recordSet(const QString &name, const QString &table)
{
    auto *records = new DataSet(m_db, this);
    records->setObjectName(name);
    records->setSql(QStringLiteral("select * from %1 where VehicleCode=:VehicleCode").arg(table));
    records->beforeEdit = refuseConfirmed;
    return records;
}

DataSet *TDMVehicle::reminderSet(const QString &name, const QString &table)
{
    auto *reminders = new DataSet(m_db, this);
    reminders->setObjectName(name);
    reminders->setSql(QStringLiteral("select * from %1").arg(table));
    reminders->setReadOnly(true);
    // Days from the date the list was opened for to the end date.
    reminders->addCalculatedField(QStringLiteral("Wakeday"), FieldType::Integer,
                                  [](const DataSet &list, qsizetype row) -> QVariant {
                                      const QDate end = list.storeValue(row, QStringLiteral("EndDate")).toDate();
                                      const QDate today = list.param(QStringLiteral("today")).toDate();
                                      if (!end.isValid() || !today.isValid())
                                          return {};
                                      return int(today.daysTo(end));
                                  });
    return reminders;
}

void TDMVehicle::openReminders(Reminder kind, const QDate &today)
{
    const bool insurance = kind == Reminder::Insurance;
    const QString table = insurance ? QStringLiteral("Veh_InsureRecord") : QStringLiteral("Veh_AuditRecord");
    // Only the record or records carrying a vehicle's latest end date count.
    const QString latest = QStringLiteral("select t2.* from (select VehicleCode, max(EndDate) as EndDate from %1 "
                                          "group by VehicleCode) t1, %1 t2 "
                                          "where t1.VehicleCode = t2.VehicleCode and t1.EndDate = t2.EndDate and ")
                               .arg(table);
    const QString leadEnd = m_db->dialect().dateAdd(QStringLiteral("day"), QStringLiteral("t2.WakeLead"),
                                                    QStringLiteral(":today"));
    const QString due = QStringLiteral("t2.EndDate >= :today and t2.EndDate < %1").arg(leadEnd);
    const QString out = QStringLiteral("t2.EndDate < :today");
    const auto reopen = [&](DataSet *reminders, const QString &tail) {
        reminders->close();
        reminders->setSql(latest + tail);
        reminders->setParam(QStringLiteral("today"), today);
        reminders->open();
    };
    reopen(insurance ? m_insureDue : m_auditDue, due);
    reopen(insurance ? m_insureOut : m_auditOut, out);
}

QDate TDMVehicle::serverToday() const { return m_db->serverNow().date(); }

TDMVehicle::Cover TDMVehicle::insuranceCover(const QDate &day) const
{
    return {midnight(day), m_db->serverDateAdd(QStringLiteral("year"), 1, day.addDays(-1))};
}

TDMVehicle &DMVehicle() { return dataModule<TDMVehicle>(); }
