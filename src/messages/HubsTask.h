#pragma once

#include "messages/Task.h"

// Sets the number of hubs in use, the main unit included.
class HubsTask : public Task
{
public:
    ~HubsTask() override;

    quint8 code() const override;
    QByteArray toByteArray() const override;
    void fromByteArray(const QByteArray& body) override;
    int timeout() const override;

    quint8 hubs() const;
    void setHubs(quint8 hubs);

private:
    quint8 m_hubs = 0;
};
