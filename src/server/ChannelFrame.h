#pragma once

#include <QByteArray>
#include <QtGlobal>

// A task-channel frame, the same in both directions: payload (task code and
// message body), its SHA-256 digest and the delimiter, each as a serialised
// byte array.
namespace ChannelFrame {

QByteArray encode(quint8 taskCode, const QByteArray& body);

// Reads payload and digest from the bytes in front of a delimiter; false when
// the digest does not match the payload.
bool readPayload(const QByteArray& frame, QByteArray* payload);

// Splits a payload into its task code and message body.
void readTask(const QByteArray& payload, quint8* taskCode, QByteArray* body);

} // namespace ChannelFrame
