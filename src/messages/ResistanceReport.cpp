/*
 * Packs a measured contact resistance as the report prefix and one float, and restores it in that
 * order. The value is passed through without scaling or checks, so both ends must agree on its
 * unit.
 */
#include "messages/ResistanceReport.h"

#include "messages/BodyStream.h"
#include "messages/TaskCode.h"
#include "model/Customize.h"

#include <QDataStream>

ResistanceReport::~ResistanceReport() = default;

quint8 ResistanceReport::code() const
{
    return TaskCode::Resistance;
}

QByteArray ResistanceReport::toByteArray() const
{
    QByteArray body;
    QDataStream stream(&body, QIODevice::WriteOnly);
    Customize::customizeDataStream(&stream);
    writePrefix(stream);
    BodyStream::writeFields(stream, m_resistance);
    return body;
}

void ResistanceReport::fromByteArray(const QByteArray& body)
{
    QDataStream stream(body);
    Customize::customizeDataStream(&stream);
    readPrefix(stream);
    BodyStream::readFields(stream, m_resistance);
}

void ResistanceReport::reset()
{
    // Must be read before the assignment, which sets resistance and records back to their initial
    // state and the identifier with them.
    const quint32 identifier = this->identifier();
    *this = ResistanceReport();
    setIdentifier(identifier);
}

float ResistanceReport::resistance() const
{
    return m_resistance;
}

void ResistanceReport::setResistance(float resistance)
{
    m_resistance = resistance;
}
