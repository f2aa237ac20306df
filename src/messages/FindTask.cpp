/*
 * Packs the number of the hub to search into a byte body, after the identifier, and reads it back.
 */
#include "messages/FindTask.h"

#include "messages/BodyStream.h"
#include "messages/TaskCode.h"
#include "model/Customize.h"

#include <QDataStream>

FindTask::~FindTask() = default;

quint8 FindTask::code() const
{
    return TaskCode::Find;
}

QByteArray FindTask::toByteArray() const
{
    QByteArray body;
    QDataStream stream(&body, QIODevice::WriteOnly);
    Customize::customizeDataStream(&stream);
    writeIdentifier(stream);
    BodyStream::writeFields(stream, m_hub);
    return body;
}

void FindTask::fromByteArray(const QByteArray& body)
{
    QDataStream stream(body);
    Customize::customizeDataStream(&stream);
    readIdentifier(stream);
    BodyStream::readFields(stream, m_hub);
}

// Searching a hub uses the same inherited limit as a command or a cancel.
int FindTask::timeout() const
{
    return m_finiteTimeout;
}

quint8 FindTask::hub() const
{
    return m_hub;
}

void FindTask::setHub(quint8 hub)
{
    m_hub = hub;
}
