/*
 * Pins down the bytes that messages and bare records encode to, and what decoding gives back.
 * Hand-written examples check both directions against fixed bytes, while the round trip sends each
 * entry of messageSamples() through encoding and decoding. A Codec hides whether a row holds a
 * message, with toByteArray and fromByteArray, or a record, with stream operators, so one test
 * body serves both. Streams for records must pass through Customize::customizeDataStream before
 * the first value. The remaining slots check codes, timeouts, single decoded fields, electrode
 * text and equality, and which sensors a SensorsData counts as set.
 */
#include "support/MessageSamples.h"

#include "messages/CancelReport.h"
#include "messages/CommandReport.h"
#include "messages/CommandTask.h"
#include "messages/EriReport.h"
#include "messages/EriTask.h"
#include "messages/ErrorReport.h"
#include "messages/FindReport.h"
#include "messages/FindTask.h"
#include "messages/HiddenReport.h"
#include "messages/HubElectrode.h"
#include "messages/InitializeTask.h"
#include "messages/LabReport.h"
#include "messages/ResistanceReport.h"
#include "messages/ResistanceTask.h"
#include "messages/SensorsData.h"
#include "messages/SettingsTask.h"
#include "messages/SpReport.h"
#include "messages/Task.h"
#include "model/Customize.h"

#include <QtTest>

namespace {

// How one example turns itself into bytes, and what decoding given bytes into
// a new value of its kind and encoding that again yields.
struct Codec {
    // Takes no argument because the example itself is stored inside the function.
    std::function<QByteArray()> encode;
    std::function<QByteArray(const QByteArray&)> decodeAndEncode;
};

// Deduces the concrete message type, which is copied into the first function and
// default-constructed in the second. The copy lets a row outlive the local variable it was made
// from.
template <typename Message>
Codec messageCodec(const Message& message)
{
    return {[message] { return message.toByteArray(); },
            [](const QByteArray& body) {
                // A new message, not the example, so a value that decoding misses cannot be
                // covered up by the example's own.
                Message decoded;
                decoded.fromByteArray(body);
                return decoded.toByteArray();
            }};
}

// Gives a record the bytes it would have inside a message body. The stream is customized before
// the write, as recordFrom() does before its read; the two must match or the bytes would be read
// in another format.
template <typename Record>
QByteArray recordBytes(const Record& record)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    Customize::customizeDataStream(&stream);
    stream << record;
    return bytes;
}

// The optional second argument is the value that the read overwrites. Passing a filled record
// shows whether old contents survive a read; without it the read starts from a default one.
template <typename Record>
Record recordFrom(const QByteArray& bytes, Record record = Record())
{
    QDataStream stream(bytes);
    Customize::customizeDataStream(&stream);
    stream >> record;
    return record;
}

template <typename Record>
Codec recordCodec(const Record& record)
{
    return {[record] { return recordBytes(record); },
            [](const QByteArray& bytes) { return recordBytes(recordFrom<Record>(bytes)); }};
}

// A QString as it travels: byte count, then UTF-16 big-endian.
QByteArray text(const char* latin1)
{
    // Latin-1 input gives one UTF-16 unit per character, so the byte count is twice the size: "AB"
    // becomes 00 00 00 04 00 41 00 42. Writing the numbers one by one keeps the expected bytes
    // independent of the string operator.
    const QString string = QString::fromLatin1(latin1);
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    Customize::customizeDataStream(&stream);
    stream << quint32(string.size() * 2);
    for (const QChar character : string)
        stream << quint16(character.unicode());
    return bytes;
}

} // namespace

// QCOMPARE finds this overload through its argument's namespace and uses it to print both
// electrodes on a mismatch. QTest takes over the returned buffer. The hub is printed as stored,
// from 0, whereas HubElectrode::toString(true) counts from 1.
char* toString(const HubElectrode& hubElectrode)
{
    return QTest::toString(QStringLiteral("HubElectrode(%1, %2)").arg(hubElectrode.hub()).arg(hubElectrode.electrode()));
}

// Needed to carry a Codec through a test table column. The macro has to stand at global scope,
// after the type is complete.
Q_DECLARE_METATYPE(Codec)

class TestBodies : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs a slot ending in _data before the slot it is named after, then runs that slot
    // once per row.
    void examples_data();
    void examples();
    void roundTrip_data();
    void roundTrip();
    void codesAndTimeouts_data();
    void codesAndTimeouts();
    void decodedFields();
    void hubElectrodeText_data();
    void hubElectrodeText();
    void hubElectrodeEquality();
    void sensorsDataSetters();
    void sensorsDataReadKeepsTheStreamSet();
};

// Values in a row must follow the order of these columns. The bars in the expected bytes separate
// fields.
void TestBodies::examples_data()
{
    QTest::addColumn<Codec>("codec");
    QTest::addColumn<QByteArray>("bytes");

    FindTask find;
    find.setIdentifier(1);
    QTest::newRow("FindTask") << messageCodec(find) << hex("00 00 00 01 00");

    // A float travels as an 8-byte double. 0.1f widens to 3FB99999A0000000, not to
    // 3FB999999999999A, which is the double nearest to 0.1. The eight zero bytes before it are the
    // identifier and an empty record list.
    HiddenReport tenth;
    tenth.setResistance(0.1f);
    QTest::newRow("float 0.1 widened") << messageCodec(tenth) << hex("00000000 | 00000000 | 3F B9 99 99 A0 00 00 00");

    // A text that was never set has the length FFFFFFFF, while an empty one has the length 0; the
    // next row shows the other case.
    LabReport unsetText;
    QTest::newRow("text never set") << messageCodec(unsetText) << hex("00000000 | 00000000 | 00000000 | FF FF FF FF");
    LabReport emptyText;
    emptyText.setText(QLatin1String(""));
    QTest::newRow("text empty, not null") << messageCodec(emptyText)
                                          << hex("00000000 | 00000000 | 00000000 | 00 00 00 00");

    // Keys are inserted as 0, 1, 2 but travel as 2, 1, 0, after a four-byte count. The two single
    // zero bytes before the count are the locale and the reset flag.
    InitializeTask threeKeys;
    threeKeys.setHardwareIdentifiersAssignedFactors({{0, 1.0f}, {1, 2.0f}, {2, 4.0f}});
    QTest::newRow("map from the largest key down")
        << messageCodec(threeKeys)
        << hex("00000000 | 00 | 00 | 00 00 00 03 | 02 4010000000000000 | 01 4000000000000000 | 00 3FF0000000000000");

    QTest::newRow("HubElectrode(1, 17)") << recordCodec(HubElectrode(1, 17)) << hex("01 11");
    // Unset values are still written: an empty sensor set (4 bytes), two voltages (16) and two
    // flags (2) make 22 bytes.
    QTest::newRow("SensorsData fresh") << recordCodec(SensorsData())
                                       << hex("00000000 | 0000000000000000 | 0000000000000000 | 00 | 00");
    // Setting one voltage adds its number, 0, to the set, so the record grows by one byte to 23,
    // and 12000 appears as 40C7700000000000.
    SensorsData external;
    external.setExternalSupplyVoltage(12000.0f);
    QTest::newRow("SensorsData external voltage")
        << recordCodec(external) << hex("00 00 00 01 | 00 | 40 C7 70 00 00 00 00 00 | 0000000000000000 | 00 | 00");

    // An electrode is two bytes, hub then electrode, so (0, 10) is 00 0A. Channel 1 comes before
    // channel 0, each key followed by its two electrodes, and the last byte is the flag left
    // unset.
    EriTask eri;
    eri.setIdentifier(7);
    eri.setAbHubsElectrodes({HubElectrode(0, 0), HubElectrode(0, 10)});
    eri.setChannelsMnHubsElectrodes({{0, {HubElectrode(0, 1), HubElectrode(0, 2)}},
                                     {1, {HubElectrode(0, 2), HubElectrode(0, 3)}}});
    QTest::newRow("EriTask")
        << messageCodec(eri) << hex("00 00 00 07 | 00 00 | 00 0A | 00 00 00 02 | 01 00 02 00 03 | 00 00 01 00 02 | 00");

    // The numbers come from the setters here, not from the constructor. Stackings take one byte,
    // delays and sample counts two, with pause before pulse: 20 is 00 14 and 40 is 00 28. The two
    // flags at the end are not set.
    SettingsTask settings;
    settings.setIdentifier(2);
    settings.setCoefficientOfVariation(0.1f);
    settings.setMaximumOutputPower(1e8f);
    settings.setMaximumStackings(5);
    settings.setMinimumStackings(3);
    settings.setOutputVoltage(100.0f);
    settings.setPauseDelay(20);
    settings.setPauseSamples(1);
    settings.setPulseDelay(40);
    settings.setPulseSamples(8);
    settings.setSelfPotentialSamples(5);
    QTest::newRow("SettingsTask defaults")
        << messageCodec(settings)
        << hex("00 00 00 02 | 3F B9 99 99 A0 00 00 00 | 41 97 D7 84 00 00 00 00 | 05 | 03 | 40 59 00 00 00 00 00 00 |"
               " 00 14 | 00 01 | 00 28 | 00 08 | 00 05 | 00 | 00");

    InitializeTask initialize;
    initialize.setIdentifier(3);
    initialize.setLocale(1);
    initialize.setHardwareIdentifiersAssignedFactors({{5, 1.5f}});
    QTest::newRow("InitializeTask")
        << messageCodec(initialize) << hex("00 00 00 03 | 01 | 00 | 00 00 00 01 | 05 | 3F F8 00 00 00 00 00 00");

    // Command and parameters are both null, hence two lengths of FFFFFFFF, followed by a two-byte
    // pause of 0.
    QTest::newRow("CommandTask not filled") << messageCodec(CommandTask())
                                            << hex("00 00 00 00 | FF FF FF FF | FF FF FF FF | 00 00");

    // With no fields of its own, the report is just the identifier and the record count.
    CancelReport cancel;
    cancel.setIdentifier(9);
    QTest::newRow("CancelReport") << messageCodec(cancel) << hex("00 00 00 09 00 00 00 00");

    ErrorReport error;
    error.setIdentifier(5);
    error.setErrorString(QStringLiteral("AB"));
    QTest::newRow("ErrorReport") << messageCodec(error) << hex("00 00 00 05 | 00 00 00 00 | 00 00 00 04 00 41 00 42");

    ResistanceReport resistance;
    resistance.setIdentifier(3);
    resistance.setResistance(1000.0f);
    QTest::newRow("ResistanceReport") << messageCodec(resistance)
                                      << hex("00 00 00 03 | 00 00 00 00 | 40 8F 40 00 00 00 00 00");

    // 00 02 is the sample number set above; the later 00 00 00 02 is the length of channel 0's
    // list. 1.0 and -1.0 differ in the sign bit alone, 3F against BF.
    SpReport sp;
    sp.setIdentifier(1);
    sp.setSamples(2);
    sp.setChannelsInputVoltageSamples({{0, {1.0f, -1.0f}}});
    QTest::newRow("SpReport") << messageCodec(sp)
                              << hex("00 00 00 01 | 00 00 00 00 | 00 02 | 00 00 00 01 | 00 | 00 00 00 02 |"
                                     " 3F F0 00 00 00 00 00 00 | BF F0 00 00 00 00 00 00");

    QTest::newRow("CommandReport result never set") << messageCodec(CommandReport())
                                                    << hex("00000000 | 00000000 | FF FF FF FF");

    // "[1] Transmitter" sorts after "[1] Supply manager", so it is written first. Each name is
    // followed by a one-byte state and a two-byte firmware number.
    FindReport findReport;
    findReport.setDevicesNamesStatesFirmwares({{QStringLiteral("[1] Supply manager"), {true, 0x0203}},
                                               {QStringLiteral("[1] Transmitter"), {false, 0}}});
    QTest::newRow("FindReport in descending name order")
        << messageCodec(findReport)
        << hex("00000000 | 00000000 | 00000002") + text("[1] Transmitter") + hex("00 | 0000")
               + text("[1] Supply manager") + hex("01 | 0203");

    // Starts from a filled report so that reset() has something to clear. The identifier 4, set
    // before the reset, survives it, while records, counts, lists and maps come out empty or zero.
    // The casts give messageCodec the concrete type that it has to copy and construct.
    auto eriReport = messageSample(QStringLiteral("EriReport")).filled();
    static_cast<EriReport&>(*eriReport).setIdentifier(4);
    static_cast<EriReport&>(*eriReport).reset();
    QTest::newRow("EriReport after reset")
        << messageCodec(static_cast<EriReport&>(*eriReport))
        << hex("00000004 | 00000000 | 00 | 0000 | 0000 | 00000000 00000000 | 00000000 00000000 00000000 00000000 |"
               " 00000000 00000000");
}

void TestBodies::examples()
{
    QFETCH(Codec, codec);
    QFETCH(QByteArray, bytes);

    // Encoding is checked first; decoding then starts from the hand-written bytes and not from
    // that result. Hex text makes a mismatch readable.
    QCOMPARE(codec.encode().toHex(' '), bytes.toHex(' '));
    QCOMPARE(codec.decodeAndEncode(bytes).toHex(' '), bytes.toHex(' '));
}

void TestBodies::roundTrip_data()
{
    QTest::addColumn<QString>("name");
    // Rows come from the shared table, so a message added there is tested here without further
    // change.
    for (const MessageSample& sample : messageSamples())
        QTest::newRow(qPrintable(sample.name)) << sample.name;
}

void TestBodies::roundTrip()
{
    QFETCH(QString, name);
    const MessageSample& sample = messageSample(name);
    const auto filled = sample.filled();
    const QByteArray body = filled->toByteArray();
    // If the filled body equalled the blank one, a decoder that did nothing would pass the checks
    // below.
    QVERIFY(body != sample.blank()->toByteArray());

    const auto decoded = sample.blank();
    decoded->fromByteArray(body);
    QCOMPARE(decoded->identifier(), filled->identifier());
    // Comparing encoded bytes covers the fields without needing an equality operator on the
    // messages.
    QCOMPARE(decoded->toByteArray().toHex(' '), body.toHex(' '));
}

void TestBodies::codesAndTimeouts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("timeout"); // -1 for a report

    // A task and its report share one code. 195 is missing from this table because ErrorReport has
    // no task and gets its own row below.
    const struct {
        const char* kind;
        int code;
        int timeout;
    } kinds[] = {{"Cancel", 192, 5000}, {"Command", 193, 5000}, {"Eri", 194, 0},         {"Find", 196, 5000},
                 {"Hubs", 197, 5000},   {"Initialize", 198, 5000}, {"Lab", 199, 0},    {"Resistance", 200, 5000},
                 {"Sensors", 201, 5000}, {"Settings", 202, 5000}, {"Sp", 203, 0},      {"Hidden", 204, 0}};
    for (const auto& kind : kinds) {
        // The joined names must match entries of messageSamples(); messageSample() ends the
        // program on a name it does not find.
        const QString task = QLatin1String(kind.kind) + QLatin1String("Task");
        const QString report = QLatin1String(kind.kind) + QLatin1String("Report");
        QTest::newRow(qPrintable(task)) << task << kind.code << kind.timeout;
        QTest::newRow(qPrintable(report)) << report << kind.code << -1;
    }
    QTest::newRow("ErrorReport") << QStringLiteral("ErrorReport") << 195 << -1;
}

void TestBodies::codesAndTimeouts()
{
    QFETCH(QString, name);
    QFETCH(int, code);
    QFETCH(int, timeout);

    const auto message = messageSample(name).blank();
    QCOMPARE(int(message->code()), code);
    // Samples are held as TaskReport, so the cast tells a task from a report. The comparison works
    // both ways: a report that turned out to be a Task fails as surely as a task that did not.
    // Reports leave the pointer null and skip the timeout.
    const auto* task = dynamic_cast<const Task*>(message.get());
    QCOMPARE(task != nullptr, timeout >= 0);
    if (task != nullptr)
        QCOMPARE(task->timeout(), timeout);
}

void TestBodies::decodedFields()
{
    FindTask find;
    // Hub 9 is set beforehand to show that decoding replaces it with the 0 from the body.
    find.setHub(9);
    find.fromByteArray(hex("00 00 00 01 00"));
    QCOMPARE(find.identifier(), 1u);
    QCOMPARE(int(find.hub()), 0);

    // A fresh task points at (255, 255). The body ends after the identifier, and the missing
    // electrode is read as (0, 0) instead of keeping that start value.
    ResistanceTask resistance;
    QCOMPARE(resistance.hubElectrode(), HubElectrode(255, 255));
    resistance.fromByteArray(hex("00 00 00 04"));
    QCOMPARE(resistance.identifier(), 4u);
    QCOMPARE(resistance.hubElectrode(), HubElectrode(0, 0));

    ResistanceReport tenth;
    tenth.setResistance(0.1f);
    ResistanceReport decoded;
    decoded.fromByteArray(tenth.toByteArray());
    // Widening to double and narrowing back gives the same float, although 0.1f is not exactly
    // 0.1.
    QCOMPARE(decoded.resistance(), 0.1f);
}

void TestBodies::hubElectrodeText_data()
{
    QTest::addColumn<int>("hub");
    QTest::addColumn<int>("electrode");
    QTest::addColumn<bool>("extended");
    QTest::addColumn<QString>("text");

    QTest::newRow("relay alone") << 0 << 5 << false << QStringLiteral("5");
    QTest::newRow("hub counted from 1") << 0 << 5 << true << QStringLiteral("1:5");
    QTest::newRow("electrode hub") << 2 << 33 << true << QStringLiteral("3:33");
    QTest::newRow("electrode hub, one hub in use") << 2 << 33 << false << QStringLiteral("33");
    // The hub number is raised by one for display in a type wider than a byte, so 255 becomes 256
    // and not 0.
    QTest::newRow("hub 255 does not wrap") << 255 << 0 << true << QStringLiteral("256:0");
}

void TestBodies::hubElectrodeText()
{
    QFETCH(int, hub);
    QFETCH(int, electrode);
    QFETCH(bool, extended);
    QFETCH(QString, text);

    // The table holds int because its columns are shared by plain literals; the values are
    // narrowed to bytes here.
    QCOMPARE(HubElectrode(quint8(hub), quint8(electrode)).toString(extended), text);
}

// Both operators are called on equal and on unequal pairs, since one could be wrong while the
// other is right. (0, 1) against (1, 0) catches a comparison that ignores which number is the hub.
void TestBodies::hubElectrodeEquality()
{
    QVERIFY(HubElectrode() == HubElectrode(0, 0));
    QVERIFY(!(HubElectrode() != HubElectrode(0, 0)));
    QVERIFY(HubElectrode(0, 1) != HubElectrode(1, 0));
    QVERIFY(!(HubElectrode(0, 1) == HubElectrode(1, 0)));
    QVERIFY(HubElectrode(1, 1) != HubElectrode(1, 2));
}

void TestBodies::sensorsDataSetters()
{
    SensorsData data;
    QVERIFY(data.sensors().isEmpty());
    data.setExternalSupplyVoltage(12000.0f);
    // A second call replaces the value but leaves a single entry in the set.
    data.setExternalSupplyVoltage(12500.0f);
    QCOMPARE(data.sensors(), (QSet<unsigned char>{0}));
    QCOMPARE(data.externalSupplyVoltage(), 12500.0f);

    data.setInternalSupplyVoltage(11000.0f);
    data.setCircuitBreaker(true);
    // Setting false still counts as set: membership follows the setter call, not the value.
    data.setBatteryCharge(false);
    QCOMPARE(data.sensors(), (QSet<unsigned char>{0, 1, 2, 3}));
    QCOMPARE(data.internalSupplyVoltage(), 11000.0f);
    QCOMPARE(data.circuitBreaker(), true);
    QCOMPARE(data.batteryCharge(), false);
    // Four bytes of count, four sensor numbers, two 8-byte voltages and two flags: 4 + 4 + 16 + 2
    // = 26.
    QCOMPARE(recordBytes(data).size(), 26);
}

void TestBodies::sensorsDataReadKeepsTheStreamSet()
{
    SensorsData full;
    full.setExternalSupplyVoltage(1.0f);
    full.setInternalSupplyVoltage(2.0f);
    full.setCircuitBreaker(true);
    full.setBatteryCharge(true);

    // The stream names sensor 1 alone, yet also carries 12000 V worth of external voltage digits
    // and a true battery flag. The set must be exactly {1}: neither merged with the four old
    // entries nor worked out from the values, which are themselves all replaced.
    const QByteArray bytes = hex("00 00 00 01 | 01 | 40 C7 70 00 00 00 00 00 | 0000000000000000 | 00 | 01");
    const SensorsData read = recordFrom(bytes, full);
    QCOMPARE(read.sensors(), (QSet<unsigned char>{1}));
    QCOMPARE(read.externalSupplyVoltage(), 12000.0f);
    QCOMPARE(read.internalSupplyVoltage(), 0.0f);
    QCOMPARE(read.circuitBreaker(), false);
    QCOMPARE(read.batteryCharge(), true);
}

QTEST_GUILESS_MAIN(TestBodies)
#include "tst_bodies.moc"
