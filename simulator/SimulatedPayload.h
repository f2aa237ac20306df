#pragma once

#include <QByteArray>
#include <QtGlobal>

// Byte-level helpers for CAN payloads. Every byte goes through quint8, so the
// result is the same whether plain char is signed (x86) or unsigned (ARM).
namespace SimulatedPayload {

inline quint8 byteAt(const QByteArray& payload, int index)
{
    return quint8(payload.at(index));
}

inline void appendByte(QByteArray& payload, quint8 byte)
{
    payload.append(char(byte));
}

inline QByteArray bigEndian16(quint16 value)
{
    QByteArray bytes;
    appendByte(bytes, quint8(value >> 8));
    appendByte(bytes, quint8(value));
    return bytes;
}

inline QByteArray bigEndian32(quint32 value)
{
    QByteArray bytes;
    for (int shift = 24; shift >= 0; shift -= 8)
        appendByte(bytes, quint8(value >> shift));
    return bytes;
}

// Two's complement in three bytes; the caller has clamped the value.
inline QByteArray bigEndian24(qint32 value)
{
    const quint32 bits = quint32(value) & 0xFFFFFFu;
    QByteArray bytes;
    appendByte(bytes, quint8(bits >> 16));
    appendByte(bytes, quint8(bits >> 8));
    appendByte(bytes, quint8(bits));
    return bytes;
}

inline quint16 readBigEndian16(const QByteArray& bytes, int at)
{
    return quint16((quint16(byteAt(bytes, at)) << 8) | byteAt(bytes, at + 1));
}

inline quint32 readBigEndian32(const QByteArray& bytes, int at)
{
    quint32 value = 0;
    for (int i = 0; i < 4; ++i)
        value = (value << 8) | byteAt(bytes, at + i);
    return value;
}

} // namespace SimulatedPayload
