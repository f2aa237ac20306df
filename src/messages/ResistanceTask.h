#pragma once

#include "messages/Task.h"
#include "messages/HubElectrode.h"

// Measures the contact resistance of one electrode.
class ResistanceTask : public Task
{
public:
    ~ResistanceTask() override;

    quint8 code() const override;
    QByteArray toByteArray() const override;
    void fromByteArray(const QByteArray& body) override;
    int timeout() const override;

    // Built as hub 255, electrode 255, which names no electrode.
    const HubElectrode& hubElectrode() const;
    void setHubElectrode(const HubElectrode& hubElectrode);

private:
    HubElectrode m_hubElectrode{255, 255};
};
