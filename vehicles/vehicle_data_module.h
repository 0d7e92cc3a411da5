#pragma once

#include <QDateTime>
#include <QObject>

class DataSet;
class Database;

// The vehicle module: the running records of the company's vehicles (insurance policies,
// annual inspections, accidents, repairs, daily costs) with their defaults and rules, and
// the reminder queries. The record data sets hold one vehicle's records at a time: the
// user closes one, sets its parameter VehicleCode to the plate and opens it again.
//   DataSet *policies = DMVehicle().ADOQrinsure();
//   policies->close();
//   policies->setParam("VehicleCode", plate);
//   policies->open();
// A new record gets today's date from the database server (insurance and inspections a
// reminder lead of 15 days too); an insurance record whose end is before its start, or any
// record with a negative cost, is refused with its reason. A confirmed record (booked in
// the ledger) is neither edited nor deleted.
class TDMVehicle : public QObject
{
    Q_OBJECT
public:
    // The data sets are closed until a window opens them.
    explicit TDMVehicle(Database *db, QObject *parent = nullptr);

    Database *database() const { return m_db; }
    // "select * from Veh_InsureRecord where VehicleCode=:VehicleCode".
    DataSet *ADOQrinsure() const { return m_insure; }
    // "select * from Veh_AuditRecord where VehicleCode=:VehicleCode".
    DataSet *ADOQ_audit() const { return m_audit; }
    // "select * from Veh_AccidentRecord where VehicleCode=:VehicleCode".
    DataSet *ADOaccident() const { return m_accident; }
    // "select * from Veh_MainTainRecord where VehicleCode=:VehicleCode".
    DataSet *ADOQrepair() const { return m_repair; }
    // "select * from Veh_DayOut where VehicleCode=:VehicleCode".
    DataSet *ADOQdayout() const { return m_dayOut; }
    // Insurance reminders, policies due and run out; openReminders gives them their
    // statements ("select * from Veh_InsureRecord" until then).
    DataSet *ADOQwarning() const { return m_insureDue; }
    DataSet *ADOQout() const { return m_insureOut; }
    // Inspection reminders, likewise over Veh_AuditRecord.
    DataSet *ADOQwarning2() const { return m_auditDue; }
    DataSet *ADOQout2() const { return m_auditOut; }

    enum class Reminder { Insurance, Inspection };
    // Opens the two reminder lists of the kind as of `today` (the server's date): each
    // vehicle's record(s) with its latest EndDate, due while today is among the WakeLead days
    // that end on EndDate, run out once today is past it; Wakeday is the days left (0 on the
    // last day, negative once run out). A record without a lead time is never due.
    void openReminders(Reminder kind, const QDate &today);

    struct Cover
    {
        QDateTime begin;
        QDateTime end;
    };
    // The cover of a policy entered on `day`, by the server's calendar: from that day to one
    // year after the day before (entered 2024-03-01, it runs to 2025-02-28).
    Cover insuranceCover(const QDate &day) const;

private:
    DataSet *recordSet(const QString &name, const QString &table);
    DataSet *reminderSet(const QString &name, const QString &table);
    QDate serverToday() const;

    Database *m_db;
    DataSet *m_insure;
    DataSet *m_audit;
    DataSet *m_accident;
    DataSet *m_repair;
    DataSet *m_dayOut;
    DataSet *m_insureDue;
    DataSet *m_insureOut;
    DataSet *m_auditDue;
    DataSet *m_auditOut;
};

// The vehicle module of the shared database.
TDMVehicle &DMVehicle();
