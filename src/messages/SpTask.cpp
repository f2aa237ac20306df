/*
 * Turns a self-potential task into its body and back, the identifier first and the electrode pairs
 * after it. Both directions prepare the stream alike and keep that order, or the bytes would be
 * taken for other values.
 */
#include "messages/SpTask.h"

#include "messages/BodyStream.h"
#include "messages/TaskCode.h"
#include "model/Customize.h"

#include <QDataStream>

SpTask::~SpTask() = default;

quint8 SpTask::code() const
{
    // SpReport returns the same code, which marks it as the answer to this task.
    return TaskCode::Sp;
}

QByteArray SpTask::toByteArray() const
{
    QByteArray body;
    QDataStream stream(&body, QIODevice::WriteOnly);
    Customize::customizeDataStream(&stream);
    writeIdentifier(stream);
    BodyStream::writeFields(stream, m_channelsMnHubsElectrodes);
    return body;
}

void SpTask::fromByteArray(const QByteArray& body)
{
    QDataStream stream(body);
    Customize::customizeDataStream(&stream);
    readIdentifier(stream);
    BodyStream::readFields(stream, m_channelsMnHubsElectrodes);
}

const QMap<unsigned char, QPair<HubElectrode, HubElectrode>>& SpTask::channelsMnHubsElectrodes() const
{
    return m_channelsMnHubsElectrodes;
}

void SpTask::setChannelsMnHubsElectrodes(
    const QMap<unsigned char, QPair<HubElectrode, HubElectrode>>& channelsMnHubsElectrodes)
{
    m_channelsMnHubsElectrodes = channelsMnHubsElectrodes;
}
