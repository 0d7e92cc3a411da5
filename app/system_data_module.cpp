/*
 * Holds the system data of one connection: the Sys_TableDefines data set with its field labels and
 * visibility, and the bill numbering. The NoLength field checks every text typed into it.
 * GetNewBillNo passes straight to BillNumbering on the same database.
 */
#include "system_data_module.h"

#include "bill_numbering.h"
#include "data_module.h"
#include "dataset.h"

TDMXtgl::TDMXtgl(Database *db, QObject *parent) : QObject(parent), m_db(db), m_tableDefines(new DataSet(db, this))
{
    setObjectName(QStringLiteral("DMXtgl"));
    m_tableDefines->setObjectName(QStringLiteral("ADOQrTableDefines"));
    m_tableDefines->setSql(QStringLiteral("select * from Sys_TableDefines "));
    // Shown labels; the counters are kept by the numbering and not shown.
    const struct
    {
        const char *name;
        int size;
        const char16_t *label;
        bool shown;
    } fields[] = {
        {"TableName", 64, u"表名", true}, {"Description", 64, u"描述", true}, {"NextID", 0, u"初始ID号", false},
        {"Prefix", 32, u"前缀", true},    {"NextNo", 0, u"初始编号", false},  {"NoLength", 0, u"编号长度", true},
        {"Currentdate", 0, u"当前时间", false},
    };
    for (const auto &f : fields) {
        Field *field = m_tableDefines->addField(QString::fromLatin1(f.name), FieldType::Unknown, f.size);
        field->setDisplayLabel(QString::fromUtf16(f.label));
        // Hidden fields stay in the data set but are not shown.
        field->visible = f.shown;
    }
    // Typed text becomes the field's value only through this check. Example: " 8 " is stored as 8
    // when 8 is within MaxNoLength, while "0" or "abc" throws a DbError of kind InvalidValue.
    m_tableDefines->fieldByName(QStringLiteral("NoLength"))->onSetText = [](const Field &, const QString &text) {
        bool whole = false;
        const int length = text.trimmed().toInt(&whole);
        if (!whole || length < 1 || length > BillNumbering::MaxNoLength)
            throw DbError(QStringLiteral("编号长度必须是1到%1之间的整数！").arg(BillNumbering::MaxNoLength),
                          DbError::Kind::InvalidValue);
        return QVariant(length);
    };
}

QString TDMXtgl::GetNewBillNo(const QString &tableName, const QString &field)
{
    // Uses the module's own database, so the code comes from the same connection the module
    // belongs to.
    return BillNumbering::getNewBillNo(*m_db, tableName, field);
}

TDMXtgl &DMXtgl() { return dataModule<TDMXtgl>(); }
