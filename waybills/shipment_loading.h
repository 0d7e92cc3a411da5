#pragma once

#include <QList>
#include <QVariant>
#include <functional>
#include <optional>

class Database;
class DataSet;

// What one waybill adds to its shipment's totals.
struct WaybillFigures
{
    double totalCharge = 0;
    // SettleOK 0: the freight was settled already and counts as settled (SettleValue).
    bool settled = false;
    double settleValue = 0;
    // Its freight owner is the driver owner ("司机"): the driver collects it himself.
    bool collectedByDriver = false;
    double weight = 0;
    double volume = 0;
};

struct ShipmentTotals
{
    double shipChargeTotal = 0;
    double chargeDriverRec = 0;
    double totalWeight = 0;
    double totalVolume = 0;
};

ShipmentTotals shipmentTotals(const QList<WaybillFigures> &waybills);

// What the shipment earns: its freight less what carrying it costs, the driver's freight
// (ShipChargeDriver) by own vehicle, the carrier's (Mid_Balance) when outsourced; to the cent.
double grossProfit(double shipChargeTotal, int transfer, double shipChargeDriver, double midBalance);

// The loading of one shipment by one workstation, with no transaction held while the clerk
// works: every move is a conditional update committed at once, so a waybill that another
// workstation moved first is left alone and the move reports it. A stored shipment's totals
// and profit are stored in the same short transaction as each move, so whatever becomes of
// the workstation they agree with its waybills. A new shipment's waybills carry
// ConsignBillID -1 and this workstation's session until it is saved. The move log keeps
// each waybill's values from before its first move, from which the loading is undone.
//   ShipmentLoading loading(db, WorkstationSession::of(db).id());
//   loading.begin(std::nullopt);            // a new shipment
//   if (!loading.moveOnto(id)) ...tell the clerk, show the lists again...
class ShipmentLoading
{
public:
    struct Move
    {
        int submitBillId = 0;
        // Where the waybill is now: true on the shipment, false off it.
        bool onShipment = false;
        // Its values before the first move.
        QVariant consignBillId;
        int deliveryOk = 1;
    };

    ShipmentLoading(Database &db, int sessionId) : m_db(db), m_session(sessionId) {}

    // Starts the loading of a shipment: its key, or none while it is new. The log is emptied.
    void begin(std::optional<int> shipmentId);
    bool isNew() const { return !m_shipment; }
    std::optional<int> shipmentId() const { return m_shipment; }
    const QList<Move> &log() const { return m_log; }

    // False when another workstation took the waybill or changed it first: nothing changed.
    // Throws DbError when the shipment was confirmed or deleted meanwhile.
    bool moveOnto(int submitBillId);
    bool moveOff(int submitBillId);

    // Puts every waybill moved back where it was before the first move, in one transaction;
    // returns the waybills another workstation has taken meanwhile, which stay with it.
    QList<int> restore();
    // Saving a new shipment, inside the caller's transaction: its waybills are put on the
    // shipment stored as `newShipmentId`; throws DbError unless exactly `expected` were.
    void attachTo(int newShipmentId, int expected);
    // Stores the shipment being edited in `shipments` in one short transaction: a new one
    // with the `loaded` waybills this loading put on it (what the driver has received starts
    // at the prepayment), a stored one with what he has received changed by
    // `prepaymentChange`. `first` runs first inside the transaction (a pending edit of the
    // loaded list); false from it or from the store refuses, a failure throws DbError, and
    // nothing is stored then.
    bool save(DataSet &shipments, int loaded, double prepaymentChange, const std::function<bool()> &first = {});
    // After saving: what is loaded stays loaded.
    void forgetMoves() { m_log.clear(); }
    // A waybill of the loaded list was changed (its freight owner): a stored shipment's
    // totals follow.
    void waybillChanged();

    // Releases the waybills left on shipments not saved by programs that no longer run,
    // leaving those of the running ones; returns how many were released.
    static int releaseAbandoned(Database &db);
    // Unloads the shipment's waybills and deletes it, in one transaction; throws DbError when
    // it has been confirmed or deleted meanwhile.
    static void unloadAndDelete(Database &db, int shipmentId);
    // The driver's prepayment changed by `delta` on saving a stored shipment: what he has
    // received rises by as much, keeping what goods payments added to it meanwhile.
    static void addToChargeHas(Database &db, int shipmentId, double delta);
    // Stores the totals and the gross profit of an unconfirmed shipment as its waybills and
    // its own freight give them; throws DbError when it was confirmed or deleted meanwhile.
    static void storeTotals(Database &db, int shipmentId);

private:
    // The waybill is on this shipment: the condition and its values.
    QString onThisShipment(QVariantMap &params) const;
    void logMove(int submitBillId, bool onShipment);

    Database &m_db;
    int m_session;
    std::optional<int> m_shipment;
    QList<Move> m_log;
};
