#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

class Database;

// The scan of a waybill's signed return receipt, kept in the database (Work_ReceiptScan, one
// per waybill) so that every workstation sees it and backups carry it. Only images Qt can
// read and PDF files are taken, told by their content whatever their name.
namespace ReceiptScans {

constexpr qint64 MaxBytes = 10 * 1024 * 1024;

struct Scan
{
    QString fileName; // as it was attached, without its folder
    QString kind;     // the content's type: image/png, image/jpeg, application/pdf...
    QByteArray content;
    QString attachedBy;
    QDateTime attachedAt;

    bool isPdf() const;
};

// The file as a scan; none, with the reason for the user in *refusal, when it is larger than
// MaxBytes, cannot be read, or is neither a readable image nor a PDF.
std::optional<Scan> readFile(const QString &path, QString *refusal);

// The file name of the waybill's scan; none when it has none.
std::optional<QString> attachedName(Database &db, int submitBillId);
std::optional<Scan> load(Database &db, int submitBillId);

// Stores the scan as the waybill's in one transaction; `replacing` the scan the user was shown,
// else the waybill must have none. Refused with DbError (the message is for the user) when the
// waybill takes no receipt (not on a shipment, or no receipt asked for) or, not replacing,
// another workstation attached one meanwhile.
void store(Database &db, int submitBillId, const Scan &scan, bool replacing);

} // namespace ReceiptScans
