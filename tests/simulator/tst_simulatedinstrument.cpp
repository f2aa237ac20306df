/*
 * Checks the simulated instrument through the interface of a CAN bus device: connecting, writing,
 * raising errors, delivering unasked frames and logging traffic. A write is accepted or refused at
 * once, while replies and injected frames arrive later from the event loop, so tests call fence(),
 * waitForFrames() or a signal spy's wait() before they look at what came in. Some tests use a bare
 * instrument to control the connection themselves; the others use InstrumentBench, which starts
 * connected and collects frames in batches. The log is separate from the bench's collection and
 * also holds refused writes and the fence's own traffic.
 */
#include "SimulatedInstrument.h"
#include "SimulatedTransmitter.h"
#include "model/Hardware.h"
#include "support/InstrumentBench.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

Q_DECLARE_METATYPE(QCanBusFrame)

namespace General = Hardware::General;
namespace SupplyManager = Hardware::SupplyManager;
namespace Transmitter = Hardware::Transmitter;

// The instrument as a CAN bus device: connection, writes, errors, unsolicited
// frames and its frame log.
class tst_SimulatedInstrument : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void connectsAndDisconnects();
    void failingConnectionRaisesAConnectionError();
    void repliesArriveFromTheEventLoop();
    void closedDeviceRefusesWritesWithoutAnError();
    void closedDeviceDeliversNothing();
    void invalidFrameIsAWriteError();
    void failingWritesReachNoUnit();
    void onlyMatchingWritesFail();
    void failingWriteCanRaiseADeviceErrorInsideTheWrite();
    void deviceErrorOnRequest();
    void faultMessages_data();
    void faultMessages();
    void rawFramesArriveAsGiven();
    void frameLogKeepsBothDirections();
    void frameLogDropsItsOldestWhenFull();
    void frameLogNotKeptHoldsNothing();
    void errorFrameIsInterpreted();
};

void tst_SimulatedInstrument::initTestCase()
{
    // QSignalSpy stores signal arguments as QVariant, so the enum has to be known to the meta type
    // system before a spy can record errorOccurred.
    qRegisterMetaType<QCanBusDevice::CanBusError>();
}

void tst_SimulatedInstrument::connectsAndDisconnects()
{
    SimulatedInstrument instrument;
    QCOMPARE(instrument.state(), QCanBusDevice::UnconnectedState);
    QVERIFY(instrument.connectDevice());
    // The state is checked with no event loop in between, so connecting has to be complete when
    // connectDevice() returns.
    QCOMPARE(instrument.state(), QCanBusDevice::ConnectedState);
    QCOMPARE(instrument.error(), QCanBusDevice::NoError);
    instrument.disconnectDevice();
    QCOMPARE(instrument.state(), QCanBusDevice::UnconnectedState);
}

void tst_SimulatedInstrument::failingConnectionRaisesAConnectionError()
{
    SimulatedInstrument instrument;
    instrument.setOpenFailure(true);
    // Set up before connecting because the error is raised inside connectDevice().
    QSignalSpy errors(&instrument, &QCanBusDevice::errorOccurred);
    QVERIFY(!instrument.connectDevice());
    QCOMPARE(errors.size(), 1);
    QCOMPARE(errors.first().first().value<QCanBusDevice::CanBusError>(), QCanBusDevice::ConnectionError);
    QCOMPARE(instrument.error(), QCanBusDevice::ConnectionError);
    QVERIFY(!instrument.errorString().isEmpty());
    QCOMPARE(instrument.state(), QCanBusDevice::UnconnectedState);
}

void tst_SimulatedInstrument::repliesArriveFromTheEventLoop()
{
    SimulatedInstrument instrument;
    QVERIFY(instrument.connectDevice());
    QSignalSpy received(&instrument, &QCanBusDevice::framesReceived);
    QSignalSpy written(&instrument, &QCanBusDevice::framesWritten);

    QVERIFY(instrument.writeFrame(InstrumentBench::commandFrame(0, 1, General::Command::Ping, 0x90)));
    // framesWritten is emitted within writeFrame(), but the reply is not yet there, neither as a
    // signal nor as a frame to be read. Code that writes can therefore finish its own step before
    // any reply reaches it.
    QCOMPARE(written.size(), 1);
    QCOMPARE(received.size(), 0);
    QCOMPARE(instrument.framesAvailable(), qint64(0));

    // This runs the event loop that delivers the reply. Patience is only an upper limit, and the
    // wait ends with the first signal.
    QVERIFY(received.wait(InstrumentBench::Patience));
    const QVector<QCanBusFrame> frames = instrument.readAllFrames();
    QCOMPARE(frames.size(), 1);
    // The reply's frame identifier is that of unit 1 on hub 0, and its second byte repeats the
    // command identifier 0x90, by which a reply is matched to its command.
    QCOMPARE(frames.first().frameId(), 1u);
    QCOMPARE(frames.first().payload(), InstrumentBench::bytes({General::Message::RePing, 0x90}));
}

void tst_SimulatedInstrument::closedDeviceRefusesWritesWithoutAnError()
{
    SimulatedInstrument instrument;
    QSignalSpy errors(&instrument, &QCanBusDevice::errorOccurred);
    // An accepted TAB takes the transmitter out of its stopped state, so stopped() still being
    // true below shows that the command did not get through.
    const QCanBusFrame frame = InstrumentBench::commandFrame(0, 1, Transmitter::Command::TAB, 1);
    QVERIFY(!instrument.writeFrame(frame));
    QCOMPARE(errors.size(), 0);
    QVERIFY(instrument.transmitter().stopped());
    // A refused write is logged too, marked as not accepted.
    QCOMPARE(instrument.frameLog().records().size(), 1);
    QVERIFY(!instrument.frameLog().records().first().accepted);
}

void tst_SimulatedInstrument::closedDeviceDeliversNothing()
{
    InstrumentBench bench;
    // Leaves a reply to Ping waiting in the event queue, and the next line adds a fault message
    // behind it.
    QVERIFY(bench.command(0, 1, General::Command::Ping, 1));
    bench.instrument().injectTransmitterOff(0);
    bench.instrument().disconnectDevice();
    // Both were queued while the line was up; they come due while it is down.
    QCoreApplication::sendPostedEvents();

    // Connecting again must not bring the lost frames back. The fence gives any that survived the
    // time to arrive before the checks.
    QVERIFY(bench.instrument().connectDevice());
    QVERIFY(bench.fence());
    QVERIFY(bench.received().isEmpty());
    QVERIFY(bench.instrument().frameLog().delivered(Transmitter::Message::TOff).isEmpty());
    // The one delivered frame is the fence's own reply: fence() removes it from received(), but
    // not from the log.
    QCOMPARE(bench.instrument().frameLog().delivered().size(), 1);
}

void tst_SimulatedInstrument::invalidFrameIsAWriteError()
{
    InstrumentBench bench;
    QSignalSpy errors(&bench.instrument(), &QCanBusDevice::errorOccurred);
    // Nine bytes do not fit a classic frame.
    const QCanBusFrame tooLong(1, QByteArray(9, char(0)));
    // Unlike a write to a closed device, which is refused silently, an invalid frame also raises
    // an error.
    QVERIFY(!bench.write(tooLong));
    QCOMPARE(errors.size(), 1);
    QCOMPARE(bench.instrument().error(), QCanBusDevice::WriteError);
}

void tst_SimulatedInstrument::failingWritesReachNoUnit()
{
    InstrumentBench bench;
    QSignalSpy errors(&bench.instrument(), &QCanBusDevice::errorOccurred);
    // Called without arguments it makes all writes fail and raises no error, so the caller learns
    // of it only from the return value.
    bench.instrument().setWriteFailure();
    QVERIFY(!bench.command(0, 1, Transmitter::Command::TAB, 1));
    QVERIFY(!bench.command(0, 0, General::Command::Ping, 2));
    QCOMPARE(errors.size(), 0);
    QVERIFY(bench.instrument().transmitter().stopped());

    bench.instrument().clearWriteFailure();
    // With writes working again the fence shows that no late reply to the failed Ping is on its
    // way. Its own Ping is the third log record, the first to be accepted.
    QVERIFY(bench.fence());
    QVERIFY(bench.received().isEmpty());
    const QVector<RecordedFrame>& log = bench.instrument().frameLog().records();
    QVERIFY(!log.at(0).accepted);
    QVERIFY(!log.at(1).accepted);
    QVERIFY(log.at(2).accepted);
}

void tst_SimulatedInstrument::onlyMatchingWritesFail()
{
    InstrumentBench bench;
    // The predicate sees the whole frame; here it picks by the first payload byte, which holds the
    // command code.
    bench.instrument().setWriteFailure([](const QCanBusFrame& frame) {
        return frame.payload().startsWith(char(Transmitter::Command::TStop));
    });
    QVERIFY(bench.command(0, 1, Transmitter::Command::TAB, 1));
    QVERIFY(!bench.command(0, 1, Transmitter::Command::TStop, 2));
    // TAB was accepted and TStop refused, so the transmitter must still be running.
    QVERIFY(!bench.instrument().transmitter().stopped());
    QVERIFY(bench.fence());

    QCOMPARE(bench.received().size(), 1);
    QCOMPARE(bench.received().first().payload(), InstrumentBench::bytes({Transmitter::Message::ReTAB, 1}));
    // written() counts refused frames as well, so finding TStop here does not mean that it reached
    // the unit.
    QCOMPARE(bench.instrument().frameLog().written(Transmitter::Command::TStop).size(), 1);
}

void tst_SimulatedInstrument::failingWriteCanRaiseADeviceErrorInsideTheWrite()
{
    InstrumentBench bench;
    // The predicate is left empty and the failure now has an error and a text, which makes the
    // failing write raise errorOccurred as well.
    bench.instrument().setWriteFailure(SimulatedInstrument::FramePredicate(), QCanBusDevice::WriteError, "No buffer space available");
    // Starts at -1 so that a handler that never ran can be told from one that ran and counted
    // nothing.
    int errorsDuringWrite = -1;
    // The spy must be connected before the lambda. Slots run in the order they were connected, so
    // the spy has already stored the error when the lambda reads its size and finds 1; the other
    // way round it would find 0.
    QSignalSpy errors(&bench.instrument(), &QCanBusDevice::errorOccurred);
    connect(&bench.instrument(), &QCanBusDevice::errorOccurred, this, [&] { errorsDuringWrite = errors.size(); });

    QVERIFY(!bench.command(0, 1, Transmitter::Command::TStop, 1));
    // No event loop has run since the write, so the handler was called from inside it. Code that
    // writes must expect its error handler to run before writeFrame() returns.
    QCOMPARE(errorsDuringWrite, 1);
    QCOMPARE(errors.size(), 1);
    QCOMPARE(errors.first().first().value<QCanBusDevice::CanBusError>(), QCanBusDevice::WriteError);
    QCOMPARE(bench.instrument().errorString(), QString("No buffer space available"));
    // A write error leaves the line up.
    QCOMPARE(bench.instrument().state(), QCanBusDevice::ConnectedState);
}

void tst_SimulatedInstrument::deviceErrorOnRequest()
{
    InstrumentBench bench;
    QSignalSpy errors(&bench.instrument(), &QCanBusDevice::errorOccurred);
    // The signal comes from within setError() itself, so there is nothing to wait for.
    bench.instrument().setError("Bus off", QCanBusDevice::ReadError);
    QCOMPARE(errors.size(), 1);
    QCOMPARE(errors.first().first().value<QCanBusDevice::CanBusError>(), QCanBusDevice::ReadError);
    QCOMPARE(bench.instrument().errorString(), QString("Bus off"));
}

void tst_SimulatedInstrument::faultMessages_data()
{
    QTest::addColumn<bool>("transmitter");
    QTest::addColumn<int>("reason");
    // The type is the one frameId() returns, since QCOMPARE needs the same type on both sides.
    QTest::addColumn<uint>("frameIdentifier");
    QTest::addColumn<QByteArray>("payload");

    const auto b = &InstrumentBench::bytes;
    // The first payload byte names the message, 0x1C from the supply manager and 0x2A from the
    // transmitter, and the second is the reason: a supply current fault gives 1C 01. Reasons
    // without a name, such as 0x87, have to pass through unchanged.
    QTest::newRow("SMOff voltage") << false << int(SupplyManager::Fail::Voltage) << 0u << b({0x1C, 0x00});
    QTest::newRow("SMOff current") << false << int(SupplyManager::Fail::Current) << 0u << b({0x1C, 0x01});
    QTest::newRow("SMOff unknown reason") << false << 0x87 << 0u << b({0x1C, 0x87});
    QTest::newRow("TOff short circuit") << true << int(Transmitter::Fail::ShortCircuit) << 1u << b({0x2A, 0x02});
    QTest::newRow("TOff discharger") << true << int(Transmitter::Fail::DischargerFailure) << 1u << b({0x2A, 0x03});
    QTest::newRow("TOff unknown reason") << true << 0xF0 << 1u << b({0x2A, 0xF0});
}

void tst_SimulatedInstrument::faultMessages()
{
    QFETCH(bool, transmitter);
    QFETCH(int, reason);
    QFETCH(uint, frameIdentifier);
    QFETCH(QByteArray, payload);

    InstrumentBench bench;
    if (transmitter)
        bench.instrument().injectTransmitterOff(quint8(reason));
    else
        bench.instrument().injectSupplyManagerOff(quint8(reason));
    // Injecting only queues the message; nothing may arrive before the event loop runs.
    QVERIFY(bench.received().isEmpty());
    QVERIFY(bench.fence());

    // The fence's reply is already removed, so the single frame left is the fault message.
    QCOMPARE(bench.received().size(), 1);
    QCOMPARE(bench.received().first().frameType(), QCanBusFrame::DataFrame);
    QCOMPARE(bench.received().first().frameId(), frameIdentifier);
    QCOMPARE(bench.received().first().payload(), payload);
}

void tst_SimulatedInstrument::rawFramesArriveAsGiven()
{
    InstrumentBench bench;
    QCanBusFrame remote(1, QByteArray());
    remote.setFrameType(QCanBusFrame::RemoteRequestFrame);
    QCanBusFrame error(QCanBusFrame::ErrorFrame);
    error.setError(QCanBusFrame::BusOffError);
    const QCanBusFrame stray(8, InstrumentBench::bytes({0x4A, 0x80, 0x00, 0x00, 0x01}));
    // 0x12345 is above 0x7FF, the largest identifier of 11 bits, so QCanBusFrame marks the frame
    // as extended without being told.
    const QCanBusFrame extended(0x12345, InstrumentBench::bytes({0x0F, 0x01}));

    bench.instrument().injectFrames({remote, error, stray});
    bench.instrument().injectFrame(extended);
    QVERIFY(bench.fence());

    const QVector<QCanBusFrame>& received = bench.received();
    QCOMPARE(received.size(), 4);
    QCOMPARE(received.at(0).frameType(), QCanBusFrame::RemoteRequestFrame);
    QCOMPARE(received.at(0).frameId(), 1u);
    QCOMPARE(received.at(1).frameType(), QCanBusFrame::ErrorFrame);
    // error() returns a set of flags, so the single value is wrapped to give both sides the same
    // type.
    QCOMPARE(received.at(1).error(), QCanBusFrame::FrameErrors(QCanBusFrame::BusOffError));
    QCOMPARE(received.at(2).frameId(), 8u);
    QCOMPARE(received.at(2).payload(), stray.payload());
    QVERIFY(received.at(3).hasExtendedFrameFormat());
    QCOMPARE(received.at(3).frameId(), 0x12345u);
    // One injection, one batch.
    QCOMPARE(bench.batches().size(), 2);
    // The remote, error and stray frames were injected together and stay together; the extended
    // frame makes up the second batch.
    QCOMPARE(bench.batches().first().size(), 3);
}

void tst_SimulatedInstrument::frameLogKeepsBothDirections()
{
    InstrumentBench bench;
    QVERIFY(bench.command(0, 1, Transmitter::Command::TStop, 0xFF));
    QVERIFY(bench.command(0, 2, General::Command::Ping, 3));
    // waitForFrames() is used in place of fence(), whose Ping and reply would be logged too and
    // turn the four records into six.
    QVERIFY(bench.waitForFrames(2));

    const FrameRecorder& log = bench.instrument().frameLog();
    QCOMPARE(log.records().size(), 4);
    // Both writes come before both deliveries because no reply is delivered until the event loop
    // runs, which is after the second write.
    QVERIFY(log.records().at(0).direction == RecordedFrame::Direction::Written);
    QVERIFY(log.records().at(1).direction == RecordedFrame::Direction::Written);
    QVERIFY(log.records().at(2).direction == RecordedFrame::Direction::Delivered);
    QVERIFY(log.records().at(3).direction == RecordedFrame::Direction::Delivered);
    // Neighbouring records may share the same time, so only going backwards is wrong.
    for (int i = 1; i < log.records().size(); ++i)
        QVERIFY(log.records().at(i).time >= log.records().at(i - 1).time);

    QCOMPARE(log.written().size(), 2);
    QCOMPARE(log.delivered().size(), 2);
    const QVector<QCanBusFrame> stops = log.written(Transmitter::Command::TStop);
    QCOMPARE(stops.size(), 1);
    QCOMPARE(stops.first().payload(), InstrumentBench::bytes({Transmitter::Command::TStop, 0xFF}));
    QCOMPARE(log.delivered(Transmitter::Message::ReTStop).size(), 1);
    QCOMPARE(log.delivered(General::Message::RePing).first().frameId(), 2u);
    // The code filter applies within one direction: the reply is found among the delivered frames
    // but not among the written ones.
    QVERIFY(log.written(General::Message::RePing).isEmpty());

    bench.instrument().frameLog().clear();
    QVERIFY(bench.instrument().frameLog().records().isEmpty());
}

void tst_SimulatedInstrument::frameLogDropsItsOldestWhenFull()
{
    FrameRecorder log;
    // The loop includes Capacity itself, so it records one frame more than fits. Each frame's time
    // is its index, which shows later which ones were dropped.
    for (int i = 0; i <= FrameRecorder::Capacity; ++i)
        log.record(i, RecordedFrame::Direction::Written, QCanBusFrame(1, QByteArray(1, char(0))));
    QVERIFY(log.records().size() <= FrameRecorder::Capacity);
    // The recorder may drop many old records in one go, but has to keep at least half its
    // capacity.
    QVERIFY(log.records().size() >= FrameRecorder::Capacity / 2);
    // The newest record must survive. With no gaps, the oldest time is then Capacity - size + 1:
    // for a capacity of 100 and 51 records left, times 50 to 100 remain.
    QCOMPARE(log.records().last().time, qint64(FrameRecorder::Capacity));
    // Still in order, with nothing lost in between.
    QCOMPARE(log.records().first().time, qint64(FrameRecorder::Capacity - log.records().size() + 1));
}

void tst_SimulatedInstrument::frameLogNotKeptHoldsNothing()
{
    InstrumentBench bench;
    QVERIFY(bench.command(0, 1, Transmitter::Command::TStop, 0xFF));
    QVERIFY(bench.waitForFrames(1));
    // Switching the log off also discards what it already holds, here the TStop and its reply.
    bench.instrument().frameLog().setKeeping(false);
    QVERIFY(bench.instrument().frameLog().records().isEmpty());

    // The units still answer; only the log stays empty.
    QVERIFY(bench.command(0, 2, General::Command::Ping, 3));
    // The count covers all frames since the bench started, so the earlier TStop reply is the first
    // and the new Ping reply the second.
    QVERIFY(bench.waitForFrames(2));
    QVERIFY(bench.instrument().frameLog().records().isEmpty());
}

void tst_SimulatedInstrument::errorFrameIsInterpreted()
{
    SimulatedInstrument instrument;
    QCanBusFrame error(QCanBusFrame::ErrorFrame);
    error.setError(QCanBusFrame::BusOffError);
    QVERIFY(!instrument.interpretErrorFrame(error).isEmpty());
    // An ordinary data frame has no error to describe and gives an empty text. Neither call needs
    // a connected device.
    QVERIFY(instrument.interpretErrorFrame(QCanBusFrame(1, QByteArray(1, char(0)))).isEmpty());
}

// Supplies the QCoreApplication whose event loop delivers the replies, without needing a display.
QTEST_GUILESS_MAIN(tst_SimulatedInstrument)
#include "tst_simulatedinstrument.moc"
