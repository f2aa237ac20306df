/*
 * Packs a map from unit names to an answered flag and a firmware word into a byte body and
 * restores it. The map follows the prefix as a single field.
 */
#include "messages/FindReport.h"

#include "messages/BodyStream.h"
#include "messages/TaskCode.h"
#include "model/Customize.h"

#include <QDataStream>

FindReport::~FindReport() = default;

quint8 FindReport::code() const
{
    return TaskCode::Find;
}

QByteArray FindReport::toByteArray() const
{
    QByteArray body;
    QDataStream stream(&body, QIODevice::WriteOnly);
    Customize::customizeDataStream(&stream);
    writePrefix(stream);
    BodyStream::writeFields(stream, m_devicesNamesStatesFirmwares);
    return body;
}

void FindReport::fromByteArray(const QByteArray& body)
{
    QDataStream stream(body);
    Customize::customizeDataStream(&stream);
    readPrefix(stream);
    BodyStream::readFields(stream, m_devicesNamesStatesFirmwares);
}

void FindReport::reset()
{
    const quint32 identifier = this->identifier();
    *this = FindReport();
    setIdentifier(identifier);
}

const QMap<QString, QPair<bool, unsigned short>>& FindReport::devicesNamesStatesFirmwares() const
{
    return m_devicesNamesStatesFirmwares;
}

// Takes the finished map as a whole. A name occurs once at most, and QMap keeps its keys sorted,
// so the order in which units were inserted is lost.
void FindReport::setDevicesNamesStatesFirmwares(
    const QMap<QString, QPair<bool, unsigned short>>& devicesNamesStatesFirmwares)
{
    m_devicesNamesStatesFirmwares = devicesNamesStatesFirmwares;
}
