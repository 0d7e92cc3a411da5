#pragma once

#include <QDate>
#include <QString>

// The texts printed above the grids of the settlement statistics and statements.
namespace StatementHeadings {
// The shortest decimal form with up to 15 significant digits: 1234.5, 100, 0.25.
QString generalNumber(double value);

// What a party came to owe and paid in a period.
struct Figures
{
    double due = 0;
    double paid = 0;
    double owed() const { return due - paid; }
};

// The four lines of a settlement detail printout: the party and the range, the figures
// before the range, those of the range and the debt in all. The labels of lines 2 to 4
// start at the byte columns (in GBK, as the printout was laid out) of the date labels.
QString settlementDetail(const QString &partyLabel, const QString &party, const QDate &from, const QDate &to,
                         const Figures &before, const Figures &current);
// The one line of the return-receipt detail printout.
QString receiptDetail(const QString &party, const QDate &from, const QDate &to);
// The two lines of a statement: the party and the range, the debt brought forward, that of
// the range and their sum.
QString statement(const QString &partyLabel, const QString &party, const QDate &from, const QDate &to,
                  double broughtForward, double current);
} // namespace StatementHeadings
