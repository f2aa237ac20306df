/*
 * Holds BodyStream::read against Qt's own stream operators by running both over the same bytes. A
 * table row carries a comparison bound to one field type, the field's bytes, and whether they
 * begin with a count. From these the test makes cut, complete and miscounted bodies and runs each
 * on a good stream and on one that has already failed. Both streams must be customized alike
 * before reading. A separate test limits how much room a false count may claim.
 */
#include "support/MessageSamples.h"

#include "messages/BodyStream.h"
#include "messages/HubElectrode.h"
#include "messages/SensorsData.h"
#include "model/Customize.h"

#include <QtTest>

namespace {

using ElectrodePair = QPair<HubElectrode, HubElectrode>;
using SampleLists = QList<QVector<float>>;

// Follows the field as a 16-bit number; if a reader stops too early or too late, this number comes
// out wrong.
const QByteArray Marker = hex("BE EF");
// An odd string count: leaves the stream failed before the field under test.
const QByteArray EarlierFailure = hex("00 00 00 01");

// Customizes the stream in place and passes the pointer on, so it can be used inside an expression
// or with the result ignored.
QDataStream* prepared(QDataStream* stream)
{
    return Customize::customizeDataStream(stream);
}

// Produces the table's bytes and also serves to compare decoded values, so the field types need no
// equality operator and a null string stays distinct from an empty one.
template <typename T>
QByteArray encoded(const T& value)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    BodyStream::write(*prepared(&stream), value);
    return bytes;
}

// Reads one field and a number behind it with our reader and with Qt's own
// operator, and tells whether both end alike: value, status, position and
// the number behind.
using Comparison = std::function<void(const QByteArray& body, bool afterFailure)>;

// T is named by the caller and disappears into the std::function, which lets one table column hold
// comparisons for all the field types.
template <typename T>
Comparison sameAsQt()
{
    return [](const QByteArray& body, bool afterFailure) {
        QDataStream ours(body);
        QDataStream qts(body);
        prepared(&ours);
        prepared(&qts);
        // The caller must have put EarlierFailure in front of the body. Both readers fail on that
        // string, and the field is then read from a stream whose status is already bad.
        if (afterFailure) {
            QString skipped;
            BodyStream::read(ours, skipped);
            qts >> skipped;
        }
        // The braces start plain numbers at zero, so a failed read cannot leave an undefined value
        // to compare.
        T ourValue{};
        T qtValue{};
        quint16 ourMarker = 0;
        quint16 qtMarker = 0;
        BodyStream::read(ours, ourValue);
        qts >> qtValue;
        // Checked before the marker is read, because a failure there could hide a difference left
        // by the field itself.
        QCOMPARE(ours.status(), qts.status());
        BodyStream::read(ours, ourMarker);
        qts >> qtMarker;
        QCOMPARE(encoded(ourValue).toHex(' '), encoded(qtValue).toHex(' '));
        QCOMPARE(ourMarker, qtMarker);
        QCOMPARE(ours.status(), qts.status());
        // Even after a failure both readers must have consumed the same number of bytes.
        QCOMPARE(ours.device()->pos(), qts.device()->pos());
    };
}

// T follows the argument's type, so values need their exact field type: the empty string is
// wrapped in QString because a bare QLatin1String would select another one.
template <typename T>
void addRow(const char* name, const T& value, bool counted)
{
    QTest::newRow(name) << sameAsQt<T>() << encoded(value) << counted;
}

// For bytes given by hand, such as odd string counts or repeated set members.
template <typename T>
void addRawRow(const char* name, const QByteArray& bytes)
{
    QTest::newRow(name) << sameAsQt<T>() << bytes << true;
}

SensorsData sensorsData()
{
    SensorsData data;
    data.setExternalSupplyVoltage(12000.0f);
    data.setBatteryCharge(true);
    return data;
}

} // namespace

Q_DECLARE_METATYPE(Comparison)

class TestBodyStream : public QObject
{
    Q_OBJECT

private slots:
    void readsAsQtDoes_data();
    void readsAsQtDoes();
    void reservationBoundedByTheBytesLeft();
};

void TestBodyStream::readsAsQtDoes_data()
{
    QTest::addColumn<Comparison>("comparison");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("counted"); // begins with a count or length

    addRow("bool", true, false);
    // 02 is neither of the usual bool bytes; both readers must turn it into the same value.
    addRawRow<bool>("bool from 0x02", hex("02"));
    addRow("quint32", quint32(0x01020304), false);
    addRow("float", 0.1f, false);
    addRow("string", QStringLiteral("AB\u00e9"), true);
    addRow("null string", QString(), true);
    addRow("empty string", QString(QLatin1String("")), true);
    addRawRow<QString>("odd string count", hex("00000003 0041 00"));
    addRow("byte array", QByteArray("\x00\x01\xFF", 3), true);
    addRow("null byte array", QByteArray(), true);
    addRow("empty byte array", QByteArray(""), true);
    addRow("string list", QStringList{QStringLiteral("a"), QString(), QLatin1String("")}, true);
    // Two strings are announced; the first is sound, the second has an odd count, so the failure
    // falls in the middle of the list.
    addRawRow<QStringList>("string list with an odd count", hex("00000002 00000002 0041 00000001 0042"));
    addRow("time stamps", QVector<unsigned int>{1, 0xFFFFFFFFu, 7}, true);
    addRow("samples", QVector<float>{0.1f, -2.5f}, true);
    addRow("sample lists", SampleLists{{1.0f}, {}, {2.0f, 3.0f}}, true);
    addRow("row and relay pairs", QVector<QPair<unsigned char, unsigned char>>{{1, 2}, {3, 4}}, true);
    addRow("rows", QVector<unsigned char>{9, 8}, true);
    addRow("electrode pair", ElectrodePair(HubElectrode(1, 2), HubElectrode(3, 4)), false);
    addRow("channel electrodes",
           QMap<unsigned char, ElectrodePair>{{0, {HubElectrode(0, 1), HubElectrode(0, 2)}},
                                              {2, {HubElectrode(1, 3), HubElectrode(1, 4)}}},
           true);
    // A QMultiMap accepts the second 5, where inserting into a QMap would replace 1.5f.
    QMultiMap<unsigned char, float> duplicateKeys;
    duplicateKeys.insert(5, 1.5f);
    duplicateKeys.insert(5, 2.5f);
    duplicateKeys.insert(1, -1.0f);
    addRow("factors with a duplicate key", QMap<unsigned char, float>(duplicateKeys), true);
    addRow("unit names", QMap<QString, QPair<bool, unsigned short>>{{QStringLiteral("B"), {true, 0x0102}},
                                                                    {QStringLiteral("A"), {false, 0}}},
           true);
    addRow("hub sensors", QMap<unsigned char, SensorsData>{{0, sensorsData()}, {1, SensorsData()}}, true);
    addRow("channel sample lists", QMap<unsigned char, SampleLists>{{0, {{1.0f}, {2.0f}}}, {1, {}}}, true);
    addRow("channel samples", QMap<unsigned char, QVector<float>>{{0, {1.0f, -1.0f}}, {2, {}}}, true);
    addRow("sensor numbers", QSet<unsigned char>{1, 2, 3}, true);
    // Three members are announced but 1 comes twice, so the finished set is smaller than its
    // count.
    addRawRow<QSet<unsigned char>>("sensor numbers with a duplicate", hex("00000003 01 01 02"));
    addRow("electrode", HubElectrode(1, 17), false);
    addRow("sensors data", sensorsData(), true);
}

// Every cut of the field, the whole field with the number behind it, and,
// where the field begins with a count, that count made 0xFFFFFFF0 (which
// Qt's own readers survive): each with and without an earlier failure.
void TestBodyStream::readsAsQtDoes()
{
    QFETCH(Comparison, comparison);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, counted);

    const QByteArray whole = bytes + Marker;
    QVector<QByteArray> bodies;
    // Both ends are included: a quint32 with its marker has 6 bytes and gives 7 bodies, from empty
    // to complete.
    for (int length = 0; length <= whole.size(); ++length)
        bodies << whole.left(length);
    if (counted)
        bodies << hex("FF FF FF F0") + whole.mid(4);

    for (const bool afterFailure : {false, true}) {
        for (const QByteArray& body : bodies) {
            const QByteArray full = afterFailure ? EarlierFailure + body : body;
            comparison(full, afterFailure);
            // A failed QCOMPARE leaves just the comparison function, so the loop has to ask for
            // the failure itself and stop, with the offending body in the log.
            if (QTest::currentTestFailed()) {
                qWarning("body %s", full.toHex(' ').constData());
                return;
            }
        }
    }
}

// Qt reserves the count it reads; ours must not ask for more room than the
// body could fill.
void TestBodyStream::reservationBoundedByTheBytesLeft()
{
    // The count claims 2147483632 numbers, about 8 GiB, while the 12 bytes behind it hold three.
    // Hence the limit of 3 on the capacity below.
    const QByteArray body = hex("7F FF FF F0 | 00000001 00000002 00000003");
    QDataStream stream(body);
    // Old contents show that a failed read empties the vector instead of leaving 1 and 2 in it.
    QVector<unsigned int> stamps{1, 2};
    BodyStream::read(*prepared(&stream), stamps);

    QVERIFY(stamps.isEmpty());
    QVERIFY2(stamps.capacity() <= 3, qPrintable(QString::number(stamps.capacity())));
    QCOMPARE(stream.status(), QDataStream::ReadPastEnd);
}

QTEST_GUILESS_MAIN(TestBodyStream)
#include "tst_bodystream.moc"
