// Rows are stored compactly; every value must come back exactly as it went in.
#include "row_codec.h"

#include "test_main.h"

#include <QtTest>
#include <cmath>
#include <limits>

class RowCodecTest : public QObject
{
    Q_OBJECT
private slots:
    // Integers sit on both sides of the signed 8-, 16- and 32-bit limits, plus the 64-bit minimum.
    // Reals include cent amounts whose value times 100 sits at the signed 16-bit limit (327.67,
    // 327.68) and the 32-bit limit (±21474836.48). They also include values with no short decimal
    // form, such as 1/3, 0.1 + 0.2 and the smallest subnormal 4.9e-324.
    void valuesComeBackExactly_data()
    {
        QTest::addColumn<QVariant>("value");
        const auto add = [](const char *name, const QVariant &v) { QTest::newRow(name) << v; };
        add("null", QVariant());
        for (qint64 v : {qint64(0), qint64(-128), qint64(127), qint64(128), qint64(-32769), qint64(2147483647),
                         qint64(2147483648LL), std::numeric_limits<qint64>::min()})
            QTest::addRow("int %lld", static_cast<long long>(v)) << QVariant(v);
        for (double v : {0.0, 20.0, 123.45, -5.5, 0.1 + 0.2, 1.005, 327.67, 327.68, -21474836.48, 21474836.48,
                         1e300, 1.0 / 3, 4.9e-324})
            QTest::addRow("real %.17g", v) << QVariant(v);
        // Compared bit for bit below, so it must not come back as +0.
        add("negative zero", QVariant(-0.0));
        // Texts that look like dates, or nearly, must come back as the same text with the Text
        // tag, not as a date value.
        add("date text", QVariant(QStringLiteral("2026-03-04 05:06:07")));
        add("date text out of range", QVariant(QStringLiteral("0000-99-99 99:99:99")));
        add("almost a date", QVariant(QStringLiteral("2026-03-04 05:06:0x")));
        add("date with T", QVariant(QStringLiteral("2026-03-04T05:06:07")));
        add("chinese", QVariant(QStringLiteral("沐岩汽车货运 托运单")));
        add("long text", QVariant(QString(300, QChar(u'货'))));
        add("empty text", QVariant(QString("")));
        // Embedded zero bytes must survive, under the Bytes tag.
        add("bytes", QVariant(QByteArray("\0\1\2", 3)));
    }
    void valuesComeBackExactly()
    {
        QFETCH(QVariant, value);
        QByteArray row;
        // The value sits between two neighbours, so decoding field 1 must find its exact start and
        // end. The checks on fields 0 and 2 at the end show its encoding did not disturb them.
        RowCodec::appendInt(row, 7);
        RowCodec::appendVariant(row, value);
        RowCodec::appendText(row, "end", 3);
        // Unknown gives the decoder no type hint, so the stored tag alone must decide the type.
        const QVariant back = RowCodec::valueAt(row, 1, FieldType::Unknown);
        QCOMPARE(back.isNull(), value.isNull());
        if (value.typeId() == QMetaType::Double) {
            QCOMPARE(back.typeId(), QMetaType::Double);
            const double a = value.toDouble(), b = back.toDouble();
            // QCOMPARE on doubles is fuzzy; comparing the bytes tells -0.0 from 0.0 and catches
            // any change in the last bit.
            QVERIFY2(std::memcmp(&a, &b, sizeof a) == 0, qPrintable(QString::number(b, 'g', 17)));
        } else if (!value.isNull()) {
            QCOMPARE(back.toString(), value.toString());
            // Every non-null row that is neither bytes, text nor a double is an integer, so it
            // must carry the Int tag.
            QCOMPARE(RowCodec::tagAt(row, 1), value.typeId() == QMetaType::QByteArray ? RowCodec::Bytes
                                              : value.typeId() == QMetaType::QString  ? RowCodec::Text
                                                                                      : RowCodec::Int);
        }
        QCOMPARE(RowCodec::valueAt(row, 0, FieldType::Integer).toLongLong(), 7);
        QCOMPARE(RowCodec::valueAt(row, 2, FieldType::String).toString(), QStringLiteral("end"));
    }

    void storeKeepsRowsApartAndReplacesThem()
    {
        // A 3 MiB row (3 << 20 bytes) among 5000 small ones checks that rows stay apart. set then
        // replaces one row without touching its neighbour.
        RowStore store;
        const QByteArray big(3 << 20, 'x');
        for (int i = 0; i < 5000; ++i)
            store.push_back(i == 10 ? big : QByteArray::number(i));
        QCOMPARE(store.size(), 5000);
        QCOMPARE(store[10], big);
        QCOMPARE(store[4999], QByteArray("4999"));
        store.set(3, "three");
        QCOMPARE(store[3], QByteArray("three"));
        QCOMPARE(store[4], QByteArray("4"));
        store.clear();
        QVERIFY(store.empty());
    }
};

FREIGHT_TEST_MAIN(RowCodecTest)
#include "test_row_codec.moc"
