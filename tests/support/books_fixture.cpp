/*
 * Builds and resets the money tests' database and turns query results into text that tests can
 * compare. open makes the program database and adds a second ledger owner once per test class.
 * reset clears the given tables plus the account, ledger and party tables, then inserts the four
 * parties and stores their new ids in the fixture's fields. rows and books read through
 * shownValue, so amounts, days and the server's today compare as stable text, while storedRows
 * keeps the raw values. failEachWriteInTurn arms the database's write-failure hook from 1 upward
 * and checks after each failure that the books are unchanged.
 */
#include "books_fixture.h"

#include "books_check.h"
#include "money.h"

#include <QTest>

namespace {

// Null gives an empty string, doubles go through Money::format, date-times keep only the day, and
// anything else uses QVariant's own text.
QString shownValue(const QVariant &v)
{
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::Double)
        return Money::format(v.toDouble());
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().toString("yyyy-MM-dd");
    return v.toString();
}

// Each record becomes one line: its values in column order, passed through text and joined with
// '|'; values "C001" and null under shownValue give "C001|".
QStringList joined(const QList<SqlRecord> &records, const std::function<QString(const QVariant &)> &text)
{
    QStringList out;
    for (const SqlRecord &r : records) {
        QStringList values;
        for (int i = 0; i < r.count(); ++i)
            values << text(r.value(i));
        out << values.join(u'|');
    }
    return out;
}

} // namespace

bool BooksFixture::open(QString *error)
{
    // On failure office stays 0 and nothing is inserted.
    if (!m_test.openProgramDatabase(error, QStringLiteral("pw"), false))
        return false;
    // Added once per class: reset never deletes from Work_ChargeOwn, so this owner survives every
    // test.
    office = db().insertReturningId("insert into Work_ChargeOwn (OwnName) values ('城东办事处')", {}, "OwnID");
    return true;
}

void BooksFixture::reset(const QStringList &tables)
{
    Database &d = db();
    // The caller's tables come first in the list, so their rows are deleted before those of the
    // shared tables.
    for (const QString &table :
         tables + QStringList{"Finace_ChargeCustomer", "Finace_ChargeDriver", "Finace_Mid_Client", "Finace_ChargeOwnItems",
                              "Info_Customer", "Info_DrawMan", "Info_Driver", "Info_Mid_Client"})
        d.execute(QStringLiteral("delete from %1").arg(table));
    // Renamed back on every reset, so a test that renames owner 1 does not carry that into the
    // next test; registerWaybill finds the head office by this name.
    d.execute("update Work_ChargeOwn set OwnName = '总公司' where OwnID = 1");
    // Each entry pairs a fixture field with its insert and the key column whose generated id is
    // written back into that field.
    const struct
    {
        qint64 *id;
        const char *insert;
        const char *key;
    } parties[] = {
        {&customer,
         "insert into Info_Customer (CustomerNo, CustomerName, ChargeType, SimpleCustomer, NowBalance) "
         "values ('C001', '宏远贸易', 0, '宏远', 0)",
         "CustomerID"},
        {&consignee,
         "insert into Info_DrawMan (DrawManNo, DrawManName, Tel, SimpleDrawMan) values ('S001', '李四', '020-1', '李四')",
         "DrawManID"},
        {&driver,
         "insert into Info_Driver (DriverNO, DriverName, EmpState, TotalChargeDriver) values ('D001', '王师傅', 0, 0)",
         "DriverID"},
        {&carrier,
         "insert into Info_Mid_Client (Mid_SName, Mid_Namecode, Mid_C, NowBalance) values ('顺达', 'M001', '顺达物流', 0)",
         "ID"},
    };
    for (const auto &party : parties)
        *party.id = d.insertReturningId(QString::fromUtf8(party.insert), {}, QString::fromLatin1(party.key));
}

QStringList BooksFixture::rows(const QString &sql, const SqlParams &params)
{
    // Read once per call; any shown value containing this text has it replaced, so a date-time on
    // the server's day reads "today", and so would a string that contains that day.
    const QString today = db().serverNow().toString("yyyy-MM-dd");
    return joined(db().rows(sql, params),
                  [&today](const QVariant &v) { return shownValue(v).replace(today, QStringLiteral("today")); });
}

QStringList BooksFixture::books(const QStringList &more)
{
    QStringList all;
    // The order is fixed: the four ledger tables by id, then the three balance columns, then the
    // caller's queries, so two calls compare as whole lists.
    for (const QString &sql : QStringList{"select * from Finace_ChargeCustomer order by ChargeID",
                                          "select * from Finace_ChargeDriver order by ChargeID",
                                          "select * from Finace_Mid_Client order by MidPayID",
                                          "select * from Finace_ChargeOwnItems order by ItemsID",
                                          "select CustomerID, NowBalance from Info_Customer order by CustomerID",
                                          "select DriverID, TotalChargeDriver from Info_Driver order by DriverID",
                                          "select ID, NowBalance from Info_Mid_Client order by ID"} +
                                  more)
        all << rows(sql);
    return all;
}

QString BooksFixture::discrepancies()
{
    QStringList out;
    for (const BooksDiscrepancy &d : checkBooks(db()))
        out << QStringLiteral("%1: %2 / %3").arg(d.party).arg(d.stored).arg(d.entries);
    return out.join(u'\n');
}

// A command with three writes fails at writes 1, 2 and 3 with a check after each, goes through at
// 4, and 3 is returned.
int BooksFixture::failEachWriteInTurn(const std::function<void()> &command, const std::function<QStringList()> &books)
{
    // The snapshot taken before any attempt is what every failed attempt must leave unchanged.
    const QStringList before = books();
    int failing = 1;
    for (;; ++failing) {
        db().failAtWrite(failing);
        try {
            command();
            break;
        } catch (const DbError &) {
        }
        // qVerify and qCompare record a failure in the running test and return false rather than
        // leaving the function, so the loop stops at the first broken check.
        if (!QTest::qVerify(!db().inTransaction(), "!inTransaction()", "", __FILE__, __LINE__) ||
            !QTest::qCompare(books(), before, "books()", "before", __FILE__, __LINE__))
            break;
    }
    // Set back to 0 before returning, so that the last count armed does not fail later statements
    // in the test.
    db().failAtWrite(0);
    // -1 also comes back when the test had already failed before this call.
    return QTest::currentTestFailed() ? -1 : failing - 1;
}

// Unlike rows there is no formatting: doubles, date-times and nulls keep QVariant's toString text,
// so differences below a cent or in the time of day also show.
QStringList storedRows(Database &db, const QStringList &queries)
{
    QStringList all;
    for (const QString &sql : queries)
        all << joined(db.rows(sql), [](const QVariant &v) { return v.toString(); });
    return all;
}
