/*
 * Moves waybills on and off a shipment with short conditional updates, each committed at once, and
 * keeps the shipment's stored totals in step. moveOnto, moveOff and restore change Work_SubmitBill
 * rows only while they are still where this workstation left them. Each move is recorded in m_log
 * through logMove, and waybillChanged then recomputes a stored shipment's totals through
 * storeTotals. A new shipment's waybills carry ConsignBillID -1 and the session until save posts
 * the shipment and attachTo gives them its key. The static helpers serve callers without a
 * loading: releasing abandoned loads, deleting a shipment and raising ChargeHas.
 */
#include "shipment_loading.h"

#include "database.h"
#include "dataset.h"
#include "money.h"
#include "waybill_data_module.h"
#include "workstation_session.h"

namespace {
// Tentatively loaded: on a shipment being created, or left half-way (DeliveryOK 0 without
// a shipment).
const QString Tentative = QStringLiteral("(ConsignBillID = -1 or (DeliveryOK = 0 and ConsignBillID is null))");
} // namespace

// A settled waybill adds its settle value instead of its total charge, and only driver-collected
// waybills add to what the driver receives. For example, 100 unsettled and collected by the driver
// plus 150 settled at 120 gives freight 220 and driver 100. Nothing is rounded here.
ShipmentTotals shipmentTotals(const QList<WaybillFigures> &waybills)
{
    ShipmentTotals t;
    for (const WaybillFigures &w : waybills) {
        t.shipChargeTotal += w.settled ? w.settleValue : w.totalCharge;
        if (w.collectedByDriver)
            t.chargeDriverRec += w.totalCharge;
        t.totalWeight += w.weight;
        t.totalVolume += w.volume;
    }
    return t;
}

// For example, freight 1000 by own vehicle with driver freight 700 gives 300.00; any non-zero
// Transfer subtracts Mid_Balance instead.
double grossProfit(double shipChargeTotal, int transfer, double shipChargeDriver, double midBalance)
{
    return Money::round(shipChargeTotal - (transfer == 0 ? shipChargeDriver : midBalance));
}

void ShipmentLoading::begin(std::optional<int> shipmentId)
{
    m_shipment = shipmentId;
    m_log.clear();
}

// A stored shipment is matched by its key alone. A new one is matched by -1 and this session, so
// another workstation's unsaved load, also at -1, never matches. The value is added to params, so
// the caller must pass the map its query uses.
QString ShipmentLoading::onThisShipment(QVariantMap &params) const
{
    if (m_shipment) {
        params.insert(QStringLiteral("shipment"), *m_shipment);
        return QStringLiteral("DeliveryOK = 0 and ConsignBillID = :shipment");
    }
    params.insert(QStringLiteral("session"), m_session);
    return QStringLiteral("DeliveryOK = 0 and ConsignBillID = -1 and LoadSessionID = :session");
}

void ShipmentLoading::logMove(int submitBillId, bool onShipment)
{
    // A waybill moved again keeps its first entry, with only its current side updated. For
    // example, moved off and then back on, the entry reads on the shipment with the values from
    // before, and restore skips it.
    for (Move &m : m_log) {
        if (m.submitBillId == submitBillId) {
            m.onShipment = onShipment;
            return;
        }
    }
    // The first move shows where the waybill was: off the shipment before a move onto it.
    Move first{submitBillId, onShipment, QVariant(), 1};
    // Moved off first: it was on this shipment, at the stored key or at -1 while new, with
    // DeliveryOK 0.
    if (!onShipment) {
        first.consignBillId = m_shipment ? QVariant(*m_shipment) : QVariant(-1);
        first.deliveryOk = 0;
    }
    m_log << first;
}

bool ShipmentLoading::moveOnto(int submitBillId)
{
    TransactionScope scope(m_db);
    // Only a free waybill (DeliveryOK 1) is taken, and the affected row count tells whether this
    // workstation got it. While the shipment is new the target is -1.
    const bool taken = m_db.execute(
        QStringLiteral("update Work_SubmitBill set DeliveryOK = 0, ConsignBillID = :target, LoadSessionID = :session "
                       "where SubmitBillID = :id and DeliveryOK = 1"),
        {{"target", m_shipment.value_or(-1)}, {"session", m_session}, {"id", submitBillId}}) > 0;
    // Totals are stored in the same transaction, so they commit together with the move; a throw
    // from them leaves the move uncommitted.
    if (taken)
        waybillChanged();
    scope.commit();
    // The log is written only after the commit, so a failed move leaves no entry.
    if (taken)
        logMove(submitBillId, true);
    return taken;
}

bool ShipmentLoading::moveOff(int submitBillId)
{
    QVariantMap params{{"id", submitBillId}};
    // The condition frees only a waybill still undelivered on this shipment or on this session's
    // unsaved load; one another workstation freed or took is left alone and false is returned.
    const QString condition = onThisShipment(params);
    TransactionScope scope(m_db);
    const bool released = m_db.execute(
        QStringLiteral("update Work_SubmitBill set DeliveryOK = 1, ConsignBillID = null, LoadSessionID = null "
                       "where SubmitBillID = :id and ") + condition,
        params) > 0;
    if (released)
        waybillChanged();
    scope.commit();
    if (released)
        logMove(submitBillId, false);
    return released;
}

// Each logged waybill whose side changed goes back to its first values, but only while it is still
// where this loading put it: on this shipment if moved on, free if moved off. A row that no longer
// matches updates nothing and is reported lost. LoadSessionID is restored to this session only for
// a waybill that was on a new shipment; otherwise it becomes null.
QList<int> ShipmentLoading::restore()
{
    QList<int> lost;
    bool moved = false;
    TransactionScope scope(m_db);
    for (const Move &m : std::as_const(m_log)) {
        const bool wasOnShipment = m.deliveryOk == 0;
        if (m.onShipment == wasOnShipment)
            continue;
        QVariantMap params{{"id", m.submitBillId}, {"consign", m.consignBillId}, {"delivery", m.deliveryOk},
                           {"loader", wasOnShipment && isNew() ? QVariant(m_session) : QVariant()}};
        const QString where = m.onShipment ? onThisShipment(params)
                                           : QStringLiteral("DeliveryOK = 1 and ConsignBillID is null");
        const qint64 restored = m_db.execute(
            QStringLiteral("update Work_SubmitBill set DeliveryOK = :delivery, ConsignBillID = :consign, "
                           "LoadSessionID = :loader where SubmitBillID = :id and ") + where,
            params);
        if (restored == 0)
            lost << m.submitBillId;
        moved |= restored > 0;
    }
    // Totals are recomputed once for the whole restore, and only if some row moved.
    if (moved)
        waybillChanged();
    scope.commit();
    // The log is emptied even when waybills were lost, so a second restore changes nothing.
    m_log.clear();
    return lost;
}

// Runs in save's transaction, not its own. A count other than expected means the session's load
// changed since it was counted; the throw reaches save before its commit, and the key is kept only
// on success.
void ShipmentLoading::attachTo(int newShipmentId, int expected)
{
    const qint64 attached = m_db.execute(
        QStringLiteral("update Work_SubmitBill set ConsignBillID = :shipment "
                       "where ConsignBillID = -1 and DeliveryOK = 0 and LoadSessionID = :session"),
        {{"shipment", newShipmentId}, {"session", m_session}});
    if (attached != expected)
        throw DbError(QStringLiteral("要发货的物品已被其他工作站改动，请重新装车。"), DbError::Kind::Conflict);
    m_shipment = newShipmentId;
}

// Finds the distinct sessions holding tentative waybills and releases those whose session is null
// or no longer alive. A null session gets its own is-null condition, since = :session never
// matches null in SQL. Returns the total number of rows updated.
int ShipmentLoading::releaseAbandoned(Database &db)
{
    int released = 0;
    const QList<SqlRecord> loaders =
        db.rows(QStringLiteral("select distinct LoadSessionID from Work_SubmitBill where ") + Tentative);
    for (const SqlRecord &loader : loaders) {
        const QVariant session = loader.value(0);
        if (!session.isNull() && WorkstationSession::isAlive(db, session.toInt()))
            continue;
        const QString whose = session.isNull() ? QStringLiteral("LoadSessionID is null")
                                               : QStringLiteral("LoadSessionID = :session");
        released += int(db.execute(QStringLiteral("update Work_SubmitBill set DeliveryOK = 1, ConsignBillID = null, "
                                                  "LoadSessionID = null where ") + Tentative + QStringLiteral(" and ") + whose,
                                   {{"session", session}}));
    }
    return released;
}

void ShipmentLoading::unloadAndDelete(Database &db, int shipmentId)
{
    // The waybills are freed first. The delete then succeeds only while AffirmOK is 0; if it finds
    // no row, the throw comes before the commit, so the unloading is not committed either.
    TransactionScope scope(db);
    db.execute(QStringLiteral("update Work_SubmitBill set DeliveryOK = 1, ConsignBillID = null, LoadSessionID = null "
                              "where ConsignBillID = :id"),
               {{"id", shipmentId}});
    if (db.execute(QStringLiteral("delete from Work_ConsignBill where ConsignBillID = :id and AffirmOK = 0"),
                   {{"id", shipmentId}}) == 0)
        throw DbError(QStringLiteral("该发货单已被其他工作站确认或删除。"), DbError::Kind::Conflict);
    scope.commit();
}

void ShipmentLoading::addToChargeHas(Database &db, int shipmentId, double delta)
{
    // A change that rounds to 0 (for example 0.004) is skipped. Adding in SQL keeps whatever other
    // updates put in ChargeHas meanwhile, and a null ChargeHas counts as 0.
    const double cents = Money::round(delta);
    if (cents == 0)
        return;
    db.execute(QStringLiteral("update Work_ConsignBill set ChargeHas = coalesce(ChargeHas, 0) + :d where ConsignBillID = :id"),
               {{"d", cents}, {"id", shipmentId}});
}

bool ShipmentLoading::save(DataSet &shipments, int loaded, double prepaymentChange, const std::function<bool()> &first)
{
    const bool created = shipments.state() == DataSet::State::Insert;
    // A new shipment's ChargeHas starts at the prepayment, set before the row is posted.
    if (created)
        shipments.setValue(QStringLiteral("ChargeHas"), shipments.value(QStringLiteral("ChargeToDriver")).toDouble());
    // The transaction opens before first and post, so a false from either, or a throw, returns
    // without committing.
    TransactionScope scope(m_db);
    if (first && !first())
        return false;
    if (!shipments.post())
        return false;
    // The key is read back after post, which matters for a new shipment; storeTotals then runs
    // inside the same transaction as the attach or the ChargeHas change.
    const int key = shipments.value(QStringLiteral("ConsignBillID")).toInt();
    if (created)
        attachTo(key, loaded);
    else
        addToChargeHas(m_db, key, prepaymentChange);
    storeTotals(m_db, key);
    scope.commit();
    return true;
}

void ShipmentLoading::waybillChanged()
{
    // A new shipment has no stored row yet; its totals are first stored by save.
    if (m_shipment)
        storeTotals(m_db, *m_shipment);
}

// The no-op update both locks the row and checks that it is still unconfirmed: no row updated
// means confirmed or deleted. Figures are then rebuilt from the undelivered waybills and written
// back within one transaction.
void ShipmentLoading::storeTotals(Database &db, int shipmentId)
{
    TransactionScope scope(db);
    // Locked before its waybills are read: a move of another workstation waits for this one
    // and then adds its own waybill to what was stored.
    if (db.execute(QStringLiteral("update Work_ConsignBill set AffirmOK = AffirmOK where ConsignBillID = :id and AffirmOK = 0"),
                   {{"id", shipmentId}}) == 0)
        throw DbError(QStringLiteral("该发货单已被其他工作站确认或删除。"), DbError::Kind::Conflict);
    QList<WaybillFigures> figures;
    const QList<SqlRecord> waybills = db.rows(
        QStringLiteral("select w.TotalCharge, w.SettleOK, w.SettleValue, o.OwnName, w.Weight, w.Volume from Work_SubmitBill w "
                       "left join Work_ChargeOwn o on o.OwnID = w.OwnID where w.ConsignBillID = :id and w.DeliveryOK = 0"),
        {{"id", shipmentId}});
    // SettleOK counts as settled only when present and 0, so a null SettleOK is unsettled. A
    // waybill is driver-collected when its joined owner name equals ChargeOwner::Driver.
    for (const SqlRecord &w : waybills)
        figures << WaybillFigures{w.value(0).toDouble(), !w.value(1).isNull() && w.value(1).toInt() == 0,
                                  w.value(2).toDouble(),  w.value(3).toString() == ChargeOwner::Driver,
                                  w.value(4).toDouble(),  w.value(5).toDouble()};
    const ShipmentTotals t = shipmentTotals(figures);
    // Read after the lock, so the costs belong to the row being updated.
    const SqlRecord costs =
        db.rows(QStringLiteral("select Transfer, ShipChargeDriver, Mid_Balance from Work_ConsignBill where ConsignBillID = :id"),
                {{"id", shipmentId}})
            .first();
    // The money sums are rounded to the cent, while weight and volume are stored as summed. Profit
    // is computed from the unrounded freight and rounded by grossProfit.
    db.execute(QStringLiteral("update Work_ConsignBill set ShipChargeTotal = :total, ChargeDriverRec = :driver, "
                              "ProfitCoarse = :profit, TotalWeight = :weight, TotalVolume = :volume where ConsignBillID = :id"),
               {{"total", Money::round(t.shipChargeTotal)},
                {"driver", Money::round(t.chargeDriverRec)},
                {"profit", grossProfit(t.shipChargeTotal, costs.value(0).toInt(), costs.value(1).toDouble(), costs.value(2).toDouble())},
                {"weight", t.totalWeight},
                {"volume", t.totalVolume},
                {"id", shipmentId}});
    scope.commit();
}
