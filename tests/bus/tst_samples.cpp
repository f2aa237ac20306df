/*
 * Checks how a task thread turns sample frames into values: decoding, conversion with a factor for
 * each receiver, and collection until every wanted receiver has its count or the time runs out.
 * Frames reach the thread in two ways: put into its buffer before the run, or sent by the bench's
 * simulated receivers after rxSet and rxStart. Failures are read back as error texts and compared
 * line by line, so these tests also fix the wording of the messages. The factors live in a shared
 * instance, which is cleared before each test.
 */
#include "support/BusBench.h"
#include "support/ProcedureThread.h"

#include "SimulatedReceiver.h"

#include "bus/Assistant.h"
#include "bus/ReceiversData.h"
#include "model/DeviceInfo.h"
#include "model/Factors.h"
#include "model/Hardware.h"

#include <QtTest>

#include <initializer_list>

namespace {

// An error text is one string: its first line is the general message, the next the failing call,
// the last the unit or the frame that was awaited.
QStringList lines(const QString& text)
{
    return text.split(QLatin1Char('\n'));
}

QCanBusFrame frame(quint32 identifier, std::initializer_list<quint8> payload)
{
    QByteArray bytes;
    for (const quint8 value : payload)
        bytes.append(char(value));
    return QCanBusFrame(identifier, bytes);
}

QCanBusFrame sample(quint32 receiver, qint32 value)
{
    // The mask cuts the sign extension off, leaving 24-bit two's complement, which goes out high
    // byte first: -2 becomes 0xFFFFFE and is sent as FF FF FE.
    const quint32 raw = quint32(value) & 0xFFFFFFu;
    return frame(receiver, {0x4A, quint8(raw >> 16), quint8(raw >> 8), quint8(raw)});
}

using Identifiers = QSet<unsigned char>;
using Samples = QVector<float>;

// Long enough never to run out while samples are on their way.
constexpr quint16 Patient = 30000;
// For collections meant to end by time-out: every frame is in the buffer
// before the thread starts, so the wait only has to outlast the first look.
constexpr quint16 Ample = 1000;

} // namespace

// Lets test data columns such as of4 hold these types. The macro has to stand at global scope,
// hence after the unnamed namespace.
Q_DECLARE_METATYPE(Identifiers)
Q_DECLARE_METATYPE(Samples)

class tst_Samples : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void decodesSigned24Bit();
    void conversion_data();
    void conversion();
    void conversionWithoutFactors();

    void burst_data();
    void burst();
    void collectionWithoutFactors();
    void wrongCounts_data();
    void wrongCounts();
    void nothingArrives();
    void ignoredFrames();
    void controllerSamplesAreNotCollected();
};

// QtTest calls this before every test function and every data row. A factor left by an earlier
// test would otherwise let the tests for missing factors convert successfully.
void tst_Samples::init()
{
    Factors::instance()->clearHardwareIdentifiersFactors();
}

void tst_Samples::decodesSigned24Bit()
{
    ReceiversData data(4, 4);
    // Kept apart from the result of run(), which is true even for a procedure that fails, as the
    // error tests below show.
    bool collected = false;
    ProcedureThread collecting([&](ProcedureThread& self) {
        collected = self.rxGet(data, Patient, false);
        return collected;
    });
    BusBench bench;
    bench.attach(&collecting);
    // The largest and the smallest 24-bit value, then -1, which needs the sign extended over the
    // upper byte, and 0x000100, which would come out differently with the bytes in another order.
    // A float holds all four exactly, so comparing for equality is sound.
    collecting.updateCanBusFrameBuffer({frame(4, {0x4A, 0x7F, 0xFF, 0xFF}), frame(4, {0x4A, 0x80, 0x00, 0x00}),
                                        frame(4, {0x4A, 0xFF, 0xFF, 0xFF}), frame(4, {0x4A, 0x00, 0x01, 0x00})});
    QVERIFY(bench.run(collecting));
    QVERIFY(collected);
    QCOMPARE(data.receiverData(4), (Samples{8388607.0f, -8388608.0f, -1.0f, 256.0f}));
}

// The factor is 1000 in each row: 25 gives 25000, which receiver 5 limits to 20000 and receiver 4
// passes unchanged. For receiver 7, -19 gives -19000, just inside the limit.
void tst_Samples::conversion_data()
{
    QTest::addColumn<int>("receiver");
    QTest::addColumn<int>("sample");
    QTest::addColumn<float>("value");

    QTest::newRow("input voltage clamped high") << 5 << 25 << 20000.0f;
    QTest::newRow("input voltage clamped low") << 5 << -25 << -20000.0f;
    QTest::newRow("input voltage within range") << 7 << -19 << -19000.0f;
    QTest::newRow("output current not clamped") << 4 << 25 << 25000.0f;
    QTest::newRow("output current negative") << 4 << -25 << -25000.0f;
}

void tst_Samples::conversion()
{
    QFETCH(int, receiver);
    QFETCH(int, sample);
    QFETCH(float, value);

    // With the same factor everywhere, a difference between rows can come only from the receiver
    // and the sample.
    for (const unsigned char identifier : Assistant::receiversHardwareIdentifiers())
        Factors::instance()->addHardwareIdentifierFactor(identifier, 1000.0f);
    // Never started: rxConvert is called directly on the test's thread, so the procedure has
    // nothing to do.
    ProcedureThread thread([](ProcedureThread&) { return true; });
    float converted = 0.0f;
    QVERIFY(thread.rxConvert(quint8(receiver), sample, converted));
    QCOMPARE(converted, value);
}

void tst_Samples::conversionWithoutFactors()
{
    // A factor for receiver 4 must not serve receiver 6, which is the one converted below.
    Factors::instance()->addHardwareIdentifierFactor(4, 2.0f);
    ProcedureThread thread([](ProcedureThread&) { return true; });
    // A marker value: a failed conversion has to leave the output as it was.
    float converted = 7.0f;
    QVERIFY(!thread.rxConvert(6, 10, converted));
    QCOMPARE(converted, 7.0f);
    QCOMPARE(lines(thread.errorText()),
             (QStringList{QStringLiteral("Initialization error"),
                          QStringLiteral("UsualThread::rxConvert, hardwareIdentifier == 0x06, "
                                         "!Factors::instance()->hardwareIdentifierFactor(hardwareIdentifier, factor)"),
                          Hardware::DeviceInfo::longName(0, 6)}));
}

// The converted row applies the factors set in burst(): 101 * 0.5 = 50.5 for receiver 4 and -199 *
// 2 = -398 for receiver 5. Different factors would reveal a mix-up of the two receivers.
void tst_Samples::burst_data()
{
    QTest::addColumn<bool>("convert");
    QTest::addColumn<Samples>("of4");
    QTest::addColumn<Samples>("of5");

    QTest::newRow("raw") << false << Samples{100.0f, 101.0f, 102.0f} << Samples{-200.0f, -199.0f, -198.0f};
    QTest::newRow("converted") << true << Samples{50.0f, 50.5f, 51.0f} << Samples{-400.0f, -398.0f, -396.0f};
}

void tst_Samples::burst()
{
    QFETCH(bool, convert);
    QFETCH(Samples, of4);
    QFETCH(Samples, of5);

    Factors::instance()->addHardwareIdentifierFactor(4, 0.5f);
    Factors::instance()->addHardwareIdentifierFactor(5, 2.0f);
    BusBench bench;
    bench.instrument().receiver(4)->setSamples([](quint16 index) { return qint32(100 + index); });
    bench.instrument().receiver(5)->setSamples([](quint16 index) { return qint32(-200 + index); });
    const Identifiers receivers{4, 5};
    ReceiversData data(receivers, 3);
    // The count given to rxStart has to equal the one data was built with: fewer samples would
    // leave the collection waiting, and more would make the count wrong.
    ProcedureThread thread([&](ProcedureThread& self) {
        return self.rxSet(receivers, true) && self.rxStart(3) && self.rxGet(data, Patient, convert);
    });
    QVERIFY(bench.run(thread));
    QCOMPARE(bench.reports(), 1);
    QCOMPARE(data.receiverData(4), of4);
    QCOMPARE(data.receiverData(5), of5);
}

// The bus side works here and only the factor is missing, so the failure comes from converting a
// sample. That sample must not be stored unconverted, which the last check verifies.
void tst_Samples::collectionWithoutFactors()
{
    BusBench bench;
    ReceiversData data(Identifiers{5}, 2);
    ProcedureThread thread([&](ProcedureThread& self) {
        return self.rxSet(5, true) && self.rxStart(2) && self.rxGet(data, Patient, true);
    });
    QVERIFY(bench.run(thread));
    QCOMPARE(bench.errors(), 1);
    const QStringList text = lines(bench.error());
    QCOMPARE(text.first(), QStringLiteral("Initialization error"));
    QCOMPARE(text.last(), Hardware::DeviceInfo::longName(0, 5));
    QVERIFY(data.receiverData(5).isEmpty());
}

// Two samples are wanted from each receiver, and the count must match exactly: a third is as wrong
// as a missing second. When both receivers are wrong, the error names the lower identifier,
// whether it has too many or too few.
void tst_Samples::wrongCounts_data()
{
    QTest::addColumn<int>("samplesOf4");
    QTest::addColumn<int>("samplesOf5");
    QTest::addColumn<QString>("named");

    QTest::newRow("receiver 5 sends one more") << 2 << 3 << QStringLiteral("05");
    QTest::newRow("receiver 5 sends one fewer") << 2 << 1 << QStringLiteral("05");
    QTest::newRow("both short names the lower") << 1 << 1 << QStringLiteral("04");
    QTest::newRow("receiver 4 over, 5 short") << 3 << 1 << QStringLiteral("04");
}

void tst_Samples::wrongCounts()
{
    QFETCH(int, samplesOf4);
    QFETCH(int, samplesOf5);
    QFETCH(QString, named);

    BusBench bench;
    ReceiversData data(Identifiers{4, 5}, 2);
    // The time-out appears in the expected text as 1000, so a change to Ample has to be made there
    // too. Each row waits that time out.
    ProcedureThread thread([&](ProcedureThread& self) { return self.rxGet(data, Ample, false); });
    QList<QCanBusFrame> frames;
    for (int i = 0; i < samplesOf4; ++i)
        frames.append(sample(4, i));
    for (int i = 0; i < samplesOf5; ++i)
        frames.append(sample(5, -i));
    bench.attach(&thread);
    thread.updateCanBusFrameBuffer(frames);
    QVERIFY(bench.run(thread));
    QCOMPARE(bench.errors(), 1);
    QCOMPARE(lines(bench.error()),
             (QStringList{QStringLiteral("Can not receive frame"),
                          QStringLiteral("UsualThread::rxGet, t == 1000, time.elapsed() >= t"),
                          QStringLiteral("[0x%1|0x4a.0xXX.0xXX.0xXX]").arg(named)}));
    // What came stays collected.
    QCOMPARE(data.receiverData(4).size(), samplesOf4);
    QCOMPARE(data.receiverData(5).size(), samplesOf5);
}

// With no sample at all the error names 0xff instead of the lowest receiver, unlike the partial
// collections above. No factor is set although conversion is asked for; without a sample none is
// looked up.
void tst_Samples::nothingArrives()
{
    BusBench bench;
    ReceiversData data(Identifiers{4, 5}, 2);
    const quint16 timeOut = Assistant::measurementTimeout(2);
    ProcedureThread thread([&](ProcedureThread& self) { return self.rxGet(data, timeOut, true); });
    QVERIFY(bench.run(thread));
    QCOMPARE(bench.errors(), 1);
    QCOMPARE(lines(bench.error()),
             (QStringList{QStringLiteral("Can not receive frame"),
                          QStringLiteral("UsualThread::rxGet, t == %1, time.elapsed() >= t").arg(timeOut),
                          QStringLiteral("[0xff|0x4a.0xXX.0xXX.0xXX]")}));
}

void tst_Samples::ignoredFrames()
{
    BusBench bench;
    ReceiversData data(Identifiers{4}, 2);
    bool collected = false;
    ProcedureThread thread([&](ProcedureThread& self) {
        collected = self.rxGet(data, Patient, false);
        return collected;
    });
    bench.attach(&thread);
    // The values 1 to 6 and 66 mark the frames that must not count, so one taken by mistake would
    // show up in the result, where only 11 and 12 belong.
    thread.updateCanBusFrameBuffer({
        frame(4, {0x4A, 0x00, 0x00, 0x01, 0x00}), // 5 bytes
        frame(4, {0x4A, 0x00, 0x02}),             // 3 bytes
        frame(4, {0x4B, 0x00, 0x00, 0x03}),       // another code
        frame(8, {0x4A, 0x00, 0x00, 0x04}),       // no receiver
        frame(104, {0x4A, 0x00, 0x00, 0x05}),     // unit 4 of hub 1
        sample(0xEF, 6),                          // the transmitter controller
        sample(4, 11),
        sample(6, 66), // started but not collected
        sample(4, 12),
    });
    // Receiver 6's sample gets as far as the data object, which refuses it with this warning. The
    // expectation must be set before the run, and the test fails if the warning does not come.
    QTest::ignoreMessage(QtWarningMsg, "ReceiversData::addReceiverDatum, hardwareIdentifier == 0x06, "
                                       "!m_receiversData.contains(hardwareIdentifier)");
    QVERIFY(bench.run(thread));
    QVERIFY(collected);
    QCOMPARE(data.receiverData(4), (Samples{11.0f, 12.0f}));
}

void tst_Samples::controllerSamplesAreNotCollected()
{
    // Only receivers 4 to 7 are collected: a set that names the transmitter
    // controller is never full, even with its samples and its factor there.
    Factors::instance()->addHardwareIdentifierFactor(4, 0.5f);
    Factors::instance()->addHardwareIdentifierFactor(0xEF, 2.0f);
    BusBench bench;
    ReceiversData data(Identifiers{4, 0xEF}, 1);
    ProcedureThread thread([&](ProcedureThread& self) { return self.rxGet(data, Ample, true); });
    bench.attach(&thread);
    thread.updateCanBusFrameBuffer({sample(0xEF, 100), sample(4, 10)});
    QVERIFY(bench.run(thread));
    QCOMPARE(bench.errors(), 1);
    // Receiver 4 has its one sample, so the controller is the one named as missing.
    QCOMPARE(lines(bench.error()),
             (QStringList{QStringLiteral("Can not receive frame"),
                          QStringLiteral("UsualThread::rxGet, t == 1000, time.elapsed() >= t"),
                          QStringLiteral("[0xef|0x4a.0xXX.0xXX.0xXX]")}));
    // 10 * 0.5 = 5: the ordinary receiver in the same set is still collected and converted.
    QCOMPARE(data.receiverData(4), (Samples{5.0f}));
    QVERIFY(data.receiverData(0xEF).isEmpty());
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc include below is
// required because the Q_OBJECT class is declared in a source file.
QTEST_GUILESS_MAIN(tst_Samples)
#include "tst_samples.moc"
