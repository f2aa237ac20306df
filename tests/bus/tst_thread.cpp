/*
 * Checks how a thread builds and sends command frames, how it picks a reply out of the frames
 * routed to it, and which error text a failure leaves. Procedures are lambdas run by a
 * ProcedureThread, and their captured variables are compared once the thread has finished. Send
 * tests inspect the frames the bench was handed. Most receive tests fill the thread's buffer
 * before it starts, so that a reply is there at the first look and the result does not depend on
 * timing.
 */
#include "support/BusBench.h"
#include "support/ProcedureThread.h"

#include "model/Hardware.h"

#include <QtTest>

#include <QSemaphore>

#include <atomic>
#include <initializer_list>

namespace {

// Building from a list keeps zero bytes, at which a plain C string would end.
QByteArray bytes(std::initializer_list<quint8> values)
{
    QByteArray result;
    for (const quint8 value : values)
        result.append(char(value));
    return result;
}

QCanBusFrame frame(quint32 identifier, std::initializer_list<quint8> payload)
{
    return QCanBusFrame(identifier, bytes(payload));
}

QStringList lines(const QString& text)
{
    return text.split(QLatin1Char('\n'));
}

// Frames as they reach the thread's buffer in one hand-over.
struct Batch
{
    QList<QCanBusFrame> frames;
};

// Long enough never to run out on a loaded machine; a found reply ends the
// wait at once.
constexpr quint16 Patient = 30000;

} // namespace

// Lets a Batch be stored in a test table column and fetched again; the macro has to stand at
// global scope.
Q_DECLARE_METATYPE(Batch)

class tst_Thread : public QObject
{
    Q_OBJECT

private slots:
    void sendBuildsFrame_data();
    void sendBuildsFrame();
    void failedSendText_data();
    void failedSendText();
    void failedWaitText_data();
    void failedWaitText();
    void replyMatching_data();
    void replyMatching();
    void secondReplyInBatchIsDiscarded();
    void replyThereWhenTimeIsUp();
    void disposedThreadSendFails();
    void frameBufferIsTakenWhole();
};

// The frame identifier is hub * 100 + hardware identifier in decimal: hub 2, unit 3 gives 203, and
// hub 20, unit 0xEF gives 2000 + 239 = 2239. The payload is the command code, then the command
// identifier if there is one, then the data.
void tst_Thread::sendBuildsFrame_data()
{
    QTest::addColumn<int>("hub");
    QTest::addColumn<int>("hardwareIdentifier");
    QTest::addColumn<bool>("withIdentifier");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<quint32>("frameId");
    QTest::addColumn<QByteArray>("payload");

    QTest::newRow("ping") << 0 << 1 << true << QByteArray() << 1u << bytes({0x00, 0x80});
    QTest::newRow("decimal identifier") << 2 << 3 << true << bytes({0x12, 0xAB}) << 203u
                                        << bytes({0x00, 0x80, 0x12, 0xAB});
    QTest::newRow("without command identifier") << 0 << 0xFF << false << bytes({0x01, 0xF4}) << 255u
                                                << bytes({0x00, 0x01, 0xF4});
    QTest::newRow("beyond 11 bits") << 20 << 0xEF << true << QByteArray() << 2239u << bytes({0x00, 0x80});
}

void tst_Thread::sendBuildsFrame()
{
    QFETCH(int, hub);
    QFETCH(int, hardwareIdentifier);
    QFETCH(bool, withIdentifier);
    QFETCH(QByteArray, data);
    QFETCH(quint32, frameId);
    QFETCH(QByteArray, payload);

    BusBench bench;
    bool sent = false;
    ProcedureThread thread([&](ProcedureThread& self) {
        // The two overloads differ only in the command identifier 0x80, which the second one
        // leaves out of the payload altogether.
        sent = withIdentifier ? self.sendCommand(quint8(hub), quint8(hardwareIdentifier), 0x00, 0x80, data)
                              : self.sendCommand(quint8(hub), quint8(hardwareIdentifier), 0x00, data);
        return sent;
    });
    QVERIFY(bench.run(thread));
    QCOMPARE(bench.handedOver().size(), 1);
    const QCanBusFrame written = bench.handedOver().first();
    QCOMPARE(written.frameType(), QCanBusFrame::DataFrame);
    QCOMPARE(written.frameId(), frameId);
    // A standard identifier has 11 bits, at most 0x7FF or 2047. So 203 and 255 go out in the
    // standard format, while 2239 needs the extended one.
    QCOMPARE(written.hasExtendedFrameFormat(), frameId > 0x7FF);
    QCOMPARE(written.payload(), payload);
}

// The context line shows the frame identifier as eight hex digits, then the payload bytes
// separated by dots. A commandIdentifier of -1 selects the overload without one; it cannot clash
// with a real identifier, since those fit in a byte and 0xFF is itself in use.
void tst_Thread::failedSendText_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("commandIdentifier");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("context");

    QTest::newRow("TStop 0xff, no arguments") << int(Hardware::Transmitter::Command::TStop) << 0xFF << QByteArray()
                                              << QStringLiteral("[0x00000001|0x24.0xff]");
    QTest::newRow("arguments 0x12 0xab") << int(Hardware::Transmitter::Command::TWrite) << 0x07 << bytes({0x12, 0xAB})
                                         << QStringLiteral("[0x00000001|0x26.0x07.0x12.0xab]");
    QTest::newRow("without command identifier") << int(Hardware::Receiver::Command::RStart) << -1
                                                << bytes({0x01, 0xF4}) << QStringLiteral("[0x000000ff|0x43.0x01.0xf4]");
}

void tst_Thread::failedSendText()
{
    QFETCH(int, command);
    QFETCH(int, commandIdentifier);
    QFETCH(QByteArray, data);
    QFETCH(QString, context);

    BusBench bench;
    // Set before the run so that the very first write already fails.
    bench.instrument().setWriteFailure();
    ProcedureThread thread([&](ProcedureThread& self) {
        if (commandIdentifier < 0)
            return self.sendCommand(0, 0xFF, quint8(command), data);
        return self.sendCommand(0, 1, quint8(command), quint8(commandIdentifier), data);
    });
    // True here means that the procedure ran to its end, not that it succeeded; the failure shows
    // in errors().
    QVERIFY(bench.run(thread));
    QCOMPARE(bench.errors(), 1);
    QCOMPARE(lines(bench.error()), (QStringList{QStringLiteral("Can not send frame"),
                                                QStringLiteral("Thread::sendCommand, !writeCanBusFrameState()"),
                                                context}));
}

// The expected context describes the awaited reply. Data bytes that never came are printed as
// 0xXX, one for each byte asked for. Hub 1 waits 15 + 20 = 35 ms, and its unit 1 has the
// identifier 101, printed as 0x65.
void tst_Thread::failedWaitText_data()
{
    QTest::addColumn<int>("hub");
    QTest::addColumn<int>("dataBytes");
    QTest::addColumn<QString>("diagnostic");
    QTest::addColumn<QString>("context");

    QTest::newRow("hub 0, no data") << 0 << 0
                                    << QStringLiteral("Thread::waitMessage, timeOut == 15, time.elapsed() >= timeOut")
                                    << QStringLiteral("[0x00000001|0x2b.0xff]");
    QTest::newRow("hub 0, two data bytes")
        << 0 << 2 << QStringLiteral("Thread::waitMessage, timeOut == 15, time.elapsed() >= timeOut")
        << QStringLiteral("[0x00000001|0x2b.0xff.0xXX.0xXX]");
    QTest::newRow("hub 1 waits 20 ms longer")
        << 1 << 0 << QStringLiteral("Thread::waitMessage, timeOut == 35, time.elapsed() >= timeOut")
        << QStringLiteral("[0x00000065|0x2b.0xff]");
}

void tst_Thread::failedWaitText()
{
    QFETCH(int, hub);
    QFETCH(int, dataBytes);
    QFETCH(QString, diagnostic);
    QFETCH(QString, context);

    BusBench bench;
    // The size of the array tells waitMessage how many data bytes to expect, and the 0x5A filling
    // shows whether a failed wait writes into it.
    const QByteArray untouched(dataBytes, char(0x5A));
    QByteArray data = untouched;
    ProcedureThread thread([&](ProcedureThread& self) {
        // Nothing was sent, so nothing answers.
        return self.waitMessage(quint8(hub), 1, Hardware::Transmitter::Message::ReTStop, 0xFF,
                                Hardware::Property::SoftTimeout, data);
    });
    QVERIFY(bench.run(thread));
    QCOMPARE(bench.errors(), 1);
    QCOMPARE(lines(bench.error()), (QStringList{QStringLiteral("Can not receive frame"), diagnostic, context}));
    QCOMPARE(data, untouched);
}

// Frames that must not match carry 0xEE as data, so one accepted by mistake shows up in the
// result. A matching frame needs exactly 2 + 2 bytes, which is why those with 3 and 5 bytes are
// skipped even though their code and command identifier are right.
void tst_Thread::replyMatching_data()
{
    // Awaited: unit 1 of hub 0, code 0x29, command identifier 0x42, 2 data bytes.
    QTest::addColumn<Batch>("batch");
    QTest::addColumn<QByteArray>("data");

    const QCanBusFrame reply = frame(1, {0x29, 0x42, 0x01, 0x2C});
    // The outer braces build the Batch, the inner ones its list of frames.
    QTest::newRow("alone") << Batch{{reply}} << bytes({0x01, 0x2C});
    QTest::newRow("behind unrelated frames")
        << Batch{{frame(4, {0x4A, 0x00, 0x00, 0x01}),   // a sample
                  frame(101, {0x29, 0x42, 0xEE, 0xEE}), // another hub
                  frame(2, {0x29, 0x42, 0xEE, 0xEE}),   // another unit
                  frame(1, {0x28, 0x42, 0xEE, 0xEE}),   // another code
                  frame(1, {0x29, 0x41, 0xEE, 0xEE}),   // a late reply to an earlier try
                  reply}}
        << bytes({0x01, 0x2C});
    QTest::newRow("wrong lengths are passed over")
        << Batch{{frame(1, {0x29, 0x42, 0xEE}), frame(1, {0x29, 0x42, 0xEE, 0xEE, 0xEE}), reply}}
        << bytes({0x01, 0x2C});
    QTest::newRow("bytes of 0x80 and above") << Batch{{frame(1, {0x29, 0x42, 0xFF, 0x80})}} << bytes({0xFF, 0x80});
}

void tst_Thread::replyMatching()
{
    QFETCH(Batch, batch);
    QFETCH(QByteArray, data);

    BusBench bench;
    // Two bytes are requested through the size; their zero values differ from the data of every
    // row.
    QByteArray received(2, '\0');
    bool found = false;
    ProcedureThread thread([&](ProcedureThread& self) {
        found = self.waitMessage(0, 1, 0x29, 0x42, Patient, received);
        return found;
    });
    bench.attach(&thread);
    // The whole batch is in the buffer before the thread starts, so the order of the frames is
    // fixed and the reply is found without waiting for traffic.
    thread.updateCanBusFrameBuffer(batch.frames);
    QVERIFY(bench.run(thread));
    QVERIFY(found);
    QCOMPARE(received, data);
}

// A wait takes the complete buffer and drops what follows the matching frame. The second wait
// therefore finds nothing and runs into its time-out, although an identical reply had arrived.
void tst_Thread::secondReplyInBatchIsDiscarded()
{
    BusBench bench;
    bool first = false;
    // Starts as the opposite of the expected result, so the test cannot pass if the procedure
    // never assigns it.
    bool second = true;
    ProcedureThread thread([&](ProcedureThread& self) {
        first = self.waitMessage(0, 1, Hardware::Transmitter::Message::ReTStop, 0x42, Patient);
        // The duplicate came in the same batch and went with it.
        second = self.waitMessage(0, 1, Hardware::Transmitter::Message::ReTStop, 0x42,
                                  Hardware::Property::SoftTimeout);
        // Returns true whatever the waits gave, since the failed second wait is the expected
        // outcome and is judged after the run.
        return true;
    });
    bench.attach(&thread);
    thread.updateCanBusFrameBuffer({frame(1, {0x2B, 0x42}), frame(1, {0x2B, 0x42})});
    QVERIFY(bench.run(thread));
    QVERIFY(first);
    QVERIFY(!second);
}

void tst_Thread::replyThereWhenTimeIsUp()
{
    // A limit of 0 ms has passed at the first look, as for a thread that
    // wakes up late on a busy controller: a reply already routed to it still
    // counts, anything else does not.
    BusBench bench;
    bool found = false;
    bool other = true;
    QString error;
    QByteArray received(1, '\0');
    ProcedureThread thread([&](ProcedureThread& self) {
        // With a limit of 0 ms, the buffer still has to be searched before the time-out counts,
        // otherwise this reply would be lost.
        found = self.waitMessage(0, 1, 0x29, 0x42, 0, received);
        // Same code but another command identifier, which no frame in the batch carries, so this
        // wait has to fail.
        other = self.waitMessage(0, 1, 0x29, 0x43, 0);
        error = self.errorText();
        return true;
    });
    bench.attach(&thread);
    thread.updateCanBusFrameBuffer({frame(1, {0x29, 0x42, 0x07})});
    QVERIFY(bench.run(thread));
    QVERIFY(found);
    QCOMPARE(received, bytes({0x07}));
    QVERIFY(!other);
    // value(1) yields an empty string if the text has fewer lines, so a missing diagnostic fails
    // the comparison instead of stopping the program.
    QCOMPARE(lines(error).value(1), QStringLiteral("Thread::waitMessage, timeOut == 0, time.elapsed() >= timeOut"));
}

// Two signals fix the order: the procedure sends once and sets firstDone, the test disposes the
// bench and releases the semaphore, and only then does the second send run.
void tst_Thread::disposedThreadSendFails()
{
    BusBench bench;
    QSemaphore disposed;
    // Atomic because the procedure sets it while the test thread polls it.
    std::atomic<bool> firstDone{false};
    bool first = false;
    bool second = true;
    QString error;
    ProcedureThread thread([&](ProcedureThread& self) {
        first = self.sendCommand(0, 1, Hardware::Transmitter::Command::TStop, 0x10, QByteArray());
        firstDone = true;
        // The semaphore starts at zero, so the procedure blocks here until the test has disposed
        // the bench.
        disposed.acquire();
        second = self.sendCommand(0, 1, Hardware::Transmitter::Command::TStop, 0x11, QByteArray());
        error = self.errorText();
        return true;
    });
    bench.attach(&thread);
    // Started directly instead of through bench.run(), because the test has to step in while the
    // procedure is still under way.
    thread.start();
    // qWaitFor keeps processing events of the test thread while it polls, which a plain blocking
    // wait would not do.
    QVERIFY(QTest::qWaitFor([&] { return firstDone.load(); }, 120000));
    // Must come before the release; the other way round, the second send could still find a
    // working bench.
    bench.dispose();
    disposed.release();
    QVERIFY(QTest::qWaitFor([&] { return thread.done(); }, 120000));
    // Joining the thread makes the plain variables second and error ready to be read here.
    thread.wait();

    QVERIFY(first);
    // Nothing wrote the second frame, so the first write's result must not count.
    QVERIFY(!second);
    QCOMPARE(lines(error), (QStringList{QStringLiteral("Can not send frame"),
                                        QStringLiteral("Thread::sendCommand, !writeCanBusFrameState()"),
                                        QStringLiteral("[0x00000001|0x24.0x11]")}));
    // The second command must not have reached the bench, so the count stays at the one frame sent
    // before disposal.
    QCOMPARE(bench.handedOver().size(), 1);
}

// Successive hand-overs are appended in order, and reading returns them all and empties the
// buffer. The thread is never started, so nothing else takes frames in between.
void tst_Thread::frameBufferIsTakenWhole()
{
    ProcedureThread thread([](ProcedureThread&) { return true; });
    const QCanBusFrame a = frame(1, {0x01});
    const QCanBusFrame b = frame(2, {0x02});
    const QCanBusFrame c = frame(3, {0x03});
    thread.updateCanBusFrameBuffer({a, b});
    thread.updateCanBusFrameBuffer({c});
    const QList<QCanBusFrame> taken = thread.canBusFrameBuffer();
    QCOMPARE(taken.size(), 3);
    QCOMPARE(taken.at(0).frameId(), a.frameId());
    QCOMPARE(taken.at(2).frameId(), c.frameId());
    // A second read finds nothing, so no frame is ever handled twice.
    QVERIFY(thread.canBusFrameBuffer().isEmpty());
}

// The tests need an application object for events but no GUI.
QTEST_GUILESS_MAIN(tst_Thread)
#include "tst_thread.moc"
