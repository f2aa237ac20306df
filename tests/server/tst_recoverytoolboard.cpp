#include "SimulatedInstrument.h"
#include "messages/CancelTask.h"
#include "messages/ErrorReport.h"
#include "messages/FindTask.h"
#include "messages/HubsTask.h"
#include "messages/TaskCode.h"
#include "model/Hardware.h"
#include "support/ServerBench.h"

#include <QtTest>

// With the tool board the recovery sequence only stops the transmitter and
// the receivers. The marker is looked for once per process, so this has a
// program of its own, started in a directory that holds it.
class RecoveryToolBoardTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void recoveryOnlyStopsTransmitterAndReceivers();
    void cleanupTestCase();

private:
    QTemporaryDir m_directory;
    QString m_previousDirectory;
};

void RecoveryToolBoardTest::initTestCase()
{
    QVERIFY(m_directory.isValid());
    m_previousDirectory = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_directory.path()));
    QFile marker(QStringLiteral("toolboard"));
    QVERIFY(marker.open(QIODevice::WriteOnly));
}

void RecoveryToolBoardTest::recoveryOnlyStopsTransmitterAndReceivers()
{
    ServerBench bench;
    QVERIFY(bench.start());
    FindTask find;
    find.setIdentifier(1);
    CancelTask cancel;
    cancel.setIdentifier(2);
    HubsTask hubs;
    hubs.setIdentifier(3);
    hubs.setHubs(1);
    // The recovery thread cannot get a frame out before the main thread has
    // handled all three, so the last one meets it running.
    bench.client().sendRaw(ChannelClient::frameFor(find) + ChannelClient::frameFor(cancel)
                           + ChannelClient::frameFor(hubs));
    QVERIFY(bench.client().waitForFrames(2));
    QCOMPARE(int(bench.client().frames().at(0).code), int(TaskCode::Cancel));
    ErrorReport refusal;
    refusal.fromByteArray(bench.client().frames().at(1).body);
    QCOMPARE(refusal.identifier(), 3u);
    QCOMPARE(refusal.errorString(), QStringLiteral("Running system recovery\nCore::performTask, taskCode == 197, "
                                                   "m_crashThread != nullptr\nMining bitcoin..."));
    QVERIFY(bench.waitUntilIdle());

    QStringList recovery;
    for (const QCanBusFrame& frame : bench.instrument().frameLog().written()) {
        const QByteArray payload = frame.payload();
        if (payload.size() >= 2 && quint8(payload.at(1)) == 0xFF)
            recovery << QStringLiteral("%1:%2.%3").arg(frame.frameId()).arg(quint8(payload.at(0)), 2, 16, QLatin1Char('0')).arg("ff");
        else if (payload.size() == 1 && quint8(payload.at(0)) == Hardware::Receiver::Command::RStop)
            recovery << QStringLiteral("%1:44").arg(frame.frameId());
    }
    // TStop to the transmitter with 0xFF, then RStop to all receivers; nothing awaited.
    QCOMPARE(recovery, QStringList({QStringLiteral("1:24.ff"), QStringLiteral("255:44")}));
}

void RecoveryToolBoardTest::cleanupTestCase()
{
    QDir::setCurrent(m_previousDirectory);
}

QTEST_GUILESS_MAIN(RecoveryToolBoardTest)
#include "tst_recoverytoolboard.moc"
