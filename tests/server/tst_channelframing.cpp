#include "model/ServerSide.h"
#include "server/ChannelBuffer.h"
#include "server/ChannelFrame.h"

#include <QCryptographicHash>
#include <QtTest>

class ChannelFramingTest : public QObject
{
    Q_OBJECT

private slots:
    void findTaskFrameIsByteExact();
    void cancelReportPayload();
    void cutting_data();
    void cutting();
    void damagedFramesFailTheDigest_data();
    void damagedFramesFailTheDigest();
    void staleBytesAreDroppedKeepingAPossibleDelimiterStart();
    void boundLeavesShortBuffersAlone();
    void clearForgetsAnUnfinishedFrame();
};

static QByteArray hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// The size adds up from 4 length bytes, 10 payload bytes, 4 + 32 for the SHA-256 digest and 4 + 31
// for the delimiter, 85 in all. Lengths are big-endian. The payload itself is the code C4 (196),
// the body length 5 and the five body bytes.
void ChannelFramingTest::findTaskFrameIsByteExact()
{
    const QByteArray body = hex("00 00 00 01 00");
    const QByteArray frame = ChannelFrame::encode(196, body);
    const QByteArray payload = hex("C4 00 00 00 05 00 00 00 01 00");

    QCOMPARE(frame.size(), 85);
    QCOMPARE(frame.left(4), hex("00 00 00 0A"));
    QCOMPARE(frame.mid(4, 10), payload);
    QCOMPARE(frame.mid(14, 4), hex("00 00 00 20"));
    QCOMPARE(frame.mid(18, 32), QCryptographicHash::hash(payload, QCryptographicHash::Sha256));
    QCOMPARE(frame.mid(50, 4), hex("00 00 00 1F"));
    QCOMPARE(frame.mid(54), hex("53 65 72 76 65 72 53 69 64 65 3A 3A 50 72 6F 70 65 72 74 79 3A 3A 44 65 6C 69 6D 69 74 65 72"));
    QCOMPARE(frame.mid(54), ServerSide::Property::Delimiter);

    QByteArray read;
    // Only the 31 delimiter bytes are cut off. The delimiter's length field stays at the end, and
    // readPayload has to accept it there.
    QVERIFY(ChannelFrame::readPayload(frame.left(frame.size() - 31), &read));
    QCOMPARE(read, payload);
    quint8 code = 0;
    QByteArray readBody;
    ChannelFrame::readTask(read, &code, &readBody);
    QCOMPARE(code, quint8(196));
    QCOMPARE(readBody, body);
}

void ChannelFramingTest::cancelReportPayload()
{
    const QByteArray frame = ChannelFrame::encode(192, hex("00 00 00 07 00 00 00 00"));
    QByteArray payload;
    // The whole frame goes in here, delimiter included, so readPayload must also put up with that
    // behind the digest.
    QVERIFY(ChannelFrame::readPayload(frame, &payload));
    QCOMPARE(payload, hex("C0 00 00 00 08 00 00 00 07 00 00 00 00"));
}

void ChannelFramingTest::cutting_data()
{
    const QByteArray a = ChannelFrame::encode(196, hex("00 00 00 01 00"));
    const QByteArray b = ChannelFrame::encode(192, hex("00 00 00 02"));
    const QByteArray d = ServerSide::Property::Delimiter;
    // A cut frame keeps the delimiter's length field: 85 - 31 leaves 54 bytes of a, 84 - 31 leaves
    // 53 of b.
    const QByteArray frameA = a.left(a.size() - d.size());
    const QByteArray frameB = b.left(b.size() - d.size());

    QTest::addColumn<QList<QByteArray>>("chunks");
    QTest::addColumn<QList<QByteArray>>("frames");
    QTest::addColumn<int>("left");

    QTest::newRow("two frames in one read") << QList<QByteArray>{a + b} << QList<QByteArray>{frameA, frameB} << 0;
    // The delimiter starts at offset 54, so the second piece, bytes 10 to 69, ends 16 bytes into
    // it.
    QTest::newRow("frame in pieces") << QList<QByteArray>{a.left(10), a.mid(10, 60), a.mid(70)}
                                     << QList<QByteArray>{frameA} << 0;
    QTest::newRow("delimiter split across reads") << QList<QByteArray>{a.left(a.size() - 5), a.right(5)}
                                                  << QList<QByteArray>{frameA} << 0;
    QTest::newRow("delimiter alone gives an empty frame") << QList<QByteArray>{d} << QList<QByteArray>{QByteArray()} << 0;
    QTest::newRow("unfinished frame waits") << QList<QByteArray>{a + b.left(20)} << QList<QByteArray>{frameA} << 20;
    QTest::newRow("stale bytes join the next frame") << QList<QByteArray>{QByteArray("stale"), a}
                                                     << QList<QByteArray>{"stale" + frameA} << 0;
}

void ChannelFramingTest::cutting()
{
    QFETCH(QList<QByteArray>, chunks);
    QFETCH(QList<QByteArray>, frames);
    QFETCH(int, left);

    ChannelBuffer buffer;
    QList<QByteArray> cut;
    for (const QByteArray& chunk : chunks) {
        buffer.append(chunk);
        QByteArray frame;
        // One read can complete several frames, so frames are taken until no delimiter is left.
        while (buffer.takeFrame(&frame))
            cut.append(frame);
    }
    QCOMPARE(cut, frames);
    QCOMPARE(buffer.size(), left);
}

void ChannelFramingTest::damagedFramesFailTheDigest_data()
{
    const QByteArray good = ChannelFrame::encode(196, hex("00 00 00 01 00"));
    const QByteArray frame = good.left(good.size() - 31);
    QByteArray flipped = frame;
    // Offset 8 is the last byte of the body length, which turns from 05 to 04 while the digest
    // still belongs to the old payload.
    flipped[8] = char(flipped[8] ^ 0x01);

    QTest::addColumn<QByteArray>("frame");
    QTest::newRow("empty frame") << QByteArray();
    QTest::newRow("payload bit flipped") << flipped;
    // The digest starts at offset 18, so 40 bytes hold 22 of its 32.
    QTest::newRow("digest cut short") << frame.left(40);
    // The extra byte shifts the length field, which then reads 78 00 00 00, far more than the
    // frame holds.
    QTest::newRow("stale bytes in front") << QByteArray("x") + frame;
    // FF FF FF FF is the length QDataStream writes for a null byte array; a digest of length zero
    // follows.
    QTest::newRow("null payload") << hex("FF FF FF FF 00 00 00 00");
}

void ChannelFramingTest::damagedFramesFailTheDigest()
{
    QFETCH(QByteArray, frame);
    QByteArray payload;
    QVERIFY(!ChannelFrame::readPayload(frame, &payload));
}

void ChannelFramingTest::staleBytesAreDroppedKeepingAPossibleDelimiterStart()
{
    const QByteArray d = ServerSide::Property::Delimiter;
    ChannelBuffer buffer;
    buffer.append(QByteArray(ChannelBuffer::MaxSize, 'x'));
    // A buffer of exactly MaxSize is still within the bound.
    QCOMPARE(buffer.dropStaleBytes(), 0);
    // The start of a delimiter arrives at the end of an overlong partial frame.
    buffer.append(d.left(10));
    // Over the bound, the last 30 bytes are kept, the longest unfinished start a 31-byte delimiter
    // can have. Here they are 20 times 'x' and the 10 delimiter bytes.
    QCOMPARE(buffer.dropStaleBytes(), ChannelBuffer::MaxSize + 10 - (d.size() - 1));
    QCOMPARE(buffer.size(), d.size() - 1);

    // The rest of the delimiter still ends that frame, and the next frame is whole.
    const QByteArray next = ChannelFrame::encode(192, hex("00 00 00 02"));
    buffer.append(d.mid(10) + next);
    QByteArray frame;
    QVERIFY(buffer.takeFrame(&frame));
    QCOMPARE(frame, QByteArray(d.size() - 1 - 10, 'x'));
    QVERIFY(buffer.takeFrame(&frame));
    QCOMPARE(frame, next.left(next.size() - d.size()));
    QVERIFY(buffer.isEmpty());
}

void ChannelFramingTest::boundLeavesShortBuffersAlone()
{
    ChannelBuffer buffer;
    buffer.append("partial");
    QCOMPARE(buffer.dropStaleBytes(), 0);
    QCOMPARE(buffer.size(), 7);
}

void ChannelFramingTest::clearForgetsAnUnfinishedFrame()
{
    const QByteArray d = ServerSide::Property::Delimiter;
    const QByteArray whole = ChannelFrame::encode(192, hex("00 00 00 02"));
    ChannelBuffer buffer;
    // A frame already taken and a long unfinished one behind it, searched
    // through once.
    buffer.append(whole + QByteArray(200, 'x'));
    QByteArray frame;
    QVERIFY(buffer.takeFrame(&frame));
    QVERIFY(!buffer.takeFrame(&frame));

    buffer.clear();
    QVERIFY(buffer.isEmpty());
    // A delimiter alone is found from the first byte on, and cut alone.
    buffer.append(d);
    QVERIFY(buffer.takeFrame(&frame));
    QCOMPARE(frame, QByteArray());
    QVERIFY(buffer.isEmpty());
}

QTEST_GUILESS_MAIN(ChannelFramingTest)
#include "tst_channelframing.moc"
