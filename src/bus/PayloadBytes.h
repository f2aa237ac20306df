#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <initializer_list>

// Payload bytes go through quint8 both ways, so that they read the same where
// plain char is signed (x86) and where it is unsigned (ARM).
namespace PayloadBytes {

inline QByteArray bytes(std::initializer_list<quint8> values)
{
    QByteArray result;
    result.reserve(int(values.size()));
    for (const quint8 value : values)
        result.append(char(value));
    return result;
}

inline quint8 byteAt(const QByteArray& payload, int index)
{
    return static_cast<quint8>(payload.at(index));
}

inline QByteArray bigEndian16(quint16 value)
{
    return bytes({quint8(value >> 8), quint8(value)});
}

inline QByteArray bigEndian32(quint32 value)
{
    return bytes({quint8(value >> 24), quint8(value >> 16), quint8(value >> 8), quint8(value)});
}

inline quint16 readBigEndian16(const QByteArray& data, int index)
{
    return quint16((quint16(byteAt(data, index)) << 8) | quint16(byteAt(data, index + 1)));
}

inline quint32 readBigEndian32(const QByteArray& data, int index)
{
    return (quint32(byteAt(data, index)) << 24) | (quint32(byteAt(data, index + 1)) << 16)
           | (quint32(byteAt(data, index + 2)) << 8) | quint32(byteAt(data, index + 3));
}

// Signed 24-bit big-endian; bit 7 of the first byte is the sign.
inline qint32 readSigned24(const QByteArray& data, int index)
{
    const quint32 raw = (quint32(byteAt(data, index)) << 16) | (quint32(byteAt(data, index + 1)) << 8)
                        | quint32(byteAt(data, index + 2));
    return (raw & 0x800000u) != 0 ? qint32(raw) - 0x1000000 : qint32(raw);
}

} // namespace PayloadBytes
