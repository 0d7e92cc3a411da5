#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class SqlDialect;

// A table in neutral form; each database maps the column types to its own.
enum class ColumnType { Identity, Integer, Float, Text, LongText, DateTime, Bit };

struct ColumnDef
{
    QString name;
    ColumnType type = ColumnType::Text;
    int size = 0;         // Text only
    bool notNull = false;
    QString defaultValue; // an SQL literal valid on both databases, e.g. "0" or "''"
};

struct IndexDef
{
    QString name;
    QStringList columns;
    bool unique = false;
    bool ignoreCase = false; // texts that differ only in letter case count as equal
};

struct TableDef
{
    QString name;
    QList<ColumnDef> columns;
    QStringList primaryKey; // not needed when a column is the identity key
    QList<IndexDef> indexes;

    QStringList createStatements(const SqlDialect &dialect) const;
};
