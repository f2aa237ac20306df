/*
 * Drives simulated receivers with start and stop frames and checks the sample frames they send
 * back. Most tests follow one pattern: switch receivers on, call fence() so that the replies are
 * in, clear them, write a start frame, fence again and compare what arrived. A write changes the
 * receivers' state at once, but samples leave only later through the event loop, and several tests
 * depend on that gap. The timing arithmetic is tested on a bare SimulatedReceiver with instants
 * passed in, and just one test measures real time.
 */
#include "SimulatedEnvironment.h"
#include "SimulatedInstrument.h"
#include "SimulatedReceiver.h"
#include "model/Hardware.h"
#include "support/InstrumentBench.h"

#include <QTest>

#include <limits>
#include <memory>

// Lets the pacing be a column of the table in samplesDueFollowTheRate_data().
Q_DECLARE_METATYPE(SamplePacing)

namespace Receiver = Hardware::Receiver;

namespace {
// Broadcast frames of a burst; RSet for each receiver to take part.
void switchOn(InstrumentBench& bench, std::initializer_list<quint8> receivers)
{
    // The byte 1 switches the receiver on; switchingOffEndsTheBurst() sends 0 in its place. Each
    // receiver answers the command, so tests that count samples fence and clear before they start
    // a burst.
    for (const quint8 receiver : receivers)
        bench.command(0, receiver, Receiver::Command::RSet, receiver, InstrumentBench::bytes({1}));
}

// The count follows the command as two bytes, high byte first: 500 becomes 0x01, 0xF4. There is no
// identifier in between, and a frame that has one is ignored, as the last test shows.
QCanBusFrame start(quint16 samples)
{
    return InstrumentBench::broadcastFrame(InstrumentBench::bytes({Receiver::Command::RStart, samples >> 8, samples & 0xFF}));
}

QCanBusFrame stop()
{
    return InstrumentBench::broadcastFrame(InstrumentBench::bytes({Receiver::Command::RStop}));
}

// Every input measures the same.
class SteadyInputs : public SimulatedEnvironment
{
public:
    // With the fixed value of 300, whatever else turns up in a sample must come from the
    // receiver's swap, offset or clamping.
    double reading(quint8, const SimulatedCircuit&) override { return 300.0; }
};
} // namespace

// Receiver bursts: what RStart brings back, and how RStop ends it.
class tst_SimulatedSamples : public QObject
{
    Q_OBJECT

private slots:
    void burstComesFromTheReceiversThatAreOn();
    void sampleEncoding_data();
    void sampleEncoding();
    void surplusAndShortBursts_data();
    void surplusAndShortBursts();
    void offsetShiftsWhatTheReceiverMeasures();
    void stopEndsARunningBurst();
    void switchingOffEndsTheBurst();
    void samplesDueFollowTheRate_data();
    void samplesDueFollowTheRate();
    void burstAtTheReceiversRate();
    void startWithACommandIdentifierIsIgnored();
};

void tst_SimulatedSamples::burstComesFromTheReceiversThatAreOn()
{
    InstrumentBench bench;
    switchOn(bench, {4, 6});
    QVERIFY(bench.fence());
    bench.clearReceived();
    // Gives -20, -10, 0, 10, 20 for the indices 0 to 4, so both signs, the zero and the order of
    // the samples are visible in the payloads.
    bench.instrument().receiver(6)->setSamples([](quint16 index) { return qint32(index) * 10 - 20; });

    QVERIFY(bench.write(start(5)));
    // Never inside the write.
    QVERIFY(bench.received().isEmpty());
    QVERIFY(bench.fence());

    QCOMPARE(bench.received().size(), 10);
    QVERIFY(bench.receivedFrom(5).isEmpty());
    QVERIFY(bench.receivedFrom(7).isEmpty());
    const auto b = &InstrumentBench::bytes;
    // After the leading byte 0x4A come 24 bits in two's complement, high byte first: -20 is FF FF
    // EC and 10 is 00 00 0A.
    const QVector<QByteArray> fromSix{
        b({0x4A, 0xFF, 0xFF, 0xEC}), b({0x4A, 0xFF, 0xFF, 0xF6}), b({0x4A, 0, 0, 0}),
        b({0x4A, 0, 0, 0x0A}),       b({0x4A, 0, 0, 0x14})};
    QCOMPARE(InstrumentBench::payloads(bench.receivedFrom(6)), fromSix);
    // Receiver 4 was given no samples of its own and sends its standing value, 0x0003E8 or 1000,
    // five times.
    const QVector<QByteArray> fromFour(5, b({0x4A, 0x00, 0x03, 0xE8}));
    QCOMPARE(InstrumentBench::payloads(bench.receivedFrom(4)), fromFour);
    // Side by side, as the receivers sample together.
    QCOMPARE(bench.received().at(0).frameId(), 4u);
    QCOMPARE(bench.received().at(1).frameId(), 6u);
    QCOMPARE(bench.received().at(2).frameId(), 4u);
    // The burst ends by itself with the last sample asked for; no stop frame was sent.
    QVERIFY(!bench.instrument().receiver(4)->sampling());
}

// Covers both ends of the signed 24-bit range, -8388608 to 8388607, and readings beyond them.
// Clamping matters because cutting off the upper byte would change the value entirely: 9000000
// would read back as -7777216, and the largest qint32 as -1.
void tst_SimulatedSamples::sampleEncoding_data()
{
    QTest::addColumn<qint32>("reading");
    QTest::addColumn<QByteArray>("payload");

    const auto b = &InstrumentBench::bytes;
    QTest::newRow("largest") << qint32(8388607) << b({0x4A, 0x7F, 0xFF, 0xFF});
    QTest::newRow("smallest") << qint32(-8388608) << b({0x4A, 0x80, 0x00, 0x00});
    QTest::newRow("-1") << qint32(-1) << b({0x4A, 0xFF, 0xFF, 0xFF});
    QTest::newRow("0") << qint32(0) << b({0x4A, 0x00, 0x00, 0x00});
    QTest::newRow("300") << qint32(300) << b({0x4A, 0x00, 0x01, 0x2C});
    QTest::newRow("-300") << qint32(-300) << b({0x4A, 0xFF, 0xFE, 0xD4});
    QTest::newRow("clamped above") << qint32(9000000) << b({0x4A, 0x7F, 0xFF, 0xFF});
    QTest::newRow("clamped below") << qint32(-9000000) << b({0x4A, 0x80, 0x00, 0x00});
    QTest::newRow("clamped int max") << std::numeric_limits<qint32>::max() << b({0x4A, 0x7F, 0xFF, 0xFF});
    QTest::newRow("clamped int min") << std::numeric_limits<qint32>::min() << b({0x4A, 0x80, 0x00, 0x00});
}

void tst_SimulatedSamples::sampleEncoding()
{
    QFETCH(qint32, reading);
    QFETCH(QByteArray, payload);

    InstrumentBench bench;
    switchOn(bench, {7});
    QVERIFY(bench.fence());
    bench.clearReceived();
    bench.instrument().receiver(7)->setSamples([reading](quint16) { return reading; });
    QVERIFY(bench.write(start(1)));
    QVERIFY(bench.fence());

    QCOMPARE(bench.received().size(), 1);
    QCOMPARE(bench.received().first().frameId(), 7u);
    QCOMPARE(bench.received().first().payload(), payload);
}

// The number sent is asked plus surplus, but not below zero: 5 with a surplus of -2 gives 3, and 5
// with -10 gives none.
void tst_SimulatedSamples::surplusAndShortBursts_data()
{
    QTest::addColumn<int>("asked");
    QTest::addColumn<int>("surplus");
    QTest::addColumn<int>("sent");

    QTest::newRow("exact") << 5 << 0 << 5;
    QTest::newRow("two more") << 5 << 2 << 7;
    QTest::newRow("two fewer") << 5 << -2 << 3;
    QTest::newRow("nothing left") << 5 << -10 << 0;
    QTest::newRow("none asked") << 0 << 0 << 0;
    QTest::newRow("largest burst") << 500 << 0 << 500;
}

void tst_SimulatedSamples::surplusAndShortBursts()
{
    QFETCH(int, asked);
    QFETCH(int, surplus);
    QFETCH(int, sent);

    InstrumentBench bench;
    switchOn(bench, {4, 5});
    QVERIFY(bench.fence());
    bench.clearReceived();
    bench.instrument().receiver(5)->setSampleSurplus(surplus);
    QVector<quint16> indices;
    // Records each call, which shows that the function runs once per sample sent and that surplus
    // samples continue the count: seven sent for five asked have the indices 0 to 6.
    bench.instrument().receiver(5)->setSamples([&indices](quint16 index) {
        indices.append(index);
        return 0;
    });
    QVERIFY(bench.write(start(quint16(asked))));
    QVERIFY(bench.fence());

    QCOMPARE(bench.receivedFrom(5).size(), sent);
    // Receiver 4 keeps to the number asked, since a surplus belongs to one receiver and not to the
    // burst.
    QCOMPARE(bench.receivedFrom(4).size(), asked);
    QCOMPARE(indices.size(), sent);
    for (int i = 0; i < indices.size(); ++i)
        QCOMPARE(int(indices.at(i)), i);
}

void tst_SimulatedSamples::offsetShiftsWhatTheReceiverMeasures()
{
    InstrumentBench bench;
    bench.instrument().setEnvironment(std::make_shared<SteadyInputs>());
    switchOn(bench, {4, 5, 6, 7});
    // Swapping turns the 300 that receiver 5 measures into -300, which shows in which order swap
    // and offset are applied.
    QVERIFY(bench.command(0, 5, Receiver::Command::RSwap, 5, InstrumentBench::bytes({1})));
    QVERIFY(bench.fence());
    bench.clearReceived();
    bench.instrument().receiver(4)->setOffset(8388600);
    bench.instrument().receiver(5)->setOffset(20);
    bench.instrument().receiver(6)->setOffset(-20);
    bench.instrument().receiver(7)->setOffset(20);
    bench.instrument().receiver(7)->setSamples([](quint16) { return 7; });

    QVERIFY(bench.write(start(1)));
    QVERIFY(bench.fence());

    const auto b = &InstrumentBench::bytes;
    // Clamped to 24 bits; not swapped with the input; samples a test gave
    // go out as they are.
    QCOMPARE(InstrumentBench::payloads(bench.receivedFrom(4)), QVector<QByteArray>{b({0x4A, 0x7F, 0xFF, 0xFF})});
    // -300 + 20 = -280, or FF FE E8. If the swap applied to the offset as well, the result would
    // be -320.
    QCOMPARE(InstrumentBench::payloads(bench.receivedFrom(5)), QVector<QByteArray>{b({0x4A, 0xFF, 0xFE, 0xE8})});
    // 300 - 20 = 280, or 00 01 18. Receiver 7 below sends its 7 and not 27, because the offset
    // acts on measured values only.
    QCOMPARE(InstrumentBench::payloads(bench.receivedFrom(6)), QVector<QByteArray>{b({0x4A, 0x00, 0x01, 0x18})});
    QCOMPARE(InstrumentBench::payloads(bench.receivedFrom(7)), QVector<QByteArray>{b({0x4A, 0x00, 0x00, 0x07})});
}

void tst_SimulatedSamples::stopEndsARunningBurst()
{
    InstrumentBench bench;
    // The pacing has to be set before the start frame, so that the burst is spread over time and
    // still running when the stop arrives.
    bench.instrument().setSamplePacing(SamplePacing::AtRate);
    switchOn(bench, {4, 5});
    QVERIFY(bench.fence());
    bench.clearReceived();

    // At 50 per second this burst would run for ten seconds; it is stopped
    // before the event loop could take a single sample.
    QVERIFY(bench.write(start(500)));
    QVERIFY(bench.instrument().receiver(4)->sampling());
    QVERIFY(bench.write(stop()));
    QVERIFY(!bench.instrument().receiver(4)->sampling());
    QVERIFY(!bench.instrument().receiver(5)->sampling());
    // Gives a sample that was still on its way the chance to arrive, without which the empty list
    // would prove little.
    QVERIFY(bench.fence());
    QVERIFY(bench.received().isEmpty());

    // The next burst runs again.
    bench.instrument().setSamplePacing(SamplePacing::AllAtOnce);
    // Both receivers are still switched on, as a stop ends the burst and not their participation:
    // two samples from each make four frames.
    QVERIFY(bench.write(start(2)));
    QVERIFY(bench.fence());
    QCOMPARE(bench.received().size(), 4);
}

void tst_SimulatedSamples::switchingOffEndsTheBurst()
{
    InstrumentBench bench;
    bench.instrument().setSamplePacing(SamplePacing::AtRate);
    switchOn(bench, {4});
    QVERIFY(bench.write(start(500)));
    QVERIFY(bench.command(0, 4, Receiver::Command::RSet, 9, InstrumentBench::bytes({0})));
    QVERIFY(!bench.instrument().receiver(4)->sampling());
    QVERIFY(bench.fence());
    // Nothing was cleared here, so the two frames are the replies to switching on and to switching
    // off, with no sample between or after them.
    QCOMPARE(bench.receivedFrom(4).size(), 2);
    QCOMPARE(quint8(bench.receivedFrom(4).last().payload().at(0)), Receiver::Message::ReRSet);
}

// Instants are in nanoseconds. The rate codes 0, 1 and 2 stand for 50, 60 and 500 samples per
// second, and the number due is the elapsed time multiplied by the rate, rounded down and limited
// to the 10 asked for. At 500 per second, 19 ms give 9.5 and so 9.
void tst_SimulatedSamples::samplesDueFollowTheRate_data()
{
    QTest::addColumn<int>("rate");
    QTest::addColumn<SamplePacing>("pacing");
    QTest::addColumn<qint64>("after");
    QTest::addColumn<int>("due");

    constexpr qint64 Millisecond = 1000000;
    QTest::newRow("50/s at the start") << 0 << SamplePacing::AtRate << qint64(0) << 0;
    QTest::newRow("50/s before 20 ms") << 0 << SamplePacing::AtRate << 20 * Millisecond - 1 << 0;
    QTest::newRow("50/s at 20 ms") << 0 << SamplePacing::AtRate << 20 * Millisecond << 1;
    QTest::newRow("50/s at 100 ms") << 0 << SamplePacing::AtRate << 100 * Millisecond << 5;
    QTest::newRow("60/s before 50 ms") << 1 << SamplePacing::AtRate << 50 * Millisecond - 1 << 2;
    // Exactly three periods of 60 per second. Counting in a period rounded up to 16666667 ns would
    // put the third sample at 50000001 ns, one too late.
    QTest::newRow("60/s at 50 ms") << 1 << SamplePacing::AtRate << 50 * Millisecond << 3;
    QTest::newRow("500/s at 2 ms") << 2 << SamplePacing::AtRate << 2 * Millisecond << 1;
    QTest::newRow("500/s at 19 ms") << 2 << SamplePacing::AtRate << 19 * Millisecond << 9;
    QTest::newRow("500/s no more than asked") << 2 << SamplePacing::AtRate << 1000 * Millisecond << 10;
    QTest::newRow("all at once") << 0 << SamplePacing::AllAtOnce << qint64(0) << 10;
}

void tst_SimulatedSamples::samplesDueFollowTheRate()
{
    QFETCH(int, rate);
    QFETCH(SamplePacing, pacing);
    QFETCH(qint64, after);
    QFETCH(int, due);

    // Explicit instants on the receiver's own terms: no clock involved.
    SimulatedReceiver receiver(5);
    receiver.receive(InstrumentBench::bytes({Receiver::Command::RSet, 1, 1}));
    receiver.receive(InstrumentBench::bytes({Receiver::Command::RRate, 2, rate}));
    // Deliberately not zero, so that a calculation from the absolute instant instead of the time
    // since the start would give a wrong count.
    constexpr qint64 Start = 123456789;
    receiver.start(10, Start);
    QCOMPARE(receiver.samplesDue(Start + after, pacing), due);

    // What was sent is no longer due.
    for (int i = 0; i < due; ++i)
        receiver.takeSample();
    QCOMPARE(receiver.samplesDue(Start + after, pacing), 0);
    // Taking the tenth sample ends the burst; with fewer due it goes on.
    QCOMPARE(receiver.sampling(), due < 10);
}

void tst_SimulatedSamples::burstAtTheReceiversRate()
{
    InstrumentBench bench;
    bench.instrument().setSamplePacing(SamplePacing::AtRate);
    switchOn(bench, {4, 7});
    QVERIFY(bench.command(0, 4, Receiver::Command::RRate, 1, InstrumentBench::bytes({2})));
    QVERIFY(bench.command(0, 7, Receiver::Command::RRate, 2, InstrumentBench::bytes({2})));
    QVERIFY(bench.fence());
    bench.clearReceived();

    // Read before the write, so the measured span includes the whole burst.
    const qint64 started = bench.instrument().elapsed();
    QVERIFY(bench.write(start(10)));
    QVERIFY(bench.waitForFrames(20));
    QCOMPARE(bench.receivedFrom(4).size(), 10);
    QCOMPARE(bench.receivedFrom(7).size(), 10);
    // After the twenty frames awaited, the fence gives surplus ones time to show up, and the count
    // must still be 20.
    QVERIFY(bench.fence());
    QCOMPARE(bench.received().size(), 20);

    // The tenth sample is taken 20 ms after the start, never sooner.
    const QVector<RecordedFrame>& log = bench.instrument().frameLog().records();
    qint64 last = 0;
    // Keeps overwriting last, so it ends up with the time of the latest frame delivered from
    // receiver 4.
    for (const RecordedFrame& record : log) {
        if (record.direction == RecordedFrame::Direction::Delivered && record.frame.frameId() == 4u)
            last = record.time;
    }
    // Only a lower limit is checked: a busy machine may deliver later, but ten samples 2 ms apart
    // cannot be finished much before 20 ms.
    QVERIFY2(last - started >= 19, qPrintable(QString::number(last - started)));
}

void tst_SimulatedSamples::startWithACommandIdentifierIsIgnored()
{
    InstrumentBench bench;
    switchOn(bench, {4});
    QVERIFY(bench.fence());
    bench.clearReceived();
    // The 7 sits where other commands carry their identifier, which makes the frame one byte
    // longer than a start. Read by position alone, the count would be 7 * 256 + 0 = 1792 samples,
    // so the receiver has to go by the length too.
    QVERIFY(bench.write(InstrumentBench::broadcastFrame(InstrumentBench::bytes({Receiver::Command::RStart, 7, 0, 5}))));
    QVERIFY(bench.fence());
    QVERIFY(bench.received().isEmpty());
    QVERIFY(!bench.instrument().receiver(4)->sampling());
}

QTEST_GUILESS_MAIN(tst_SimulatedSamples)
#include "tst_simulatedsamples.moc"
