/*
 * Builds the texts printed above the settlement grids, measuring widths in GBK bytes rather than
 * characters, so a Chinese character counts as two columns and an ASCII one as one.
 * settlementDetail notes the byte columns where the first line's date labels start and pads each
 * later line to them with fillTo, so the figure labels stand under the dates. receiptDetail and
 * statement use fixed runs of blanks only. Every figure is formatted by generalNumber.
 */
#include "statement_headings.h"

#include "gbk_codec.h"

namespace StatementHeadings {
namespace {
const QString DateFormat = QStringLiteral("yyyy-MM-dd");
const QString From = QStringLiteral("起始日期：");
const QString To = QStringLiteral("终止日期：");

qsizetype bytes(const QString &text) { return gbk::encode(text).size(); }

// Blanks until the line has `column` bytes.
QString &fillTo(QString &line, qsizetype column)
{
    // A line already at or past the column gets no blanks, so the next label follows straight on
    // with no gap.
    const qsizetype missing = column - bytes(line);
    if (missing > 0)
        line += QString(missing, u' ');
    return line;
}

QString blanks(int count) { return QString(count, u' '); }
} // namespace

// A negative zero compares equal to 0 and is replaced by 0.0, so a figure never prints as "-0".
QString generalNumber(double value) { return QString::number(value == 0 ? 0.0 : value, 'g', 15); }

QString settlementDetail(const QString &partyLabel, const QString &party, const QDate &from, const QDate &to,
                         const Figures &before, const Figures &current)
{
    QString first = partyLabel + party + blanks(26);
    // Example: partyLabel "托运人：" is 8 bytes and party "A01" is 3 bytes; with the 26 blanks the
    // start-date label begins at byte 37.
    const qsizetype fromColumn = bytes(first);
    first += From + from.toString(DateFormat) + blanks(23);
    const qsizetype toColumn = bytes(first);
    first += To + to.toString(DateFormat);

    // Each figure line puts its first label at column 0 and pads to fromColumn and toColumn before
    // the second and third. A number long enough to pass a column pushes the next label right.
    const auto line = [&](const QString &a, double x, const QString &b, double y, const QString &c, double z) {
        QString text = a + generalNumber(x);
        fillTo(text, fromColumn) += b + generalNumber(y);
        fillTo(text, toColumn) += c + generalNumber(z);
        return text;
    };
    // Starts empty and is padded to toColumn, so the overall debt (earlier plus current owed)
    // stands under the end-date label.
    QString total;
    fillTo(total, toColumn) += QStringLiteral("累计欠款：") + generalNumber(before.owed() + current.owed());
    return QStringList{first,
                       line(QStringLiteral("上期应付："), before.due, QStringLiteral("上期已付："), before.paid,
                            QStringLiteral("上期欠款："), before.owed()),
                       line(QStringLiteral("本期应付："), current.due, QStringLiteral("本期已付："), current.paid,
                            QStringLiteral("本期欠款："), current.owed()),
                       total}
        .join(u'\n');
}

QString receiptDetail(const QString &party, const QDate &from, const QDate &to)
{
    return QStringLiteral("托运人：") + party + blanks(26) + From + from.toString(DateFormat) + blanks(23) + To +
           to.toString(DateFormat);
}

QString statement(const QString &partyLabel, const QString &party, const QDate &from, const QDate &to,
                  double broughtForward, double current)
{
    return QStringLiteral("  ") + partyLabel + party + blanks(9) + From + from.toString(DateFormat) + blanks(9) + To +
           to.toString(DateFormat) + u'\n' + QStringLiteral("    上期欠款：") + generalNumber(broughtForward) + blanks(11) +
           QStringLiteral("本期欠款：") + generalNumber(current) + blanks(11) + QStringLiteral("合计：") +
           generalNumber(broughtForward + current);
}
} // namespace StatementHeadings
