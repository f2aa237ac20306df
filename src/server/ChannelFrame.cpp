/*
 * Builds and takes apart the checksummed frames of the task channel. encode() nests the payload in
 * an outer stream, and a receiver calls readPayload() and, if that succeeds, readTask(). Both
 * sides must customise their streams alike.
 */
#include "server/ChannelFrame.h"

#include "messages/BodyStream.h"
#include "model/Customize.h"
#include "model/ServerSide.h"

#include <QCryptographicHash>
#include <QDataStream>

namespace ChannelFrame {

QByteArray encode(quint8 taskCode, const QByteArray& body)
{
    QByteArray payload;
    {
        QDataStream stream(&payload, QIODevice::WriteOnly);
        Customize::customizeDataStream(&stream);
        stream << taskCode << body;
    }
    QByteArray frame;
    QDataStream stream(&frame, QIODevice::WriteOnly);
    Customize::customizeDataStream(&stream);
    // The delimiter is streamed as a byte array too, so its length stands in front of its raw
    // bytes. A frame cut at the raw bytes keeps that length at its end; readPayload() leaves it
    // unread.
    stream << payload << QCryptographicHash::hash(payload, QCryptographicHash::Sha256)
           << ServerSide::Property::Delimiter;
    return frame;
}

bool readPayload(const QByteArray& frame, QByteArray* payload)
{
    QDataStream stream(frame);
    Customize::customizeDataStream(&stream);
    // A forged length claims no more memory than the frame holds.
    QByteArray hash;
    BodyStream::read(stream, *payload);
    BodyStream::read(stream, hash);
    return hash == QCryptographicHash::hash(*payload, QCryptographicHash::Sha256);
}

void readTask(const QByteArray& payload, quint8* taskCode, QByteArray* body)
{
    QDataStream stream(payload);
    Customize::customizeDataStream(&stream);
    *taskCode = 0;
    BodyStream::read(stream, *taskCode);
    BodyStream::read(stream, *body);
}

} // namespace ChannelFrame
