#include "SimulatedField.h"
#include "SimulatedInstrument.h"
#include "SimulatedReceiver.h"
#include "SimulatedSupplyManager.h"
#include "SimulatedSwitchBlock.h"
#include "messages/SpReport.h"
#include "messages/SpTask.h"
#include "messages/TaskCode.h"
#include "model/Factors.h"
#include "model/Hardware.h"
#include "model/Settings.h"
#include "support/FailureChecks.h"
#include "support/FieldBench.h"
#include "support/FrameWaits.h"
#include "support/TaskFrames.h"

#include <QtTest>

#include <functional>

namespace {

using Channels = QMap<unsigned char, QPair<HubElectrode, HubElectrode>>;
using Setup = std::function<void(FieldBench&)>;
// A switch command as (hardware identifier, row, relay).
using Connection = QVector<int>;

// An aggregate, so that a row can list its channels in nested braces such as {0, at(1), at(2)}.
struct Pair
{
    quint8 channel;
    HubElectrode m;
    HubElectrode n;
};

Channels channels(std::initializer_list<Pair> pairs)
{
    Channels result;
    // The map sorts by channel, so the order in the braces does not matter, and a channel listed
    // twice keeps its last pair.
    for (const Pair& pair : pairs)
        result.insert(pair.channel, qMakePair(pair.m, pair.n));
    return result;
}

// Takes the relay first and lets the hub default to 0, the hub most rows use; the constructor
// wants them the other way round.
HubElectrode at(quint8 relay, quint8 hub = 0)
{
    return HubElectrode(hub, relay);
}

SpTask spTask(quint32 identifier, const Channels& channelsMn)
{
    SpTask task;
    task.setIdentifier(identifier);
    task.setChannelsMnHubsElectrodes(channelsMn);
    return task;
}

QVector<Connection> connectionsOf(const SimulatedInstrument& instrument)
{
    QVector<Connection> connections;
    // Keeps the order in which the commands were written, so comparing the result with a row also
    // checks the sequence.
    for (const TaskFrames::Written& written : TaskFrames::written(instrument, Hardware::Switch::Command::SCfg)) {
        const QByteArray arguments = TaskFrames::argumentsOf(written.frame);
        // The unit is addressed by the frame identifier; row and relay are the first two argument
        // bytes. The casts through quint8 keep a byte above 127 from turning negative where char
        // is signed.
        connections.append({int(written.frame.frameId()), int(quint8(arguments.at(0))), int(quint8(arguments.at(1)))});
    }
    return connections;
}

} // namespace

Q_DECLARE_METATYPE(Channels)
Q_DECLARE_METATYPE(Setup)
Q_DECLARE_METATYPE(QSet<quint8>)

class tst_SpThread : public QObject
{
    Q_OBJECT

private slots:
    void init();
    // Qt Test runs this after a failed row too, so a burst length set by one row can't leak into
    // the next.
    void cleanup();

    void refusals_data();
    void refusals();
    void selfPotentials_data();
    void selfPotentials();
    void failures_data();
    void failures();

private:
    quint16 m_selfPotentialSamples = 0;
};

void tst_SpThread::init()
{
    m_selfPotentialSamples = Settings::instance()->selfPotentialSamples();
}

void tst_SpThread::cleanup()
{
    Settings::instance()->setSelfPotentialSamples(m_selfPotentialSamples);
}

void tst_SpThread::refusals_data()
{
    QTest::addColumn<Channels>("channelsMn");
    QTest::addColumn<QString>("diagnostic");

    QTest::newRow("no channel") << Channels() << "SpThread::validateTask, channelsMnHubsElectrodes.isEmpty()";
    // Channel 0 is valid, which leaves 3 as the fault; the channels run from 0 to 2.
    QTest::newRow("channel 3") << channels({{0, at(1), at(2)}, {3, at(4), at(5)}})
                               << "SpThread::validateTask, channel == 3, "
                                  "channel >= Hardware::Receiver::InputVoltage::Property::Channels";
    QTest::newRow("M on a hub not in use")
        << channels({{2, at(4, 1), at(5)}})
        << "SpThread::validateTask, channel == 2, mHub == 1, !Assistant::validateHub(mHub)";
    // 34 is the first relay out of range: 33 is connected in the last row of
    // selfPotentials_data().
    QTest::newRow("M beyond the relays")
        << channels({{0, at(34), at(5)}})
        << "SpThread::validateTask, channel == 0, mElectrode == 34, !Assistant::validateSwitchRelay(mElectrode)";
    QTest::newRow("N on a hub not in use")
        << channels({{1, at(4), at(5, 2)}})
        << "SpThread::validateTask, channel == 1, nHub == 2, !Assistant::validateHub(nHub)";
    QTest::newRow("N beyond the relays")
        << channels({{0, at(4), at(34)}})
        << "SpThread::validateTask, channel == 0, nElectrode == 34, !Assistant::validateSwitchRelay(nElectrode)";
    // Two faults in one channel. M is tested completely, hub and relay, before N is looked at.
    QTest::newRow("M's relay before N's hub")
        << channels({{0, at(40), at(5, 1)}})
        << "SpThread::validateTask, channel == 0, mElectrode == 40, !Assistant::validateSwitchRelay(mElectrode)";
    QTest::newRow("M and N on one relay")
        << channels({{0, at(7), at(7)}})
        << "SpThread::validateTask, channel == 0, mElectrode == 7, mElectrode == nElectrode";
    // Channel 0 fails on N and channel 1 on the hub of M. Channel 0 is reported, so the tests go
    // channel by channel and not electrode by electrode.
    QTest::newRow("the lower channel first")
        << channels({{0, at(3), at(34)}, {1, at(4, 1), at(5)}})
        << "SpThread::validateTask, channel == 0, nElectrode == 34, !Assistant::validateSwitchRelay(nElectrode)";
    // Neighbouring channels have to share an electrode. Here N of channel 0 is relay 3 and M of
    // channel 1 is relay 4, printed as hub:relay.
    QTest::newRow("N of channel 0 is not M of channel 1")
        << channels({{0, at(2), at(3)}, {1, at(4), at(5)}})
        << "SpThread::validateTask, channel == 1, leftN == 0:3, channelM == 0:4, leftN != channelM";
    QTest::newRow("M of channel 2 is not N of channel 1")
        << channels({{1, at(3), at(4)}, {2, at(5), at(6)}})
        << "SpThread::validateTask, channel == 1, rightM == 0:5, channelN == 0:4, rightM != channelN";
    // The chain is already broken between relays 3 and 4, yet the equal electrodes of channel 2
    // are reported.
    QTest::newRow("every channel's own tests before the chain")
        << channels({{0, at(2), at(3)}, {1, at(4), at(5)}, {2, at(6), at(6)}})
        << "SpThread::validateTask, channel == 2, mElectrode == 6, mElectrode == nElectrode";
}

void tst_SpThread::refusals()
{
    QFETCH(Channels, channelsMn);
    QFETCH(QString, diagnostic);

    FieldBench bench;
    QVERIFY(bench.start());
    // The prefix is the same for every row, so the table holds the diagnostic alone.
    FailureChecks::checkRefused(bench, spTask(0x5001, channelsMn), QStringLiteral("Invalid task\n") + diagnostic);
}

void tst_SpThread::selfPotentials_data()
{
    QTest::addColumn<Channels>("channelsMn");
    // 0: as the settings stand.
    QTest::addColumn<int>("samples");
    QTest::addColumn<QSet<quint8>>("swapped");
    QTest::addColumn<QVector<Connection>>("connections");
    // The receivers report every rate setting as a change.
    QTest::addColumn<bool>("rateChanges");

    QTest::newRow("channel 1 alone: M alone on row 1, N alone on row 2")
        << channels({{1, at(3), at(7)}}) << 0 << QSet<quint8>{} << QVector<Connection>{{2, 1, 3}, {2, 2, 7}} << false;
    QTest::newRow("channels 0 and 2 without 1, rates changed")
        << channels({{0, at(2), at(5)}, {2, at(20), at(31)}}) << 0 << QSet<quint8>{}
        << QVector<Connection>{{2, 1, 2}, {2, 1, 5}, {3, 2, 20}, {3, 2, 31}} << true;
    QTest::newRow("channels 0, 1 and 2 in a chain")
        << channels({{0, at(2), at(4)}, {1, at(4), at(6)}, {2, at(6), at(9)}}) << 0 << QSet<quint8>{}
        << QVector<Connection>{{2, 1, 2}, {2, 1, 4}, {2, 2, 6}, {2, 2, 9}} << false;
    QTest::newRow("channel 0 reversed: its receiver swapped, rates changed")
        << channels({{0, at(9), at(4)}}) << 0 << QSet<quint8>{5} << QVector<Connection>{{2, 1, 9}, {2, 1, 4}}
        << true;
    QTest::newRow("channel 2 reversed across the switch blocks")
        << channels({{0, at(1), at(2)}, {2, at(30), at(12)}}) << 0 << QSet<quint8>{7}
        << QVector<Connection>{{2, 1, 1}, {2, 1, 2}, {3, 2, 30}, {2, 2, 12}} << false;
    QTest::newRow("burst of 1 from the settings")
        << channels({{1, at(10), at(11)}}) << 1 << QSet<quint8>{} << QVector<Connection>{{2, 1, 10}, {2, 2, 11}}
        << false;
    QTest::newRow("burst of 37 from the settings, rates changed")
        << channels({{0, at(0), at(33)}}) << 37 << QSet<quint8>{} << QVector<Connection>{{2, 1, 0}, {3, 1, 33}}
        << true;
}

void tst_SpThread::selfPotentials()
{
    QFETCH(Channels, channelsMn);
    QFETCH(int, samples);
    QFETCH(QSet<quint8>, swapped);
    QFETCH(QVector<Connection>, connections);
    QFETCH(bool, rateChanges);

    if (samples > 0)
        Settings::instance()->setSelfPotentialSamples(quint16(samples));
    const quint16 burst = Settings::instance()->selfPotentialSamples();

    FieldBench bench;
    QVERIFY(bench.start());
    SimulatedField& field = bench.field();
    // Far apart, so that a reading of the wrong pair or sign shows.
    for (quint8 electrode = 0; electrode < SimulatedField::Electrodes; ++electrode)
        field.setSelfPotentialOf(electrode, 3.0 * electrode * electrode - 40.0);
    if (rateChanges) {
        for (SimulatedReceiver* receiver : bench.instrument().receivers())
            receiver->setRateStatus(1);
    }

    const FrameWaits::ReportClock reported(bench);
    ReceivedFrame answer;
    QVERIFY(bench.perform(spTask(0x5100, channelsMn), &answer));
    QCOMPARE(int(answer.code), int(TaskCode::Sp));
    SpReport report;
    report.fromByteArray(answer.body);
    QCOMPARE(report.identifier(), 0x5100u);
    QCOMPARE(int(report.samples()), int(burst));

    const QMap<unsigned char, QVector<float>> measured = report.channelsInputVoltageSamples();
    QCOMPARE(measured.keys(), channelsMn.keys());
    QSet<quint8> receivers;
    for (auto channel = channelsMn.cbegin(); channel != channelsMn.cend(); ++channel) {
        receivers.insert(Hardware::Receiver::InputVoltage::Property::HardwareIdentifiers[channel.key()]);
        const double expected = field.selfPotentialOf(channel.value().first.electrode())
                                - field.selfPotentialOf(channel.value().second.electrode());
        const QVector<float> values = measured.value(channel.key());
        QCOMPARE(values.size(), int(burst));
        for (const float value : values)
            QVERIFY2(qAbs(value - expected) <= 0.01 * qAbs(expected) + 0.01,
                     qPrintable(QStringLiteral("channel %1: %2, expected %3")
                                    .arg(channel.key())
                                    .arg(value)
                                    .arg(expected)));
    }

    SimulatedInstrument& instrument = bench.instrument();
    QCOMPARE(connectionsOf(instrument), connections);
    QCOMPARE(TaskFrames::unitsTurnedOn(instrument, Hardware::Receiver::Command::RSet), receivers);
    QCOMPARE(TaskFrames::unitsTurnedOn(instrument, Hardware::Receiver::Command::RSwap), swapped);
    const QVector<TaskFrames::Written> starts = TaskFrames::written(instrument, Hardware::Receiver::Command::RStart);
    QCOMPARE(starts.size(), 1);
    QCOMPARE(TaskFrames::burstOf(starts.first().frame), burst);
    // No current is driven.
    QVERIFY(TaskFrames::written(instrument, Hardware::Transmitter::Command::TSet).isEmpty());
    QVERIFY(TaskFrames::written(instrument, Hardware::Transmitter::Command::TAB).isEmpty());
    // The closing initial state: everything off, unswapped and released.
    for (const SimulatedReceiver* receiver : instrument.receivers()) {
        QVERIFY(!receiver->on());
        QVERIFY(!receiver->swapped());
    }
    for (const quint8 block : Hardware::Switch::Property::HardwareIdentifiers)
        QVERIFY(instrument.switchBlock(0, block)->appliedConnections().isEmpty());

    // The settles of the initial state, at the start and at the end, and of
    // the potential electrodes' switching.
    using namespace FrameWaits;
    using namespace Hardware;
    const Match apply = code(Switch::Command::SApply);
    const Match reset = code(Switch::Command::SReset);
    QList<Wait> waits = {{"receivers unswapped", code(Receiver::Command::RSwap), reset, 10},
                         {"switches reset", reset, code(Switch::Command::SCfg), 10},
                         {"rows configured", noneOf({apply}), apply, 10},
                         {"switches applied", apply, code(Receiver::Command::RSet), 10},
                         {"switches reset at the end", reset, reportSent(), 10}};
    if (rateChanges)
        waits.append({"sample rate changed", code(Receiver::Command::RRate), code(Receiver::Command::RSwap), 100});
    FrameWaits::checkWaits(TaskFrames::written(instrument), waits, &reported);
}

void tst_SpThread::failures_data()
{
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<QString>("error");

    QTest::newRow("low external supply")
        << Setup([](FieldBench& bench) { bench.instrument().supplyManager(0)->setExternalSupplyVoltage(10999); })
        << "Low external supply voltage\nSpThread::checkHead, extSupplyVoltage == 10999, "
           "extSupplyVoltage < Hardware::SupplyManager::Property::MinSupplyVoltage";
    QTest::newRow("circuit breaker open")
        << Setup([](FieldBench& bench) { bench.instrument().supplyManager(0)->setCircuitBreakerClosed(false); })
        << "Circuit breaker tripped\nSpThread::checkHead, !circuitBreaker";
    // Receiver 7 serves channel 2. It delivers one sample less than asked for, so the wait for its
    // next frame runs out, and the error names that receiver.
    QTest::newRow("a sample short")
        << Setup([](FieldBench& bench) { bench.instrument().receiver(7)->setSampleSurplus(-1); })
        << "Can not receive frame\nUsualThread::rxGet, t == 115, time.elapsed() >= t\n[0x07|0x4a.0xXX.0xXX.0xXX]";
    // Factors is a singleton, so clearing it reaches beyond this bench. The row is the last of the
    // last test; one added after it would have to allow for that.
    QTest::newRow("no calibration factor")
        << Setup([](FieldBench&) { Factors::instance()->clearHardwareIdentifiersFactors(); })
        << "Initialization error\nUsualThread::rxConvert, hardwareIdentifier == 0x05, "
           "!Factors::instance()->hardwareIdentifierFactor(hardwareIdentifier, factor)\n[1] Input voltage receiver #01";
}

void tst_SpThread::failures()
{
    QFETCH(Setup, setup);
    QFETCH(QString, error);

    FieldBench bench;
    QVERIFY(bench.start());
    // The fault is set on a running bench, before the task is sent, so it is met while the task is
    // carried out and not at the start.
    setup(bench);
    // Channels 0 and 2 bring receivers 5 and 7 into use, which the sample and calibration rows
    // depend on.
    FailureChecks::checkFails(bench, spTask(0x5200, channels({{0, at(2), at(5)}, {2, at(8), at(9)}})), error);
}

QTEST_GUILESS_MAIN(tst_SpThread)
#include "tst_spthread.moc"
