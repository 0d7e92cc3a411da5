#pragma once

#include <QRandomGenerator>
#include <QVariantMap>
#include <QString>
#include <QStringList>
#include <memory>
#include <utility>

class Database;
class DataSet;
class ShipmentLoading;
class TDMCwgl;
class TDMVehicle;
class TDMYwcl;

// A day of business at one workstation, chosen at random from a seed: registrations,
// dispatches (own vehicles and outsourced, with prepayments), confirmations, arrivals with
// shortfalls, goods payments collected by offices and by drivers, payouts, payments and
// adjustments of consignors, drivers and carriers, daily entries, transfers, vehicle costs,
// deletions and cancellations. Every step goes through the functions the windows call; a
// record typed before it is confirmed (a daily entry, a transfer, a vehicle cost) is entered
// through its window's data set and then confirmed as the window's "确认" does. Several
// workstations may run days on one database at once.
class BusinessDay
{
public:
    struct Tally
    {
        int commands = 0;
        int refused = 0;   // a rule of the program said no, with a message for the clerk
        int lostRaces = 0; // another workstation was first: told so, nothing booked again
        int retries = 0;   // the database was busy and the step was tried again
        int failures = 0;  // anything else: a fault
        QStringList faults;
    };

    // The parties, owners, goods and vehicles the days work with; once per database.
    static void prepareParties(Database &db);

    BusinessDay(Database &db, quint32 seed, const QString &operatorName);
    ~BusinessDay();

    // One step; its name. A fault is counted in tally(), not thrown.
    QString step();
    const Tally &tally() const { return m_tally; }

private:
    void registerWaybill();
    void dispatch();
    void deleteShipment();
    void confirmShipment();
    void arrive();
    void collectGoodsPayment();
    void payOutGoodsPayment();
    void numberReceipt();
    void pay();
    void adjust();
    void dailyEntry();
    void transfer();
    void vehicleCost();

    // Enters a new row through the data set as its window does, the fields in the order
    // given; the row's key once stored.
    QVariant enter(DataSet *records, const QString &key, const QList<std::pair<QString, QVariant>> &values);
    QVariant randomOf(const QString &sql, const QVariantMap &params = {});
    QVariant owner(bool driverToo);
    double amount(double from, double to);
    QString money(double value) const;

    Database &m_db;
    QRandomGenerator m_random;
    QString m_operator;
    std::unique_ptr<TDMYwcl> m_module;
    std::unique_ptr<TDMCwgl> m_finance;
    std::unique_ptr<TDMVehicle> m_vehicles;
    std::unique_ptr<DataSet> m_dailyEntries;
    std::unique_ptr<ShipmentLoading> m_loading;
    Tally m_tally;
};
