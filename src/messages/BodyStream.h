#pragma once

#include <QByteArray>
#include <QDataStream>
#include <QIODevice>
#include <QList>
#include <QMap>
#include <QPair>
#include <QSet>
#include <QString>
#include <QVector>

#include <type_traits>

class HubElectrode;
class SensorsData;

// Field-by-field reading and writing of message bodies.
//
// The readers give what Qt's own stream operators give for well-formed and
// short bodies: missing bytes read as 0, false or empty and reading goes on;
// a container is emptied first and left empty when one element cannot be read
// whole; an odd string byte count reads as empty. Unlike Qt's operators they
// never size memory by a count taken from the body: Qt reserves the count up
// front, so a single forged count would have the controller allocate
// gigabytes. Here a reservation is capped by what the remaining bytes can hold,
// and elements are read one at a time, so a count beyond the body ends at the
// first element that is not there, as a short body does.
namespace BodyStream {

void read(QDataStream& stream, bool& value);
void read(QDataStream& stream, quint8& value);
void read(QDataStream& stream, quint16& value);
void read(QDataStream& stream, quint32& value);
void read(QDataStream& stream, qint32& value);
void read(QDataStream& stream, float& value);
void read(QDataStream& stream, QString& value);
void read(QDataStream& stream, QByteArray& value);
void read(QDataStream& stream, HubElectrode& value);
void read(QDataStream& stream, SensorsData& value);
template <typename First, typename Second>
void read(QDataStream& stream, QPair<First, Second>& value);
template <typename T>
void read(QDataStream& stream, QVector<T>& value);
template <typename T>
void read(QDataStream& stream, QList<T>& value);
template <typename T>
void read(QDataStream& stream, QSet<T>& value);
template <typename Key, typename T>
void read(QDataStream& stream, QMap<Key, T>& value);

void write(QDataStream& stream, bool value);
void write(QDataStream& stream, quint8 value);
void write(QDataStream& stream, quint16 value);
void write(QDataStream& stream, quint32 value);
void write(QDataStream& stream, qint32 value);
void write(QDataStream& stream, float value);
void write(QDataStream& stream, const QString& value);
void write(QDataStream& stream, const QByteArray& value);
void write(QDataStream& stream, const HubElectrode& value);
void write(QDataStream& stream, const SensorsData& value);
template <typename First, typename Second>
void write(QDataStream& stream, const QPair<First, Second>& value);
template <typename T>
void write(QDataStream& stream, const QVector<T>& value);
template <typename T>
void write(QDataStream& stream, const QList<T>& value);
template <typename T>
void write(QDataStream& stream, const QSet<T>& value);
template <typename Key, typename T>
void write(QDataStream& stream, const QMap<Key, T>& value);

template <typename... Fields>
void readFields(QDataStream& stream, Fields&... fields)
{
    (read(stream, fields), ...);
}

template <typename... Fields>
void writeFields(QDataStream& stream, const Fields&... fields)
{
    (write(stream, fields), ...);
}

// Bytes the stream can still deliver.
qint64 bytesLeft(const QDataStream& stream);

namespace Detail {

// Fewest body bytes one element can take; only bounds a reservation, so a
// value below the true size is safe.
template <typename T>
struct MinimumBytes {
    static constexpr qint64 value = std::is_arithmetic<T>::value ? qint64(sizeof(T)) : 2;
};

template <typename First, typename Second>
struct MinimumBytes<QPair<First, Second>> {
    static constexpr qint64 value = MinimumBytes<First>::value + MinimumBytes<Second>::value;
};

template <typename T>
int boundedReservation(const QDataStream& stream, quint32 count)
{
    return int(qMin<qint64>(count, bytesLeft(stream) / MinimumBytes<T>::value));
}

// A container starts from a clean status and leaves an earlier failure in
// place afterwards, as Qt's container operators do.
class ContainerStatus
{
public:
    explicit ContainerStatus(QDataStream& stream);
    ~ContainerStatus();
    ContainerStatus(const ContainerStatus&) = delete;
    ContainerStatus& operator=(const ContainerStatus&) = delete;

private:
    QDataStream& m_stream;
    QDataStream::Status m_previous;
};

template <typename Container>
void readArray(QDataStream& stream, Container& container)
{
    ContainerStatus status(stream);
    container.clear();
    quint32 count = 0;
    read(stream, count);
    container.reserve(boundedReservation<typename Container::value_type>(stream, count));
    for (quint32 i = 0; i < count; ++i) {
        typename Container::value_type element{};
        read(stream, element);
        if (stream.status() != QDataStream::Ok) {
            container.clear();
            break;
        }
        container.append(element);
    }
}

template <typename Container>
void writeSequence(QDataStream& stream, const Container& container)
{
    write(stream, quint32(container.size()));
    for (const auto& element : container)
        write(stream, element);
}

} // namespace Detail

template <typename First, typename Second>
void read(QDataStream& stream, QPair<First, Second>& value)
{
    read(stream, value.first);
    read(stream, value.second);
}

template <typename T>
void read(QDataStream& stream, QVector<T>& value)
{
    Detail::readArray(stream, value);
}

template <typename T>
void read(QDataStream& stream, QList<T>& value)
{
    Detail::readArray(stream, value);
}

template <typename T>
void read(QDataStream& stream, QSet<T>& value)
{
    Detail::ContainerStatus status(stream);
    value.clear();
    quint32 count = 0;
    read(stream, count);
    for (quint32 i = 0; i < count; ++i) {
        T element{};
        read(stream, element);
        if (stream.status() != QDataStream::Ok) {
            value.clear();
            break;
        }
        value.insert(element);
    }
}

// Equal keys are all kept, as a multi-map keeps them: the one read last is
// found first.
template <typename Key, typename T>
void read(QDataStream& stream, QMap<Key, T>& value)
{
    Detail::ContainerStatus status(stream);
    value.clear();
    quint32 count = 0;
    read(stream, count);
    QMultiMap<Key, T> entries;
    for (quint32 i = 0; i < count; ++i) {
        Key key{};
        T mapped{};
        read(stream, key);
        read(stream, mapped);
        if (stream.status() != QDataStream::Ok)
            return;
        entries.insert(key, mapped);
    }
    value = entries;
}

template <typename First, typename Second>
void write(QDataStream& stream, const QPair<First, Second>& value)
{
    write(stream, value.first);
    write(stream, value.second);
}

template <typename T>
void write(QDataStream& stream, const QVector<T>& value)
{
    Detail::writeSequence(stream, value);
}

template <typename T>
void write(QDataStream& stream, const QList<T>& value)
{
    Detail::writeSequence(stream, value);
}

template <typename T>
void write(QDataStream& stream, const QSet<T>& value)
{
    Detail::writeSequence(stream, value);
}

// From the largest key down, so that a reader keeping equal keys finds the
// entry found first here first again.
template <typename Key, typename T>
void write(QDataStream& stream, const QMap<Key, T>& value)
{
    write(stream, quint32(value.size()));
    auto entry = value.constEnd();
    while (entry != value.constBegin()) {
        --entry;
        write(stream, entry.key());
        write(stream, entry.value());
    }
}

} // namespace BodyStream
