/*
 * Builds the vehicle module's data sets: five record sets filtered by VehicleCode and four
 * read-only reminder sets. The constructor attaches insert defaults and row checks to the record
 * sets, and recordSet adds the guard that stops edits and deletes of confirmed rows. openReminders
 * later replaces the statements of one kind's two reminder sets with latest-record queries,
 * parameterised by the day passed in. Their calculated Wakeday counts the days from that parameter
 * to EndDate. New records take their dates from the server clock through serverToday.
 */
#include "vehicle_data_module.h"

#include "data_module.h"
#include "dataset.h"

namespace {

// Reminder lead, in days, given to each new policy and inspection.
constexpr int DefaultWakeLead = 15;

// The day at 00:00, for date columns stored as date-times.
QDateTime midnight(const QDate &day) { return QDateTime(day, QTime(0, 0)); }

// Costs are amounts paid out (or, for an accident, received back): none is below zero.
std::function<std::optional<QString>(const DataSet &)> noNegativeCosts(const QStringList &costFields)
{
    // The field names are captured by value, so the list outlives the call. A null cost passes;
    // only a value below 0 is refused, and the message names the field by its display label.
    return [costFields](const DataSet &records) -> std::optional<QString> {
        for (const QString &name : costFields) {
            const Field *cost = records.fieldByName(name);
            if (!cost->value().isNull() && cost->value().toDouble() < 0)
                return QStringLiteral("%1不能为负数！").arg(cost->displayLabel());
        }
        return std::nullopt;
    };
}

// End before start is refused only when both dates are valid. If either is empty the comparison is
// skipped, and the cost check still runs.
std::optional<QString> policyRefusal(const DataSet &policy)
{
    const QDateTime begin = policy.value(QStringLiteral("BeginDate")).toDateTime();
    const QDateTime end = policy.value(QStringLiteral("EndDate")).toDateTime();
    if (begin.isValid() && end.isValid() && end < begin)
        return QStringLiteral("结束日期不得早于开始日期！");
    return noNegativeCosts({QStringLiteral("InsureCharge")})(policy);
}

// A confirmed record is booked in the ledger: it is neither changed nor deleted any more.
void refuseConfirmed(const DataSet &record)
{
    // findField lets a set without the column pass. Only a true flag aborts, so a null or false
    // flag lets the change go ahead.
    const Field *confirmed = record.findField(QStringLiteral("AffirmOK"));
    if (confirmed && confirmed->value().toBool())
        DataSet::abort();
}

} // namespace

// m_db is declared before the data sets, so it is already set when recordSet and reminderSet use
// it.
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
        // The server date is read at each insert, not at construction, so a module kept open past
        // midnight still dates new records with the current day.
        const Cover cover = insuranceCover(serverToday());
        policy.setValue(QStringLiteral("BeginDate"), cover.begin);
        policy.setValue(QStringLiteral("EndDate"), cover.end);
        policy.setValue(QStringLiteral("WakeLead"), DefaultWakeLead);
    };
    // A refusal returns the message to show, and nullopt accepts the row.
    m_insure->rowRefusal = policyRefusal;

    m_audit->afterInsert = [this](DataSet &audit) {
        audit.setValue(QStringLiteral("AuditDate"), midnight(serverToday()));
        audit.setValue(QStringLiteral("WakeLead"), DefaultWakeLead);
    };
    m_audit->rowRefusal = noNegativeCosts({QStringLiteral("AuditCharge")});

    m_accident->afterInsert = [this](DataSet &accident) {
        accident.setValue(QStringLiteral("AccidentDate"), midnight(serverToday()));
    };
    m_accident->rowRefusal = noNegativeCosts({QStringLiteral("AccidentCharge"), QStringLiteral("InsureCharge")});

    m_repair->afterInsert = [this](DataSet &repair) {
        repair.setValue(QStringLiteral("MaintainDate"), midnight(serverToday()));
    };
    m_repair->rowRefusal = noNegativeCosts({QStringLiteral("MaintainCharge")});

    // The vehicle management window dates a daily cost itself.
    m_dayOut->rowRefusal = noNegativeCosts({QStringLiteral("Finance")});
}

DataSet *TDMVehicle::recordSet(const QString &name, const QString &table)
{
    auto *records = new DataSet(m_db, this);
    records->setObjectName(name);
    // Holds every row of the table for one vehicle, confirmed or not; the flag only blocks changes
    // to a row.
    records->setSql(QStringLiteral("select * from %1 where VehicleCode=:VehicleCode").arg(table));
    records->beforeEdit = refuseConfirmed;
    records->beforeDelete = refuseConfirmed;
    return records;
}

DataSet *TDMVehicle::reminderSet(const QString &name, const QString &table)
{
    auto *reminders = new DataSet(m_db, this);
    reminders->setObjectName(name);
    // A placeholder statement until openReminders sets the real one.
    reminders->setSql(QStringLiteral("select * from %1").arg(table));
    reminders->setReadOnly(true);
    // Days from the date the list was opened for to the end date.
    reminders->addCalculatedField(QStringLiteral("Wakeday"), FieldType::Integer,
                                  [](const DataSet &list, qsizetype row) -> QVariant {
                                      // Example: with today 2024-05-10, an EndDate of 2024-05-12
                                      // gives 2 and an EndDate of 2024-05-08 gives -2. If either
                                      // date is missing the field is null, not 0.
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
    // Every kind other than Insurance is treated as Inspection.
    const bool insurance = kind == Reminder::Insurance;
    const QString table = insurance ? QStringLiteral("Veh_InsureRecord") : QStringLiteral("Veh_AuditRecord");
    // Only the record or records carrying a vehicle's latest end date count.
    const QString latest = QStringLiteral("select t2.* from (select VehicleCode, max(EndDate) as EndDate from %1 "
                                          "group by VehicleCode) t1, %1 t2 "
                                          "where t1.VehicleCode = t2.VehicleCode and t1.EndDate = t2.EndDate and ")
                               .arg(table);
    // The addition is written in the server's SQL dialect and uses each row's own WakeLead. With
    // today 2024-05-10 and a lead of 15, a record is due for EndDate from 05-10 up to but not
    // including 05-25, and an EndDate of 05-09 is run out.
    const QString leadEnd = m_db->dialect().dateAdd(QStringLiteral("day"), QStringLiteral("t2.WakeLead"),
                                                    QStringLiteral(":today"));
    const QString due = QStringLiteral("t2.EndDate >= :today and t2.EndDate < %1").arg(leadEnd);
    const QString out = QStringLiteral("t2.EndDate < :today");
    // Each set is closed before its statement and day change, so that open runs the new query.
    const auto reopen = [&](DataSet *reminders, const QString &tail) {
        reminders->close();
        reminders->setSql(latest + tail);
        reminders->setParam(QStringLiteral("today"), today);
        reminders->open();
    };
    // Only the requested kind's two sets are reopened; the other kind's sets keep their last
    // results.
    reopen(insurance ? m_insureDue : m_auditDue, due);
    reopen(insurance ? m_insureOut : m_auditOut, out);
}

// Uses the server's clock, so every workstation dates new records the same way.
QDate TDMVehicle::serverToday() const { return m_db->serverNow().date(); }

TDMVehicle::Cover TDMVehicle::insuranceCover(const QDate &day) const
{
    // The server adds the year to the day before, so a policy entered 2024-01-15 runs to
    // 2025-01-14.
    return {midnight(day), m_db->serverDateAdd(QStringLiteral("year"), 1, day.addDays(-1))};
}

// Returns the one module instance that dataModule provides.
TDMVehicle &DMVehicle() { return dataModule<TDMVehicle>(); }
