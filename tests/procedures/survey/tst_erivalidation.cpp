/*
 * Checks that a faulty resistivity imaging task is refused, and with which diagnostic. Each row of
 * the table pairs a change with the text it must produce. The test builds a sound task, applies
 * the change and passes the result to the shared refusal check, with the common prefix put in
 * front of the diagnostic. Rows with two faults at once fix the order of the tests. One bench,
 * started before the first row, serves the whole table.
 */
#include "support/EriScenario.h"
#include "support/FailureChecks.h"
#include "support/FieldBench.h"

#include <QtTest>

#include <functional>

namespace {

using Change = std::function<void(EriTask&)>;
using Channels = QMap<unsigned char, QPair<HubElectrode, HubElectrode>>;

// Wenner on the main unit: A 0, M 1, N 2, B 3.
EriTask wenner()
{
    // The single-electrode rows lean on these numbers: moving A to 3 lands on B, moving M to 0
    // lands on A.
    return EriScenario::task(0x3001, 0, 3, {{0, {1, 2}}});
}

// B is read back from the task when the change runs, so only A differs from the sound task.
Change withA(quint8 hub, quint8 relay)
{
    return [hub, relay](EriTask& task) {
        task.setAbHubsElectrodes(qMakePair(HubElectrode(hub, relay), task.abHubsElectrodes().second));
    };
}

Change withB(quint8 hub, quint8 relay)
{
    return [hub, relay](EriTask& task) {
        task.setAbHubsElectrodes(qMakePair(task.abHubsElectrodes().first, HubElectrode(hub, relay)));
    };
}

// Replaces the whole map but leaves A at 0 and B at 3, so a channel that uses relay 0 or 3
// collides with them.
Change withChannels(const Channels& channels)
{
    return [channels](EriTask& task) { task.setChannelsMnHubsElectrodes(channels); };
}

// Channels on relays of the main unit, A at 0 and B at 20.
Change withRelays(const EriScenario::ChannelRelays& relays)
{
    // The task is rebuilt, not edited, and keeps only its identifier. B at 20 stays clear of the
    // relays the rows use, so A and B cause no refusal.
    return [relays](EriTask& task) {
        task = EriScenario::task(task.identifier(), 0, 20, relays);
    };
}

// Each hub comes before its relay, and M before N: pair(1, 1, 0, 2) is M on hub 1, relay 1 and N
// on hub 0, relay 2.
QPair<HubElectrode, HubElectrode> pair(quint8 mHub, quint8 m, quint8 nHub, quint8 n)
{
    return qMakePair(HubElectrode(mHub, m), HubElectrode(nHub, n));
}

} // namespace

// Lets the table store a change and QFETCH read it back. The macro has to stand outside the
// unnamed namespace.
Q_DECLARE_METATYPE(Change)

// Every refusal of a resistivity imaging task, in the order the tests apply.
class tst_EriValidation : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void refuses_data();
    void refuses();

private:
    FieldBench m_bench;
};

void tst_EriValidation::initTestCase()
{
    // A failure here makes Qt Test skip the rows, so none of them runs on a bench that did not
    // start.
    QVERIFY(m_bench.start());
}

void tst_EriValidation::refuses_data()
{
    QTest::addColumn<Change>("change");
    QTest::addColumn<QString>("diagnostic");

    QTest::newRow("A on a hub not in use") << withA(1, 0) << "aHub == 1, !Assistant::validateHub(aHub)";
    // A is on hub 0 but at relay 40, itself out of range. The diagnostic names B's hub, so both
    // hubs are tested before either relay.
    QTest::newRow("B on a hub not in use, A too") << Change([](EriTask& task) {
        task.setAbHubsElectrodes(qMakePair(HubElectrode(0, 40), HubElectrode(2, 3)));
    }) << "bHub == 2, !Assistant::validateHub(bHub)";
    QTest::newRow("A beyond relay 33") << withA(0, 34) << "aElectrode == 34, !Assistant::validateSwitchRelay(aElectrode)";
    QTest::newRow("B beyond relay 33") << withB(0, 255)
                                       << "bElectrode == 255, !Assistant::validateSwitchRelay(bElectrode)";
    // Equal relays and A above B share one test, hence the same condition in this row and the
    // next.
    QTest::newRow("A on B's relay") << withA(0, 3)
                                    << "aHub == 0, aElectrode == 3, bElectrode == 3, aHub == bHub && aElectrode >= bElectrode";
    QTest::newRow("A above B") << withA(0, 10)
                               << "aHub == 0, aElectrode == 10, bElectrode == 3, aHub == bHub && aElectrode >= bElectrode";
    QTest::newRow("no channel") << withChannels({}) << "channelsMnHubsElectrodes.isEmpty()";
    QTest::newRow("channel 3 after a sound channel 0")
        << withChannels({{0, pair(0, 1, 0, 2)}, {3, pair(0, 4, 0, 5)}})
        << "channel == 3, channel >= Hardware::Receiver::InputVoltage::Property::Channels";
    // QMap yields its keys in ascending order, so channel 0 is reported although channel 3 is out
    // of range as well.
    QTest::newRow("channel 0's fault before channel 3's")
        << withChannels({{0, pair(0, 1, 0, 1)}, {3, pair(0, 4, 0, 5)}})
        << "channel == 0, mHub == 0, mElectrode == 1, mHub == nHub && mElectrode == nElectrode";
    QTest::newRow("M on a hub not in use") << withChannels({{0, pair(1, 1, 0, 2)}})
                                           << "channel == 0, mHub == 1, !Assistant::validateHub(mHub)";
    QTest::newRow("N on a hub not in use") << withChannels({{2, pair(0, 1, 5, 2)}})
                                           << "channel == 2, nHub == 5, !Assistant::validateHub(nHub)";
    QTest::newRow("M beyond relay 33") << withChannels({{1, pair(0, 34, 0, 2)}})
                                       << "channel == 1, mElectrode == 34, !Assistant::validateSwitchRelay(mElectrode)";
    QTest::newRow("N beyond relay 33") << withChannels({{0, pair(0, 1, 0, 99)}})
                                       << "channel == 0, nElectrode == 99, !Assistant::validateSwitchRelay(nElectrode)";
    QTest::newRow("M on N") << withChannels({{2, pair(0, 7, 0, 7)}})
                            << "channel == 2, mHub == 0, mElectrode == 7, mHub == nHub && mElectrode == nElectrode";
    QTest::newRow("M on A") << withChannels({{0, pair(0, 0, 0, 2)}})
                            << "channel == 0, mHub == 0, mElectrode == 0, mHub == aHub && mElectrode == aElectrode";
    QTest::newRow("M on B") << withChannels({{1, pair(0, 3, 0, 2)}})
                            << "channel == 1, mHub == 0, mElectrode == 3, mHub == bHub && mElectrode == bElectrode";
    QTest::newRow("N on A") << withChannels({{0, pair(0, 1, 0, 0)}})
                            << "channel == 0, nHub == 0, nElectrode == 0, nHub == aHub && nElectrode == aElectrode";
    QTest::newRow("N on B") << withChannels({{2, pair(0, 1, 0, 3)}})
                            << "channel == 2, nHub == 0, nElectrode == 3, nHub == bHub && nElectrode == bElectrode";
    // The links are printed as hub:relay. Channel 0 ends at 0:2 while channel 1 begins at 0:4.
    QTest::newRow("channel 1's M is not channel 0's N")
        << withRelays({{0, {1, 2}}, {1, {4, 5}}})
        << "channel == 1, leftN == 0:2, channelM == 0:4, leftN != channelM";
    // Without a channel 0 there is no left neighbour to compare, so the right link of channel 1 is
    // the one that fails.
    QTest::newRow("channel 1's N is not channel 2's M")
        << withRelays({{1, {4, 5}}, {2, {6, 7}}})
        << "channel == 1, rightM == 0:6, channelN == 0:5, rightM != channelN";
    // Channel 1 fails on both sides, 2 against 4 and 5 against 6; the left one is reported.
    QTest::newRow("the left link first")
        << withRelays({{0, {1, 2}}, {1, {4, 5}}, {2, {6, 7}}})
        << "channel == 1, leftN == 0:2, channelM == 0:4, leftN != channelM";
    // Channel 1's links are broken too, 2 against 4 and 5 against 9, yet channel 2's M on N is
    // what gets reported.
    QTest::newRow("every channel's own tests before the links")
        << withRelays({{0, {1, 2}}, {1, {4, 5}}, {2, {9, 9}}})
        << "channel == 2, mHub == 0, mElectrode == 9, mHub == nHub && mElectrode == nElectrode";
}

void tst_EriValidation::refuses()
{
    QFETCH(Change, change);
    QFETCH(QString, diagnostic);

    // Built anew for each row, so changes do not add up.
    EriTask task = wenner();
    change(task);
    // Nothing on the bus but the recovery sequence that every error starts.
    FailureChecks::checkRefused(m_bench, task, QStringLiteral("Invalid task\nEriThread::validateTask, ") + diagnostic);
}

QTEST_GUILESS_MAIN(tst_EriValidation)
#include "tst_erivalidation.moc"
