/*
 * Reads, checks, fetches and saves the scan of a waybill's signed return receipt. readFile turns a
 * file on disk into a Scan, judging size and type by its bytes, and leaves attachedBy and
 * attachedAt unset. store writes a Scan into Work_ReceiptScan only for a waybill that is on a
 * shipment and asks for a receipt. attachedName reads only the file name, and load reads the whole
 * row.
 */
#include "receipt_scans.h"

#include "database.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMimeDatabase>

namespace {

const QString Pdf = QStringLiteral("application/pdf");

// The content's type when it is a PDF or an image that really decodes.
std::optional<QString> kindOf(const QByteArray &content)
{
    // The type comes from the bytes alone, never from the file name. A PDF is accepted without
    // being opened; an image is accepted only if QImageReader decodes it from the in-memory
    // buffer.
    const QString kind = QMimeDatabase().mimeTypeForData(content).name();
    if (kind == Pdf)
        return kind;
    if (!kind.startsWith(QStringLiteral("image/")))
        return std::nullopt;
    QBuffer buffer;
    buffer.setData(content);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    if (reader.read().isNull())
        return std::nullopt;
    return kind;
}

} // namespace

namespace ReceiptScans {

bool Scan::isPdf() const { return kind == Pdf; }

std::optional<Scan> readFile(const QString &path, QString *refusal)
{
    const QFileInfo info(path);
    // The size is checked before reading, so an oversized file is never loaded. refusal must point
    // to a string, since each refusal writes through it.
    if (info.size() > MaxBytes) {
        *refusal = QStringLiteral("回单扫描件不能超过10MB。");
        return std::nullopt;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *refusal = QStringLiteral("无法读取文件“%1”：%2").arg(info.fileName(), file.errorString());
        return std::nullopt;
    }
    Scan scan;
    scan.fileName = info.fileName();
    // One byte past the limit is read so that growth is caught: a file of exactly MaxBytes at the
    // size check that has grown since returns MaxBytes + 1 bytes here and is refused.
    scan.content = file.read(MaxBytes + 1);
    if (scan.content.size() > MaxBytes) { // grew since its size was read
        *refusal = QStringLiteral("回单扫描件不能超过10MB。");
        return std::nullopt;
    }
    const std::optional<QString> kind = kindOf(scan.content);
    if (!kind) {
        *refusal = QStringLiteral("文件“%1”不是图片或PDF文件，不能作为回单扫描件。").arg(info.fileName());
        return std::nullopt;
    }
    scan.kind = *kind;
    return scan;
}

std::optional<QString> attachedName(Database &db, int submitBillId)
{
    const QVariant name =
        db.scalar("select FileName from Work_ReceiptScan where SubmitBillID = :id", {{"id", submitBillId}});
    // An invalid value means the waybill has no scan.
    return name.isValid() ? std::optional<QString>(name.toString()) : std::nullopt;
}

std::optional<Scan> load(Database &db, int submitBillId)
{
    const QList<SqlRecord> found =
        db.rows("select FileName, Kind, Content, AttachedBy, AttachedAt from Work_ReceiptScan where SubmitBillID = :id",
                {{"id", submitBillId}});
    if (found.isEmpty())
        return std::nullopt;
    const SqlRecord &r = found.first();
    // Values are taken by position, in the select's column order, which is also the order of
    // Scan's fields.
    return Scan{r.value(0).toString(), r.value(1).toString(), r.value(2).toByteArray(), r.value(3).toString(),
                r.value(4).toDateTime()};
}

void store(Database &db, int submitBillId, const Scan &scan, bool replacing)
{
    TransactionScope tx(db);
    // The delete and the insert share one transaction, so the old scan is removed only together
    // with the new one's commit.
    if (replacing)
        db.execute("delete from Work_ReceiptScan where SubmitBillID = :id", {{"id", submitBillId}});
    qint64 stored = 0;
    try {
        // Only a waybill on a shipment that asks for a receipt takes one: the 回单管理 list's.
        stored = db.execute("insert into Work_ReceiptScan (SubmitBillID, FileName, Kind, FileSize, Content, AttachedBy, "
                            "AttachedAt) select SubmitBillID, :name, :kind, :size, :content, :by, :at from Work_SubmitBill "
                            "where SubmitBillID = :id and ConsignBillID is not null and Need_R_Code = 1",
                            {{"id", submitBillId},
                             {"name", scan.fileName},
                             {"kind", scan.kind},
                             {"size", qint64(scan.content.size())},
                             {"content", scan.content},
                             {"by", scan.attachedBy},
                             {"at", scan.attachedAt}});
    } catch (const DbError &e) {
        // A unique violation on SubmitBillID means a scan for this waybill already exists, as when
        // another workstation attached one after the user looked.
        if (!e.isUniqueViolation())
            throw;
        throw DbError(QStringLiteral("其他用户刚为此托运单附加了回单扫描件，请先查看。"), DbError::Kind::Conflict);
    }
    // The insert copies from Work_SubmitBill, so it adds no row when the waybill is missing,
    // unshipped or takes no receipt.
    if (stored != 1)
        throw DbError(QStringLiteral("此托运单未发货或不需要回单，不能附加回单扫描件。"), DbError::Kind::InvalidValue);
    tx.commit();
}

} // namespace ReceiptScans
