/*
 * Turns a hub count into a task body and back: the identifier first, then the single count byte,
 * both through a stream set up the same way in each direction.
 */
#include "messages/HubsTask.h"

#include "messages/BodyStream.h"
#include "messages/TaskCode.h"
#include "model/Customize.h"

#include <QDataStream>

HubsTask::~HubsTask() = default;

quint8 HubsTask::code() const
{
    return TaskCode::Hubs;
}

QByteArray HubsTask::toByteArray() const
{
    QByteArray body;
    QDataStream stream(&body, QIODevice::WriteOnly);
    Customize::customizeDataStream(&stream);
    writeIdentifier(stream);
    BodyStream::writeFields(stream, m_hubs);
    return body;
}

void HubsTask::fromByteArray(const QByteArray& body)
{
    QDataStream stream(body);
    Customize::customizeDataStream(&stream);
    readIdentifier(stream);
    // The count is taken unchecked, so 0 or 255 arrives here as readily as 1.
    BodyStream::readFields(stream, m_hubs);
}

int HubsTask::timeout() const
{
    return m_finiteTimeout;
}

quint8 HubsTask::hubs() const
{
    return m_hubs;
}

void HubsTask::setHubs(quint8 hubs)
{
    m_hubs = hubs;
}
