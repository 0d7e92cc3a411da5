#pragma once

#include "child_window_host.h"
#include "database.h"
#include "print_service.h"
#include "scripted_prompts.h"
#include "session.h"
#include "settlement.h"
#include "shipment_confirmation.h"
#include "test_database.h"

#include <QMdiArea>
#include <QTemporaryDir>
#include <QtTest>

// Parties, waybills and shipments of the statistics tests. The money tables are filled by
// the business commands (confirmation, payments); the waybill and shipment records they
// start from are stored as registration and dispatch leave them.
class StatisticsFixture
{
public:
    TestDatabase test;
    Database *db = nullptr;
    std::unique_ptr<ChildWindowHost> host;
    ScriptedPrompts *prompts = nullptr;
    QTemporaryDir pdfFolder;
    QDate today;
    qint64 headOffice = 0;
    qint64 consignee = 0;

    bool open()
    {
        QString error;
        if (!test.openProgramDatabase(&error, QStringLiteral("pw"))) {
            qWarning() << error;
            return false;
        }
        db = &test.db();
        host = std::make_unique<ChildWindowHost>(QSize(1200, 800));
        today = db->serverNow().date();
        PrintService::instance().setPdfOutput(pdfFolder.filePath(QStringLiteral("print.pdf")));
        return true;
    }

    void reset()
    {
        prompts = ScriptedPrompts::install();
        session().CurrentOperatorName = QStringLiteral("张三");
        session().CurrentActionAllowed = true;
        for (const char *table : {"Finace_ChargeCustomer", "Finace_ChargeDriver", "Finace_ChargeOwnItems", "finace_dayIO",
                                  "Work_SubmitBill", "Work_ConsignBill", "Info_Customer", "Info_Driver", "Info_DrawMan"})
            db->execute(QStringLiteral("delete from %1").arg(QLatin1String(table)));
        headOffice = db->scalar("select OwnID from Work_ChargeOwn where OwnName = '总公司'").toLongLong();
        consignee = db->insertReturningId("insert into Info_DrawMan (DrawManNo, DrawManName, SimpleDrawMan, Handset, Tel, Address, SimpleAddress) values ('S1', '王芳', '王', '13900000000', '027-8888', '武汉市江汉区建设路1号', '武汉')", {},
                                          "DrawManID");
    }

    void closeWindows()
    {
        host->area()->closeAllSubWindows();
        ChildWindowHost::settle();
    }

    qint64 consignor(const QString &no, const QString &name)
    {
        return db->insertReturningId("insert into Info_Customer (CustomerNo, CustomerName, SimpleCustomer, ChargeType, "
                                     "NowBalance) values (:no, :name, :name, 0, 0)",
                                     {{"no", no}, {"name", name}}, "CustomerID");
    }

    qint64 driver(const QString &no, const QString &name)
    {
        return db->insertReturningId("insert into Info_Driver (DriverNO, DriverName, EmpState, TotalChargeDriver) "
                                     "values (:no, :name, 0, 0)",
                                     {{"no", no}, {"name", name}}, "DriverID");
    }

    QDateTime at(int dayOffset, int hour = 9, int minute = 0) const
    {
        return QDateTime(today.addDays(dayOffset), QTime(hour, minute));
    }

    qint64 shipment(qint64 driverId, const QDateTime &when, const QVariant &owed, const QVariant &prepaid)
    {
        static int next = 1;
        return db->insertReturningId(
            "insert into Work_ConsignBill (BillCode, ConsignDate, DriverID, VehicleCode, Transfer, ShipChargeDriver, "
            "ChargeToDriver, ChargeHas, AffirmOK) values (:code, :when, :driver, '浙A00001', 0, :owed, :prepaid, :prepaid, 0)",
            {{"code", QStringLiteral("FH%1").arg(next++, 4, 10, QChar(u'0'))},
             {"when", when},
             {"driver", driverId},
             {"owed", owed},
             {"prepaid", prepaid}},
            "ConsignBillID");
    }

    qint64 waybill(const QVariant &shipmentId, qint64 customer, const QDateTime &when, const QString &settlement,
                   double total, const QVariant &settled = {}, const QVariant &goodsValue = {})
    {
        static int next = 1;
        return db->insertReturningId(
            "insert into Work_SubmitBill (BillCode, SubmitDate, CustomerID, DrawNameID, GoodsName, BalanceType, "
            "TotalCharge, ShipCharge, SettleValue, SettleOK, OwnID, GoodsValue, DeliveryOK, ReciveOK, ConsignBillID) "
            "values (:code, :when, :customer, :consignee, '服装', :settlement, :total, :total, :settled, 1, :owner, "
            ":goods, :delivery, 1, :shipment)",
            {{"code", QStringLiteral("TY%1").arg(next++, 4, 10, QChar(u'0'))},
             {"when", when},
             {"customer", customer},
             {"consignee", consignee},
             {"settlement", settlement},
             {"total", total},
             {"settled", settled},
             {"owner", headOffice},
             {"goods", goodsValue},
             {"delivery", shipmentId.isValid() ? 0 : 1},
             {"shipment", shipmentId}},
            "SubmitBillID");
    }

    void confirm(qint64 shipmentId) { QCOMPARE(ConsignBill_affirm(*db, int(shipmentId), QStringLiteral("张三")), 0); }

    void pay(Settlement::Party party, qint64 id, double amount, int dayOffset)
    {
        Settlement::Payment p;
        p.party = party;
        p.partyId = id;
        p.amount = amount;
        p.date = today.addDays(dayOffset);
        p.operatorName = QStringLiteral("张三");
        p.sourceOwnerId = headOffice;
        Settlement::pay(*db, p);
    }
};
