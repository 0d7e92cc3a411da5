#pragma once

#include "database.h"
#include "dataset.h"

#include <QDateTime>
#include <algorithm>

// A small waybill-like table for the search: texts with the characters a "like" pattern
// treats specially, a coded column, numbers, dates and nulls, and two fields sharing a
// label. The same rows can be had in memory (MemTable) to search them on the client.
namespace SearchFixture {

inline const QString Table = QStringLiteral("T_Search");

inline TableDef table()
{
    using T = ColumnType;
    return {Table,
            {{"Id", T::Identity},
             ColumnDef{"BillCode", T::Text, 20}.labelled("单号"),
             ColumnDef{"Name", T::Text, 64}.labelled("货物|名称"),
             ColumnDef{"CustomerID", T::Integer}.labelled("托运人"),
             ColumnDef{"CustomerMan", T::Text, 64}.labelled("托运人"),
             ColumnDef{"ChargeType", T::Integer}.labelled("计费方式").coded({{0, "重量"}, {1, "体积"}, {2, "面议"}}),
             ColumnDef{"Weight", T::Float}.labelled("重量"),
             ColumnDef{"Amount", T::Integer}.labelled("件数"),
             ColumnDef{"SubmitDate", T::DateTime}.labelled("日期"),
             ColumnDef{"Remark", T::Text, 2000}.labelled("备注")}};
}

struct Row
{
    const char *code;
    const char *name;
    int customer;
    const char *customerMan;
    int charge;
    QVariant weight;
    int amount;
    QVariant date;
};

inline QDateTime at(int month, int day, int hour = 0, int minute = 0)
{
    return QDateTime(QDate(2025, month, day), QTime(hour, minute));
}

inline QList<Row> rows()
{
    return {{"A01", "张三", 1, "李四", 0, 100.0, 5, at(3, 5, 9, 30)},
            {"A02", "张三丰", 2, "张三", 1, 250.5, 12, at(3, 5, 18)},
            {"A03", "王五", 3, "王五", 2, 80.0, 1, at(3, 6)},
            {"A04", "50%折扣", 1, "赵六", 0, 10.0, 3, at(4, 1, 12)},
            {"A05", "a_b", 4, "钱七", 0, 20.0, 2, at(4, 2)},
            {"A06", "x\\y", 4, "钱七", 0, 30.0, 2, at(4, 3)},
            {"A07", "O'Brien", 5, "孙八", 2, 40.0, 7, at(4, 4)},
            {"A08", "axb", 5, "孙八", 0, 50.0, 8, at(4, 5)},
            {"A09", "50折扣", 6, "周九", 0, 60.0, 9, at(4, 6)},
            {"A10", "空", 6, "周九", 1, QVariant(), 0, QVariant()}};
}

// Creates the table with its rows and teaches the connection its description.
inline void create(Database &db)
{
    const TableDef def = table();
    db.registerTables({def});
    db.execute(QStringLiteral("drop table if exists ") + Table);
    for (const QString &sql : def.createStatements(db.dialect()))
        db.execute(sql);
    for (const Row &r : rows())
        db.execute(QStringLiteral("insert into T_Search (BillCode, Name, CustomerID, CustomerMan, ChargeType, Weight, "
                                  "Amount, SubmitDate) values (:c, :n, :cu, :cm, :ch, :w, :a, :d)"),
                   {{"c", r.code}, {"n", QString::fromUtf8(r.name)}, {"cu", r.customer},
                    {"cm", QString::fromUtf8(r.customerMan)}, {"ch", r.charge}, {"w", r.weight},
                    {"a", r.amount}, {"d", r.date}});
}

inline void openList(DataSet &list)
{
    list.setSql(QStringLiteral("select * from T_Search order by BillCode"));
    list.open();
}

// The same fields and rows in memory, the coded column converting as the table's does.
inline void copyToMemory(DataSet &from, MemTable &to)
{
    for (int i = 0; i < from.fieldCount(); ++i) {
        const Field *f = from.field(i);
        Field *copy = to.addField(f->name(), f->type(), f->size);
        copy->setDisplayLabel(f->displayLabel());
        copy->onGetText = f->onGetText;
        copy->onSetText = f->onSetText;
    }
    to.open();
    for (qsizetype p = 0; p < from.recordCount(); ++p) {
        to.append();
        for (int i = 0; i < from.fieldCount(); ++i)
            to.field(i)->setValue(from.valueAt(p, i));
        to.post();
    }
    to.first();
}

// Bill codes of the rows the data set shows, sorted.
inline QStringList codes(DataSet &list)
{
    QStringList out;
    const int code = list.fieldByName(QStringLiteral("BillCode"))->index();
    for (qsizetype p = 0; p < list.recordCount(); ++p)
        out << list.valueAt(p, code).toString();
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace SearchFixture
