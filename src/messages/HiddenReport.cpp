/*
 * Carries one resistance value as a byte body, after the prefix.
 */
#include "messages/HiddenReport.h"

#include "messages/BodyStream.h"
#include "messages/TaskCode.h"
#include "model/Customize.h"

#include <QDataStream>

HiddenReport::~HiddenReport() = default;

quint8 HiddenReport::code() const
{
    return TaskCode::Hidden;
}

QByteArray HiddenReport::toByteArray() const
{
    QByteArray body;
    QDataStream stream(&body, QIODevice::WriteOnly);
    Customize::customizeDataStream(&stream);
    writePrefix(stream);
    BodyStream::writeFields(stream, m_resistance);
    return body;
}

void HiddenReport::fromByteArray(const QByteArray& body)
{
    QDataStream stream(body);
    // The float makes matching settings necessary: QDataStream can encode it in 4 or 8 bytes and
    // does not record which.
    Customize::customizeDataStream(&stream);
    readPrefix(stream);
    BodyStream::readFields(stream, m_resistance);
}

// Afterwards the resistance is 0.0, as in a new report, while the identifier stays.
void HiddenReport::reset()
{
    const quint32 identifier = this->identifier();
    *this = HiddenReport();
    setIdentifier(identifier);
}

float HiddenReport::resistance() const
{
    return m_resistance;
}

void HiddenReport::setResistance(float resistance)
{
    m_resistance = resistance;
}
