/*
 * Packs the supply state per hub as the report prefix followed by one map, and restores it in the
 * same order. Each map value is a SensorsData, so its set of obtained readings travels with it.
 */
#include "messages/SensorsReport.h"

#include "messages/BodyStream.h"
#include "messages/TaskCode.h"
#include "model/Customize.h"

#include <QDataStream>

SensorsReport::~SensorsReport() = default;

quint8 SensorsReport::code() const
{
    return TaskCode::Sensors;
}

QByteArray SensorsReport::toByteArray() const
{
    QByteArray body;
    QDataStream stream(&body, QIODevice::WriteOnly);
    Customize::customizeDataStream(&stream);
    writePrefix(stream);
    BodyStream::writeFields(stream, m_hubsSensorsData);
    return body;
}

void SensorsReport::fromByteArray(const QByteArray& body)
{
    QDataStream stream(body);
    Customize::customizeDataStream(&stream);
    readPrefix(stream);
    BodyStream::readFields(stream, m_hubsSensorsData);
}

void SensorsReport::reset()
{
    // Taken before the assignment, which empties the map and the records and would lose the
    // identifier of the task being answered.
    const quint32 identifier = this->identifier();
    *this = SensorsReport();
    setIdentifier(identifier);
}

const QMap<unsigned char, SensorsData>& SensorsReport::hubsSensorsData() const
{
    return m_hubsSensorsData;
}

void SensorsReport::setHubsSensorsData(const QMap<unsigned char, SensorsData>& hubsSensorsData)
{
    m_hubsSensorsData = hubsSensorsData;
}
