/*
 * Builds the finance data sets and attaches their rules. New driver entries and transfers start
 * unconfirmed, and the owner ID fields of those sets show and accept owner names. The ledger gets
 * a calculated balance and refuses every post made outside a LedgerPostingScope. Owner names come
 * from a cache over the owner list that is read on first use and dropped whenever that list's rows
 * change, so the next lookup reads it again.
 */
#include "finance_data_module.h"

#include "data_module.h"
#include "dataset.h"
#include "dataset_link.h"
#include "money.h"

#include <QHash>
#include <QPointer>
#include <optional>

namespace {

// The names of the owner list by owner number, read once per change of the list.
struct OwnerNames
{
    // The owner list read; a disengaged byNumber marks the cache as stale.
    QPointer<DataSet> list;
    std::optional<QHash<qint64, QString>> byNumber;

    const QHash<qint64, QString> &names()
    {
        // Fills the map on first use, opening the list if needed and fetching all of its rows so
        // that owners not yet loaded are found.
        if (!byNumber) {
            byNumber.emplace();
            if (!list->isActive())
                list->open();
            list->fetchAll();
            const int number = list->fieldByName(QStringLiteral("OwnID"))->index();
            const int name = list->fieldByName(QStringLiteral("OwnName"))->index();
            for (qsizetype row = 0; row < list->rowCount(); ++row)
                byNumber->insert(list->valueAt(row, number).toLongLong(), list->valueAt(row, name).toString());
        }
        return *byNumber;
    }

    // An owner that is not in the list still shows its number, so that it can be traced.
    QString text(const QVariant &number)
    {
        if (number.isNull())
            return {};
        // A number with no owner in the list, such as the driver excluded from ADOQRChargeOwn,
        // shows as the number itself.
        return names().value(number.toLongLong(), number.toString());
    }

    // Reverse lookup by exact name; an unknown text gives a null QVariant.
    QVariant number(const QString &text)
    {
        const QHash<qint64, QString> &all = names();
        for (auto it = all.begin(); it != all.end(); ++it)
            if (it.value() == text)
                return it.key();
        return {};
    }
};

std::optional<QString> typedLedgerRowRefusal(const TDMCwgl &module)
{
    // The ledger takes a row only while a LedgerPostingScope is held on this module.
    if (module.ledgerPostingAllowed())
        return std::nullopt;
    return QStringLiteral("请先保存！");
}

QVariant rowBalance(const DataSet &ledger, qsizetype storeRow)
{
    // Rounded to the cent: FinanceIn 100 and FinanceOut 30.5 give 69.5.
    return Money::round(ledger.storeValue(storeRow, QStringLiteral("FinanceIn")).toDouble() -
                        ledger.storeValue(storeRow, QStringLiteral("FinanceOut")).toDouble());
}

void newEntryUnconfirmed(DataSet &entries) { entries.setValue(QStringLiteral("AffirmOK"), 0); }

} // namespace

TDMCwgl::TDMCwgl(Database *db, QObject *parent)
    : QObject(parent), m_db(db),
      m_chargeCustomer(makeDataSet("ADOQRChargeCustomer",
                                   QStringLiteral("select * From Finace_ChargeCustomer where CustomerID=:CustomerID order by ChargeDate"))),
      m_chargeDriver(makeDataSet("ADOQRChargeDriver",
                                 QStringLiteral("select * from Finace_ChargeDriver where DriverID=:DriverID order by FinanceDate"))),
      m_chargeOwnItems(makeDataSet("ADOQRChargeOwnItems", QStringLiteral("select * from Finace_ChargeOwnItems"))),
      m_chargeOwn(makeDataSet("ADOQRChargeOwn", QStringLiteral("select * from Work_ChargeOwn where OwnName<>'司机'"))),
      m_chargeOwnFlow(makeDataSet("ADOQRChargeOwnFlow", QStringLiteral("select * from Finace_ChargeOwnFlow")))
{
    setObjectName(QStringLiteral("DMCwgl"));
    // With null parameters the consignor and driver sets select no rows until a window sets the
    // party.
    m_chargeCustomer->setParam(QStringLiteral("CustomerID"), QVariant());
    m_chargeDriver->setParam(QStringLiteral("DriverID"), QVariant());

    m_chargeDriver->afterInsert = newEntryUnconfirmed;
    showOwnerNames(m_chargeDriver, {QStringLiteral("FromChargeOwnID")});

    Field *balance = m_chargeOwnItems->addCalculatedField(QStringLiteral("balance"), FieldType::Float, rowBalance);
    balance->setDisplayLabel(QStringLiteral("余额"));
    balance->displayFormat = QStringLiteral("0.00");
    m_chargeOwnItems->rowRefusal = [this](const DataSet &) { return typedLedgerRowRefusal(*this); };

    m_chargeOwnFlow->afterInsert = newEntryUnconfirmed;
    showOwnerNames(m_chargeOwnFlow, {QStringLiteral("FromOwnID"), QStringLiteral("ToOwnID")});

    m_chargeCustomer->open();
    m_chargeOwnItems->open();
}

DataSet *TDMCwgl::makeDataSet(const char *name, const QString &sql)
{
    auto *dataSet = new DataSet(m_db, this);
    dataSet->setObjectName(QString::fromLatin1(name));
    dataSet->setSql(sql);
    return dataSet;
}

// The fields are declared ahead of the statement's columns, so that the conversions stay
// with them when the data set opens.
void TDMCwgl::showOwnerNames(DataSet *dataSet, const QStringList &fields)
{
    // Each call gets its own cache, which a link on the owner list clears on any row change.
    auto owners = std::make_shared<OwnerNames>(OwnerNames{m_chargeOwn, std::nullopt});
    new DataSetLink(this, DataSetLink::rowChanges([owners] { owners->byNumber.reset(); }), m_chargeOwn);
    for (const QString &name : fields) {
        // Declared as integers because the stored value is the owner number; the text callbacks
        // convert only for display and entry.
        Field *f = dataSet->addField(name, FieldType::Integer);
        f->onGetText = [owners](const Field &, const QVariant &v) { return owners->text(v); };
        f->onSetText = [owners](const Field &, const QString &text) { return owners->number(text); };
    }
}

TDMCwgl &DMCwgl() { return dataModule<TDMCwgl>(); }
