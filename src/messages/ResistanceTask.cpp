/*
 * Names the electrode to measure and carries it as the identifier followed by one hub and
 * electrode pair. The pair is streamed as a single field, so its inner layout belongs to
 * HubElectrode.
 */
#include "messages/ResistanceTask.h"

#include "messages/BodyStream.h"
#include "messages/TaskCode.h"
#include "model/Customize.h"

#include <QDataStream>

ResistanceTask::~ResistanceTask() = default;

quint8 ResistanceTask::code() const
{
    return TaskCode::Resistance;
}

QByteArray ResistanceTask::toByteArray() const
{
    QByteArray body;
    QDataStream stream(&body, QIODevice::WriteOnly);
    Customize::customizeDataStream(&stream);
    writeIdentifier(stream);
    BodyStream::writeFields(stream, m_hubElectrode);
    return body;
}

void ResistanceTask::fromByteArray(const QByteArray& body)
{
    QDataStream stream(body);
    Customize::customizeDataStream(&stream);
    readIdentifier(stream);
    // Overwrites the initial 255, 255 pair; a task sent without setHubElectrode() delivers that
    // same pair here.
    BodyStream::readFields(stream, m_hubElectrode);
}

int ResistanceTask::timeout() const
{
    return m_finiteTimeout;
}

const HubElectrode& ResistanceTask::hubElectrode() const
{
    return m_hubElectrode;
}

void ResistanceTask::setHubElectrode(const HubElectrode& hubElectrode)
{
    m_hubElectrode = hubElectrode;
}
