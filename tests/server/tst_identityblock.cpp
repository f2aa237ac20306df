/*
 * Connects TCP sockets to Info and checks the block by which the server identifies itself. The
 * block holds a name, four fixed bytes, the host name and a delimiter, and it is sent every 500 ms
 * without being asked for. One client is served at a time: the listener closes meanwhile and
 * reopens on the same port afterwards.
 */
#include "model/Hardware.h"
#include "server/Info.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QTcpSocket>
#include <QtTest>

class IdentityBlockTest : public QObject
{
    Q_OBJECT

private slots:
    void blockLayout();
    void blocksArriveEvery500msAfterTheConnection();
    void listenerClosedWhileServedAndReopenedAfter();

private:
    static QByteArray expectedBlock(const QString& name);
};

// Strings are a big-endian byte count and UTF-16 units, high byte first. The delimiter has one
// byte per character, 27 (0x1B) in all.
QByteArray IdentityBlockTest::expectedBlock(const QString& name)
{
    QByteArray block;
    auto appendString = [&block](const QString& text) {
        // Counts bytes, not characters: the 6 characters of "Ardune" give 12, written as 00 00 00
        // 0C.
        const quint32 count = quint32(text.size() * 2);
        block.append(char(count >> 24)).append(char(count >> 16)).append(char(count >> 8)).append(char(count));
        for (const QChar c : text)
            block.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
    };
    appendString(name);
    block.append(QByteArray::fromHex("00070001"));
    appendString(QHostInfo::localHostName());
    block.append(QByteArray::fromHex("0000001B")).append("ServerSide::Info::Delimiter");
    return block;
}

void IdentityBlockTest::blockLayout()
{
    const QByteArray block = expectedBlock(Hardware::ServerSide::Property::Name);
    // Pins the helper to literal bytes before the server's output is compared with it.
    QCOMPARE(block.left(16), QByteArray::fromHex("0000000C0041007200640075006E0065"));
    QCOMPARE(block.mid(16, 4), QByteArray::fromHex("00070001"));

    // Port 0 lets the system choose a free port, so the real one is asked for below.
    Info info(Hardware::ServerSide::Property::Name, nullptr, 0);
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, info.serverPort());
    QVERIFY(client.waitForConnected(10000));
    QTRY_VERIFY_WITH_TIMEOUT(client.bytesAvailable() >= block.size(), 10000);
    QCOMPARE(client.read(block.size()), block);
}

void IdentityBlockTest::blocksArriveEvery500msAfterTheConnection()
{
    Info info(QStringLiteral("Ardune"), nullptr, 0);
    const QByteArray block = expectedBlock(QStringLiteral("Ardune"));
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, info.serverPort());
    QVERIFY(client.waitForConnected(10000));

    // Nothing comes before the first period has passed (the coarse timer may
    // fire up to 5 % early, never sooner); data from the client has no effect.
    QElapsedTimer clock;
    clock.start();
    client.write("ignored by the server");
    QTest::qWait(300);
    QCOMPARE(client.bytesAvailable(), qint64(0));

    QTRY_VERIFY_WITH_TIMEOUT(client.bytesAvailable() >= 3 * block.size(), 20000);
    // Three periods of at least 475 ms make 1425; less a margin of 100, that leaves 1325.
    QVERIFY(clock.elapsed() >= 3 * 475 - 100);
    const QByteArray received = client.readAll();
    // More than three blocks may have arrived, so only the front is compared.
    QCOMPARE(received.left(3 * block.size()), block + block + block);
}

void IdentityBlockTest::listenerClosedWhileServedAndReopenedAfter()
{
    Info info(QStringLiteral("Ardune"), nullptr, 0);
    const quint16 port = info.serverPort();

    QTcpSocket first;
    first.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(first.waitForConnected(10000));
    // Received data proves that the server has accepted the client. A finished connect does not,
    // as the system can complete it before the server accepts, with the listener still open.
    QTRY_VERIFY_WITH_TIMEOUT(first.bytesAvailable() > 0, 10000);

    QTcpSocket second;
    second.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(!second.waitForConnected(10000));
    QCOMPARE(second.error(), QAbstractSocket::ConnectionRefusedError);

    first.disconnectFromHost();
    QTest::qWait(100);

    // The listener reopens once the server has seen the client leave.
    const QByteArray block = expectedBlock(QStringLiteral("Ardune"));
    QTcpSocket third;
    QElapsedTimer clock;
    clock.start();
    bool connected = false;
    while (!connected && clock.elapsed() < 10000) {
        QTest::qWait(20);
        // Resets the socket after a failed attempt, since connectToHost() needs an unconnected
        // one.
        third.abort();
        third.connectToHost(QHostAddress::LocalHost, port);
        connected = third.waitForConnected(1000);
    }
    QVERIFY(connected);
    QTRY_VERIFY_WITH_TIMEOUT(third.bytesAvailable() >= block.size(), 10000);
    QCOMPARE(third.read(block.size()), block);
}

QTEST_GUILESS_MAIN(IdentityBlockTest)
#include "tst_identityblock.moc"
