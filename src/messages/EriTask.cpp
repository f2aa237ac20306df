/*
 * Carries the electrodes of a resistivity measurement into a byte body and back. The identifier
 * goes first, then the A and B pair, the M and N pairs by channel and the flag, and the reader has
 * to follow that order. The class does not override timeout, so the one from Task applies, unlike
 * in the tasks that return m_finiteTimeout.
 */
#include "messages/EriTask.h"

#include "messages/BodyStream.h"
#include "messages/TaskCode.h"
#include "model/Customize.h"

#include <QDataStream>

EriTask::~EriTask() = default;

quint8 EriTask::code() const
{
    return TaskCode::Eri;
}

QByteArray EriTask::toByteArray() const
{
    QByteArray body;
    QDataStream stream(&body, QIODevice::WriteOnly);
    Customize::customizeDataStream(&stream);
    writeIdentifier(stream);
    BodyStream::writeFields(stream, m_abHubsElectrodes, m_channelsMnHubsElectrodes, m_passAbElectrodes);
    return body;
}

void EriTask::fromByteArray(const QByteArray& body)
{
    QDataStream stream(body);
    Customize::customizeDataStream(&stream);
    readIdentifier(stream);
    BodyStream::readFields(stream, m_abHubsElectrodes, m_channelsMnHubsElectrodes, m_passAbElectrodes);
}

const QPair<HubElectrode, HubElectrode>& EriTask::abHubsElectrodes() const
{
    return m_abHubsElectrodes;
}

void EriTask::setAbHubsElectrodes(const QPair<HubElectrode, HubElectrode>& abHubsElectrodes)
{
    m_abHubsElectrodes = abHubsElectrodes;
}

const QMap<unsigned char, QPair<HubElectrode, HubElectrode>>& EriTask::channelsMnHubsElectrodes() const
{
    return m_channelsMnHubsElectrodes;
}

// Replaces the whole map; a channel left out of the argument is gone, even if it was set before.
void EriTask::setChannelsMnHubsElectrodes(
    const QMap<unsigned char, QPair<HubElectrode, HubElectrode>>& channelsMnHubsElectrodes)
{
    m_channelsMnHubsElectrodes = channelsMnHubsElectrodes;
}

bool EriTask::passAbElectrodes() const
{
    return m_passAbElectrodes;
}

void EriTask::setPassAbElectrodes(bool passAbElectrodes)
{
    m_passAbElectrodes = passAbElectrodes;
}
