/*
 * Sets up one test database for the statistics tests and gives each test a fresh start. open()
 * runs once to connect, fix today's date and send printing to a PDF file. reset() runs before each
 * test to empty the party and money tables. The helpers then create consignors, drivers, waybills
 * and shipments through the business commands. closeWindows() runs after each test, and rows()
 * turns a grid into text that can be compared.
 */
#pragma once

#include "business_entry.h"
#include "child_window_host.h"
#include "data_grid.h"
#include "database.h"
#include "delivery_settlement.h"
#include "print_service.h"
#include "scripted_prompts.h"
#include "session.h"
#include "settlement.h"
#include "shipment_confirmation.h"
#include "test_database.h"

#include <QMdiArea>
#include <QTemporaryDir>
#include <QtTest>

// Parties, waybills and shipments of the statistics tests, all entered through the business
// commands: waybills registered through their record, shipments saved with their waybills
// as dispatch saves them, then confirmation, arrivals and payments fill the money tables.
class StatisticsFixture
{
public:
    TestDatabase test;
    Database *db = nullptr;
    std::unique_ptr<ChildWindowHost> host;
    ScriptedPrompts *prompts = nullptr;
    // Holds the PDF file that open() sets as the print output, so printouts land in a folder that
    // lasts as long as the fixture.
    QTemporaryDir pdfFolder;
    // Taken from the database server's clock, so every day offset in the tests counts from the
    // server's date, not the machine's.
    QDate today;
    // Looked up by name on each reset; every waybill, payment and arrival entered through the
    // fixture is booked to this owner.
    qint64 headOffice = 0;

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
        // Installed again before each test; the tests read its shown list to check which messages
        // their own steps raised.
        prompts = ScriptedPrompts::install();
        session().CurrentOperatorName = QStringLiteral("张三");
        session().CurrentActionAllowed = true;
        // Work_ChargeOwn is not emptied, so owners added in a test case's setup survive every
        // reset, while parties, waybills, shipments and money entries start from nothing.
        for (const char *table : {"Finace_ChargeCustomer", "Finace_ChargeDriver", "Finace_ChargeOwnItems", "finace_dayIO",
                                  "Work_SubmitBill", "Work_ConsignBill", "Info_Customer", "Info_Driver", "Info_DrawMan"})
            db->execute(QStringLiteral("delete from %1").arg(QLatin1String(table)));
        headOffice = db->scalar("select OwnID from Work_ChargeOwn where OwnName = '总公司'").toLongLong();
        db->execute("insert into Info_DrawMan (DrawManNo, DrawManName, SimpleDrawMan, Handset, Tel, Address, SimpleAddress) values ('S1', '王芳', '王', '13900000000', '027-8888', '武汉市江汉区建设路1号', '武汉')");
    }

    void closeWindows()
    {
        host->area()->closeAllSubWindows();
        ChildWindowHost::settle();
    }

    qint64 consignor(const QString &no, const QString &name)
    {
        // Starts the consignor with a zero balance; the returned CustomerID is what waybills and
        // payments refer to.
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
        // Defaults to 09:00, well inside the day, unless a test names 23:59 or 00:00 to probe the
        // edges of a day.
        return QDateTime(today.addDays(dayOffset), QTime(hour, minute));
    }

    qint64 waybill(qint64 customer, const QDateTime &when, const QString &settlement, double total,
                   const QVariant &goodsValue = {})
    {
        BusinessEntry::Waybill w;
        w.customerId = customer;
        w.submitted = when;
        w.settlement = settlement;
        w.total = total;
        w.ownerId = headOffice;
        w.goodsValue = goodsValue;
        return BusinessEntry::registerWaybill(*db, w);
    }

    // The freight is what the waybills loaded charge.
    qint64 shipment(qint64 driverId, const QDateTime &when, const QVariant &owed, double prepaid,
                    const QList<qint64> &waybills = {})
    {
        BusinessEntry::Shipment s;
        s.driverId = driverId;
        s.shipped = when;
        s.driversFreight = owed;
        s.prepaid = prepaid;
        // Freight is the sum of TotalCharge as stored for each listed waybill, read one at a time.
        // For example, waybills of 100, 500 and 300 give 900, and an empty list adds nothing.
        for (const qint64 id : waybills)
            s.freight += db->scalar("select TotalCharge from Work_SubmitBill where SubmitBillID = :id", {{"id", id}}).toDouble();
        return BusinessEntry::ship(*db, s, waybills);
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

    // A cash-on-delivery waybill arrived and settled as `settlement` with `value` collected.
    void arrive(qint64 waybillId, const QString &settlement, const QString &value, int dayOffset)
    {
        // Fails the calling test if confirmArrival refuses the settlement; the arrival is booked
        // to the head office under the fixed operator.
        QVERIFY(confirmArrival(*db, {int(waybillId), value, settlement, headOffice, today.addDays(dayOffset),
                                     QStringLiteral("张三")}));
    }

    // Each row as "value|value|…" of the fields in the grid's texts.
    static QStringList rows(const DataGrid *grid, const QStringList &fields)
    {
        QStringList out;
        // One string per grid row, in grid order, made of the named fields' cell texts joined by
        // '|', e.g. "K1|500.00"; an empty grid gives an empty list.
        for (int row = 0; row < grid->rowCount(); ++row) {
            QStringList cells;
            for (const QString &field : fields)
                cells << grid->cellText(row, grid->columnIndex(field));
            out << cells.join(u'|');
        }
        return out;
    }
};
