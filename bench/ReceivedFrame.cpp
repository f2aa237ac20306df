/*
 * Turns the bytes received from the server into decoded frames, leaving judgement of their digest
 * to the caller.
 */
#include "ReceivedFrame.h"

#include "server/ChannelBuffer.h"
#include "server/ChannelFrame.h"

quint32 ReceivedFrame::identifier() const
{
    if (body.size() < 4)
        return 0;
    // The bytes are read unsigned and most significant first: 00 00 01 04 gives 260.
    const auto* bytes = reinterpret_cast<const quint8*>(body.constData());
    return (quint32(bytes[0]) << 24) | (quint32(bytes[1]) << 16) | (quint32(bytes[2]) << 8) | quint32(bytes[3]);
}

void takeReceivedFrames(ChannelBuffer& buffer, QList<ReceivedFrame>& frames)
{
    QByteArray frame;
    while (buffer.takeFrame(&frame)) {
        ReceivedFrame received;
        QByteArray payload;
        // A frame for which this returns false is still decoded and queued, with the flag unset.
        received.digestValid = ChannelFrame::readPayload(frame, &payload);
        ChannelFrame::readTask(payload, &received.code, &received.body);
        frames.append(received);
    }
}
