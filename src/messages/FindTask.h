#pragma once

#include "messages/Task.h"

// Finds the units that answer on one hub.
class FindTask : public Task
{
public:
    ~FindTask() override;

    quint8 code() const override;
    QByteArray toByteArray() const override;
    void fromByteArray(const QByteArray& body) override;
    int timeout() const override;

    quint8 hub() const;
    void setHub(quint8 hub);

private:
    quint8 m_hub = 0;
};
