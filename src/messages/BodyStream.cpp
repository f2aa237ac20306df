/*
 * Reads and writes the single fields of a message body in the QDataStream format. Fixed-size
 * values, the two message classes and all writes go straight to the stream operators; QString and
 * QByteArray have readers of their own that compare the length prefix with bytesLeft before sizing
 * memory. Failures show in the stream status, not in a return value. ContainerStatus is the scope
 * guard that the container readers hold while they work.
 */
#include "messages/BodyStream.h"

#include "messages/HubElectrode.h"
#include "messages/SensorsData.h"

#include <QtEndian>

namespace BodyStream {

namespace {

// Length prefix by which Qt marks a null string or byte array, as opposed to one of length 0.
const quint32 NullMarker = 0xFFFFFFFFu;

// Consumes the rest of the body, as Qt's readers do when they run out of bytes.
void skipToEnd(QDataStream& stream)
{
    // With nothing left behind, later fields read as missing instead of taking the leftover bytes
    // for their own.
    const qint64 left = bytesLeft(stream);
    if (left > 0)
        stream.skipRawData(int(left));
    // QDataStream keeps the first failure: this has no effect if the status is already not Ok.
    stream.setStatus(QDataStream::ReadPastEnd);
}

} // namespace

qint64 bytesLeft(const QDataStream& stream)
{
    const QIODevice* device = stream.device();
    // Without a device the answer is 0, so every nonzero length is then refused.
    return device == nullptr ? 0 : device->bytesAvailable();
}

void read(QDataStream& stream, bool& value) { stream >> value; }
void read(QDataStream& stream, quint8& value) { stream >> value; }
void read(QDataStream& stream, quint16& value) { stream >> value; }
void read(QDataStream& stream, quint32& value) { stream >> value; }
void read(QDataStream& stream, qint32& value) { stream >> value; }
void read(QDataStream& stream, float& value) { stream >> value; }
void read(QDataStream& stream, HubElectrode& value) { stream >> value; }
void read(QDataStream& stream, SensorsData& value) { stream >> value; }

void read(QDataStream& stream, QString& value)
{
    // A prefix cut short also reads as 0 and takes the empty branch below, with the failure left
    // in the status.
    quint32 bytes = 0;
    read(stream, bytes);
    if (bytes == NullMarker) {
        value = QString();
        return;
    }
    if (bytes == 0) {
        value = QLatin1String("");
        return;
    }
    // A UTF-16 unit takes two bytes, so a count such as 7 cannot be a string. Its bytes stay
    // unread.
    if ((bytes & 1u) != 0) {
        value = QString();
        stream.setStatus(QDataStream::ReadCorruptData);
        return;
    }
    // Qt would size the string by the count in 1 MiB steps before finding
    // the bytes missing; the count is known to be too large already.
    if (bytes > bytesLeft(stream)) {
        value = QString();
        skipToEnd(stream);
        return;
    }
    const int units = int(bytes / 2);
    value.resize(units);
    if (stream.readRawData(reinterpret_cast<char*>(value.data()), int(bytes)) != int(bytes)) {
        value = QString();
        stream.setStatus(QDataStream::ReadPastEnd);
        return;
    }
    // readRawData copies bytes without swapping, so each unit is turned from stream to host order
    // in place. In a big-endian stream 00 41 becomes 0x0041, the letter A.
    ushort* data = reinterpret_cast<ushort*>(value.data());
    const bool bigEndian = stream.byteOrder() == QDataStream::BigEndian;
    for (int i = 0; i < units; ++i)
        data[i] = bigEndian ? qFromBigEndian(data[i]) : qFromLittleEndian(data[i]);
}

void read(QDataStream& stream, QByteArray& value)
{
    // Done first so that the early returns below leave an empty array.
    value.clear();
    quint32 length = 0;
    read(stream, length);
    if (length == NullMarker)
        return;
    // As with strings, a length beyond the body takes no memory.
    if (length > bytesLeft(stream)) {
        skipToEnd(stream);
        return;
    }
    value.resize(int(length));
    if (stream.readRawData(value.data(), int(length)) != int(length)) {
        value.clear();
        stream.setStatus(QDataStream::ReadPastEnd);
    }
}

void write(QDataStream& stream, bool value) { stream << value; }
void write(QDataStream& stream, quint8 value) { stream << value; }
void write(QDataStream& stream, quint16 value) { stream << value; }
void write(QDataStream& stream, quint32 value) { stream << value; }
void write(QDataStream& stream, qint32 value) { stream << value; }
void write(QDataStream& stream, float value) { stream << value; }
void write(QDataStream& stream, const QString& value) { stream << value; }
void write(QDataStream& stream, const QByteArray& value) { stream << value; }
void write(QDataStream& stream, const HubElectrode& value) { stream << value; }
void write(QDataStream& stream, const SensorsData& value) { stream << value; }

namespace Detail {

ContainerStatus::ContainerStatus(QDataStream& stream)
    : m_stream(stream), m_previous(stream.status())
{
    // m_previous is already saved by now. Inside a transaction the status is left alone, because
    // its outcome depends on a failure staying visible.
    const QIODevice* device = stream.device();
    if (device == nullptr || !device->isTransactionStarted())
        stream.resetStatus();
}

ContainerStatus::~ContainerStatus()
{
    // setStatus is ignored while a failure is set, hence the reset first. An earlier ReadPastEnd
    // thus returns even if the container read well; with an earlier Ok, the container's own status
    // stands.
    if (m_previous != QDataStream::Ok) {
        m_stream.resetStatus();
        m_stream.setStatus(m_previous);
    }
}

} // namespace Detail

} // namespace BodyStream
