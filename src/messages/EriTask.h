#pragma once

#include "messages/Task.h"
#include "messages/HubElectrode.h"

#include <QMap>
#include <QPair>

// A resistivity imaging measurement: current through A and B, potentials
// between M and N on up to three input channels.
class EriTask : public Task
{
public:
    ~EriTask() override;

    quint8 code() const override;
    QByteArray toByteArray() const override;
    void fromByteArray(const QByteArray& body) override;

    // First A, then B.
    const QPair<HubElectrode, HubElectrode>& abHubsElectrodes() const;
    void setAbHubsElectrodes(const QPair<HubElectrode, HubElectrode>& abHubsElectrodes);

    // Per input channel (0 to 2): first M, then N.
    const QMap<unsigned char, QPair<HubElectrode, HubElectrode>>& channelsMnHubsElectrodes() const;
    void setChannelsMnHubsElectrodes(
        const QMap<unsigned char, QPair<HubElectrode, HubElectrode>>& channelsMnHubsElectrodes);

    // Skips the switch configuration of A and B.
    bool passAbElectrodes() const;
    void setPassAbElectrodes(bool passAbElectrodes);

private:
    QPair<HubElectrode, HubElectrode> m_abHubsElectrodes;
    QMap<unsigned char, QPair<HubElectrode, HubElectrode>> m_channelsMnHubsElectrodes;
    bool m_passAbElectrodes = false;
};
