#pragma once

#include "messages/Task.h"
#include "messages/HubElectrode.h"

#include <QMap>
#include <QPair>

// A self-potential measurement on up to three input channels.
class SpTask : public Task
{
public:
    ~SpTask() override;

    quint8 code() const override;
    QByteArray toByteArray() const override;
    void fromByteArray(const QByteArray& body) override;

    // Per input channel (0 to 2): first M, then N.
    const QMap<unsigned char, QPair<HubElectrode, HubElectrode>>& channelsMnHubsElectrodes() const;
    void setChannelsMnHubsElectrodes(
        const QMap<unsigned char, QPair<HubElectrode, HubElectrode>>& channelsMnHubsElectrodes);

private:
    QMap<unsigned char, QPair<HubElectrode, HubElectrode>> m_channelsMnHubsElectrodes;
};
