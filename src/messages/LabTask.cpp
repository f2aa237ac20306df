/*
 * Flattens the parameters of a laboratory test into one body and restores them from it. Every
 * field travels whichever test is chosen, so the layout does not depend on the test number and the
 * reader needs no branching. Setters store values unchecked. No timeout is defined here, unlike in
 * the hub count and sensors tasks, so the one inherited from Task applies.
 */
#include "messages/LabTask.h"

#include "messages/BodyStream.h"
#include "messages/TaskCode.h"
#include "model/Customize.h"

#include <QDataStream>

LabTask::~LabTask() = default;

quint8 LabTask::code() const
{
    return TaskCode::Lab;
}

QByteArray LabTask::toByteArray() const
{
    QByteArray body;
    QDataStream stream(&body, QIODevice::WriteOnly);
    // Stream settings affect just the operations after them, so this comes before the identifier
    // is written.
    Customize::customizeDataStream(&stream);
    writeIdentifier(stream);
    // The order is the body format. Neighbours of one type, such as pulse and pause, would swap
    // values silently if the reading list below differed.
    BodyStream::writeFields(stream, m_test, m_rowsRelays, m_rows, m_hub, m_hardwareIdentifier, m_firstRelay,
                                    m_lastRelay, m_cycles, m_pulse, m_pause, m_samples, m_voltageIndex,
                                    m_convert, m_hz500);
    return body;
}

void LabTask::fromByteArray(const QByteArray& body)
{
    QDataStream stream(body);
    Customize::customizeDataStream(&stream);
    readIdentifier(stream);
    BodyStream::readFields(stream, m_test, m_rowsRelays, m_rows, m_hub, m_hardwareIdentifier, m_firstRelay,
                                   m_lastRelay, m_cycles, m_pulse, m_pause, m_samples, m_voltageIndex,
                                   m_convert, m_hz500);
}

qint32 LabTask::test() const
{
    return m_test;
}

void LabTask::setTest(qint32 test)
{
    m_test = test;
}

const QVector<QPair<unsigned char, unsigned char>>& LabTask::rowsRelays() const
{
    // The reference stays valid while the task lives, and shows the new pairs after a later
    // setRowsRelays() or fromByteArray().
    return m_rowsRelays;
}

void LabTask::setRowsRelays(const QVector<QPair<unsigned char, unsigned char>>& rowsRelays)
{
    m_rowsRelays = rowsRelays;
}

const QVector<unsigned char>& LabTask::rows() const
{
    return m_rows;
}

void LabTask::setRows(const QVector<unsigned char>& rows)
{
    m_rows = rows;
}

quint8 LabTask::hub() const
{
    return m_hub;
}

void LabTask::setHub(quint8 hub)
{
    m_hub = hub;
}

quint8 LabTask::hardwareIdentifier() const
{
    return m_hardwareIdentifier;
}

void LabTask::setHardwareIdentifier(quint8 hardwareIdentifier)
{
    m_hardwareIdentifier = hardwareIdentifier;
}

quint8 LabTask::firstRelay() const
{
    return m_firstRelay;
}

void LabTask::setFirstRelay(quint8 firstRelay)
{
    // First and last relay are set independently; 9 and 3 would be kept as they are, neither
    // swapped nor rejected.
    m_firstRelay = firstRelay;
}

quint8 LabTask::lastRelay() const
{
    return m_lastRelay;
}

void LabTask::setLastRelay(quint8 lastRelay)
{
    m_lastRelay = lastRelay;
}

quint16 LabTask::cycles() const
{
    return m_cycles;
}

void LabTask::setCycles(quint16 cycles)
{
    m_cycles = cycles;
}

quint16 LabTask::pulse() const
{
    return m_pulse;
}

void LabTask::setPulse(quint16 pulse)
{
    m_pulse = pulse;
}

quint16 LabTask::pause() const
{
    return m_pause;
}

void LabTask::setPause(quint16 pause)
{
    m_pause = pause;
}

quint16 LabTask::samples() const
{
    return m_samples;
}

void LabTask::setSamples(quint16 samples)
{
    m_samples = samples;
}

quint16 LabTask::voltageIndex() const
{
    return m_voltageIndex;
}

void LabTask::setVoltageIndex(quint16 voltageIndex)
{
    // The type admits values up to 65535, and the 0 to 2047 range is not enforced at this point.
    m_voltageIndex = voltageIndex;
}

bool LabTask::convert() const
{
    return m_convert;
}

void LabTask::setConvert(bool convert)
{
    m_convert = convert;
}

bool LabTask::hz500() const
{
    return m_hz500;
}

void LabTask::setHz500(bool hz500)
{
    m_hz500 = hz500;
}
