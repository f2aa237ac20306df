/*
 * Drives a Server over a local socket and checks which answers come back for whole, damaged,
 * unknown, unfinished and overlong input. Each test starts its own server, connects a
 * ChannelClient, writes frames and compares the answer's code, identifier or body with what is
 * expected. The device factory passed to startServer decides whether the core gets a bus, and so
 * whether a task is refused by the core itself or reaches its thread. Expected warnings have to be
 * registered before the step that raises them, because Qt Test fails a test whose ignored message
 * never arrives.
 */
#include "messages/CancelTask.h"
#include "messages/ErrorReport.h"
#include "messages/FindTask.h"
#include "messages/HubsTask.h"
#include "messages/LabTask.h"
#include "messages/SensorsTask.h"
#include "model/ServerSide.h"
#include "server/ChannelFrame.h"
#include "server/Core.h"
#include "server/Server.h"
#include "support/ChannelClient.h"

#include <QCanBusDevice>
#include <QRegularExpression>
#include <QtTest>

#include <memory>

namespace {

// A device that connects and takes every frame; enough for the channel's
// answers that need a connected bus.
class ConnectingCanDevice : public QCanBusDevice
{
public:
    bool writeFrame(const QCanBusFrame&) override { return true; }
    QString interpretErrorFrame(const QCanBusFrame&) override { return QString(); }

protected:
    bool open() override
    {
        // QCanBusDevice leaves it to open() to report the connected state. Returning true alone
        // would leave the device in its connecting state, and the core asks for ConnectedState
        // before it performs a task.
        setState(QCanBusDevice::ConnectedState);
        return true;
    }
    void close() override { setState(QCanBusDevice::UnconnectedState); }
};

QCanBusDevice* noDevice()
{
    return nullptr;
}

QCanBusDevice* connectingDevice()
{
    // The device has no parent, so whoever calls the factory has to take it over.
    return new ConnectingCanDevice;
}

// ignoreMessage compares these texts whole, so a change to the wording of either check in Core or
// Server has to be repeated here.
const char* const NoDeviceWarning = "Core::Core, !(m_canBusDevice != nullptr)";
const char* const DigestWarning = "Server::on_readyRead, hash != QCryptographicHash::hash(payload, QCryptographicHash::Sha256)";

QString noBusText(int taskCode)
{
    // Only the task code varies: noBusText(196) gives the sentence for the user, a line break,
    // then "Core::performTask, taskCode == 196, ..." with the failed condition.
    return QStringLiteral("Can not access data bus\nCore::performTask, taskCode == %1, nullptr == m_canBusDevice || "
                          "m_canBusDevice->state() != QCanBusDevice::ConnectedState")
        .arg(taskCode);
}

ErrorReport errorReportOf(const ReceivedFrame& frame)
{
    ErrorReport report;
    report.fromByteArray(frame.body);
    return report;
}

// Sets the identifier and nothing else. The connected bus test depends on this, since an untouched
// LabTask has test 0.
template <typename T>
T taskWithIdentifier(quint32 identifier)
{
    T task;
    task.setIdentifier(identifier);
    return task;
}

} // namespace

class TaskChannelTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void answersWithoutADataBus_data();
    void answersWithoutADataBus();
    void connectedBusHandsTheTaskToItsThread();
    void framesOfOneReadAreAnsweredInOrder();
    void badDigestIsDroppedWithAWarning();
    void unknownTaskCodesAreDroppedWithAWarning_data();
    void unknownTaskCodesAreDroppedWithAWarning();
    void unfinishedFrameOfAClientDoesNotOutliveIt_data();
    void unfinishedFrameOfAClientDoesNotOutliveIt();
    void newConnectionReplacesTheOldOne();
    void overlongPartialFrameIsDroppedWithAWarning();
    void theProgramsOwnDeviceCannotConnectHere();

private:
    std::unique_ptr<Server> startServer(CanBusDeviceFactory factory);
    std::unique_ptr<ChannelClient> connectClient(Server& server);
};

// Qt Test runs init and cleanup around every test and data row. They have nothing to do, as each
// test keeps its server and clients in locals, and the clients, declared later, are destroyed
// before their server.
void TaskChannelTest::init() {}
void TaskChannelTest::cleanup() {}

std::unique_ptr<Server> TaskChannelTest::startServer(CanBusDeviceFactory factory)
{
    // Port 0 lets the system pick a free one, which connectClient reads back through serverPort().
    // A failure ends the program with qFatal because QVERIFY returns without a value and cannot be
    // used in a function that returns one.
    auto server = std::make_unique<Server>(nullptr, std::move(factory), 0);
    if (server->serverPort() == 0)
        qFatal("task channel does not listen");
    return server;
}

std::unique_ptr<ChannelClient> TaskChannelTest::connectClient(Server& server)
{
    auto client = std::make_unique<ChannelClient>();
    if (!client->connectTo(server.serverPort()))
        qFatal("cannot connect to the task channel");
    return client;
}

void TaskChannelTest::answersWithoutADataBus_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<int>("answerCode");
    QTest::addColumn<quint32>("identifier");
    QTest::addColumn<QString>("errorString");

    // The number inside an error text is the code of the refused task, not of the answer: a
    // FindTask is 196 and a SensorsTask 201, yet both are answered with 195. A cancel needs no bus
    // and gets 192.
    QTest::newRow("cancel") << ChannelClient::frameFor(taskWithIdentifier<CancelTask>(7)) << 192 << 7u << QString();
    QTest::newRow("find") << ChannelClient::frameFor(taskWithIdentifier<FindTask>(11)) << 195 << 11u << noBusText(196);
    QTest::newRow("sensors") << ChannelClient::frameFor(taskWithIdentifier<SensorsTask>(12)) << 195 << 12u
                             << noBusText(201);
}

void TaskChannelTest::answersWithoutADataBus()
{
    QFETCH(QByteArray, frame);
    QFETCH(int, answerCode);
    QFETCH(quint32, identifier);
    QFETCH(QString, errorString);

    auto server = startServer(noDevice);
    // Registered after the server has started and before the client connects, as the core gives
    // this warning only from then on.
    QTest::ignoreMessage(QtWarningMsg, NoDeviceWarning);
    auto client = connectClient(*server);
    client->sendRaw(frame);
    QVERIFY(client->waitForFrames(1));
    const ReceivedFrame answer = client->takeFirst();
    QVERIFY(answer.digestValid);
    QCOMPARE(int(answer.code), answerCode);
    QCOMPARE(answer.identifier(), identifier);
    // Identifier 7 comes back as the four bytes 00 00 00 07, highest byte first, at the start of
    // the body.
    if (answerCode == 192)
        QCOMPARE(answer.body, QByteArray::fromHex("0000000700000000"));
    else
        QCOMPARE(errorReportOf(answer).errorString(), errorString);
    // One task gets one answer; a second frame in this time would fail the test.
    QVERIFY(client->staysQuiet(50));
}

void TaskChannelTest::connectedBusHandsTheTaskToItsThread()
{
    auto server = startServer(connectingDevice);
    auto client = connectClient(*server);
    // Laboratory test 0 does not exist: the refusal is the thread's own.
    client->send(taskWithIdentifier<LabTask>(3));
    QVERIFY(client->waitForFrames(1));
    const ReceivedFrame answer = client->takeFirst();
    QCOMPARE(int(answer.code), 195);
    QCOMPARE(answer.identifier(), 3u);
    // The text names LabThread, which shows that the core found the bus connected and passed the
    // task on; otherwise noBusText would have come back.
    QCOMPARE(errorReportOf(answer).errorString(), QStringLiteral("Invalid task\nLabThread::validateTask, test == 0"));
}

void TaskChannelTest::framesOfOneReadAreAnsweredInOrder()
{
    auto server = startServer(noDevice);
    QTest::ignoreMessage(QtWarningMsg, NoDeviceWarning);
    auto client = connectClient(*server);
    // Sent as a single write so that the server can find several frames in one read and has to go
    // on after the first. The refused find in the middle must not hold up the cancel behind it.
    client->sendRaw(ChannelClient::frameFor(taskWithIdentifier<CancelTask>(1))
                    + ChannelClient::frameFor(taskWithIdentifier<FindTask>(2))
                    + ChannelClient::frameFor(taskWithIdentifier<CancelTask>(3)));
    QVERIFY(client->waitForFrames(3));
    QCOMPARE(client->frames().at(0).identifier(), 1u);
    QCOMPARE(client->frames().at(1).identifier(), 2u);
    QCOMPARE(int(client->frames().at(1).code), 195);
    QCOMPARE(client->frames().at(2).identifier(), 3u);
}

void TaskChannelTest::badDigestIsDroppedWithAWarning()
{
    auto server = startServer(noDevice);
    QTest::ignoreMessage(QtWarningMsg, NoDeviceWarning);
    auto client = connectClient(*server);
    QByteArray damaged = ChannelClient::frameFor(taskWithIdentifier<CancelTask>(1));
    // Flipping one bit keeps the frame's size, so the digest no longer fits while the next frame
    // still begins where it should.
    damaged[6] = char(damaged[6] ^ 0x40);
    QTest::ignoreMessage(QtWarningMsg, DigestWarning);
    client->sendRaw(damaged + ChannelClient::frameFor(taskWithIdentifier<CancelTask>(2)));
    QVERIFY(client->waitForFrames(1));
    // The first answer belongs to task 2, so the damaged frame got none, not even an error report.
    QCOMPARE(client->takeFirst().identifier(), 2u);
    QVERIFY(client->staysQuiet(50));
}

void TaskChannelTest::unknownTaskCodesAreDroppedWithAWarning_data()
{
    // An int lets arg(code) print a number in the expected warning. All rows fit in a byte, so the
    // cast to quint8 loses nothing.
    QTest::addColumn<int>("code");
    QTest::newRow("error report code") << 195;
    QTest::newRow("below the tasks") << 0;
    QTest::newRow("above the tasks") << 205;
    QTest::newRow("largest byte") << 255;
}

void TaskChannelTest::unknownTaskCodesAreDroppedWithAWarning()
{
    QFETCH(int, code);
    auto server = startServer(noDevice);
    QTest::ignoreMessage(QtWarningMsg, NoDeviceWarning);
    auto client = connectClient(*server);
    QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("Server::on_readyRead, taskCode == %1").arg(code)));
    // encode() gives the frame a valid digest, so it is the task code that gets it dropped. An
    // answer to it would carry identifier 5 instead of 9.
    client->sendRaw(ChannelFrame::encode(quint8(code), QByteArray::fromHex("00000005")));
    client->send(taskWithIdentifier<CancelTask>(9));
    QVERIFY(client->waitForFrames(1));
    QCOMPARE(client->takeFirst().identifier(), 9u);
    QVERIFY(client->staysQuiet(50));
}

void TaskChannelTest::unfinishedFrameOfAClientDoesNotOutliveIt_data()
{
    // The unfinished task has identifier 1 and the next client's task 2, so the answer's
    // identifier tells whose task was run.
    const QByteArray find = ChannelClient::frameFor(taskWithIdentifier<FindTask>(1));
    const int delimiterSize = ServerSide::Property::Delimiter.size();

    QTest::addColumn<QByteArray>("unfinished");
    QTest::addColumn<bool>("replaced");
    QTest::addColumn<QByteArray>("nextTask");

    // Payload and digest whole, the delimiter missing: kept, they would pass
    // the digest check and run the gone client's task.
    const QByteArray undelimited = find.left(find.size() - delimiterSize);
    const QByteArray cancel = ChannelClient::frameFor(taskWithIdentifier<CancelTask>(2));
    // The test compares only identifiers, so a cancel and a hubs task serve equally well as the
    // next task.
    const QByteArray hubs = ChannelClient::frameFor(taskWithIdentifier<HubsTask>(2));
    QTest::newRow("half a frame, client gone") << find.left(20) << false << cancel;
    QTest::newRow("half a frame, client replaced") << find.left(20) << true << hubs;
    QTest::newRow("undelimited frame, client gone") << undelimited << false << hubs;
    QTest::newRow("undelimited frame, client replaced") << undelimited << true << cancel;
    // Cuts the delimiter and the four bytes before it, which hold the length word.
    QTest::newRow("undelimited frame without the length word, client gone")
        << find.left(find.size() - delimiterSize - 4) << false << cancel;
}

void TaskChannelTest::unfinishedFrameOfAClientDoesNotOutliveIt()
{
    QFETCH(QByteArray, unfinished);
    QFETCH(bool, replaced);
    QFETCH(QByteArray, nextTask);

    auto server = startServer(noDevice);
    QTest::ignoreMessage(QtWarningMsg, NoDeviceWarning);
    auto first = connectClient(*server);
    // One write: the answer to the whole frame in front shows that the
    // server has read the unfinished one too.
    first->sendRaw(ChannelClient::frameFor(taskWithIdentifier<CancelTask>(9)) + unfinished);
    QVERIFY(first->waitForFrames(1));
    QCOMPARE(first->takeFirst().identifier(), 9u);
    // When replaced is true, the first client stays connected and it is the server that has to
    // drop it.
    if (!replaced)
        first->disconnectFromServer();

    auto second = connectClient(*server);
    // The first client learns of its removal through the event loop, so its state has to be
    // polled.
    if (replaced)
        QTRY_COMPARE_WITH_TIMEOUT(first->socket().state(), QAbstractSocket::UnconnectedState, 10000);
    second->sendRaw(nextTask);
    QVERIFY(second->waitForFrames(1));
    QCOMPARE(second->takeFirst().identifier(), 2u);
    QVERIFY(second->staysQuiet(50));
    // Its only answer was taken above, so anything here would be an answer sent to the wrong
    // client.
    QVERIFY(first->frames().isEmpty());
}

void TaskChannelTest::newConnectionReplacesTheOldOne()
{
    auto server = startServer(noDevice);
    QTest::ignoreMessage(QtWarningMsg, NoDeviceWarning);
    auto first = connectClient(*server);
    first->send(taskWithIdentifier<CancelTask>(1));
    QVERIFY(first->waitForFrames(1));

    auto second = connectClient(*server);
    QTRY_COMPARE_WITH_TIMEOUT(first->socket().state(), QAbstractSocket::UnconnectedState, 10000);
    second->send(taskWithIdentifier<CancelTask>(2));
    QVERIFY(second->waitForFrames(1));
    QCOMPARE(second->takeFirst().identifier(), 2u);
    // This answer was never taken out, so a count of 1 means nothing arrived after the
    // replacement.
    QCOMPARE(first->frames().size(), 1);
}

void TaskChannelTest::overlongPartialFrameIsDroppedWithAWarning()
{
    auto server = startServer(noDevice);
    QTest::ignoreMessage(QtWarningMsg, NoDeviceWarning);
    auto client = connectClient(*server);
    // A pattern is needed because the reported size depends on how the socket splits the write
    // into reads.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("^Server::on_readyRead, m_buffer.size\\(\\) == \\d+, "
                                                           "m_buffer.size\\(\\) > 1048576$")));
    client->sendRaw(QByteArray(ChannelBuffer::MaxSize + 1000, 'x'));
    // Gives the server time to read the long write before the next frames are sent.
    QTest::qWait(200);
    // What was kept of the stale bytes spoils the next frame only.
    QTest::ignoreMessage(QtWarningMsg, DigestWarning);
    // Task 4 is joined to the leftover bytes and fails the digest check with them. Its delimiter
    // ends the spoilt stretch, so task 5 is read as a frame of its own.
    client->send(taskWithIdentifier<CancelTask>(4));
    client->send(taskWithIdentifier<CancelTask>(5));
    QVERIFY(client->waitForFrames(1));
    QCOMPARE(client->takeFirst().identifier(), 5u);
    QVERIFY(client->staysQuiet(50));
}

void TaskChannelTest::theProgramsOwnDeviceCannotConnectHere()
{
    // The program's device is "socketcan" on "can0", which this machine lacks.
    std::unique_ptr<QCanBusDevice> probe(CanBusDeviceFactories::createSocketCanDevice());
    // The factory may return null as well as a device that fails to connect; both let the test go
    // on.
    if (probe && probe->connectDevice())
        QSKIP("this machine has a working can0");
    probe.reset();

    auto server = startServer(CanBusDeviceFactories::createSocketCanDevice);
    // Only the start is matched, as the rest differs between a missing device and one that did not
    // connect. The task's refusal below is the same for both.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Core::Core, ")));
    auto client = connectClient(*server);
    client->send(taskWithIdentifier<FindTask>(6));
    QVERIFY(client->waitForFrames(1));
    QCOMPARE(errorReportOf(client->takeFirst()).errorString(), noBusText(196));
}

QTEST_GUILESS_MAIN(TaskChannelTest)
#include "tst_taskchannel.moc"
