#pragma once

#include "messages/Task.h"

// Asks for the supply state of every hub.
class SensorsTask : public Task
{
public:
    ~SensorsTask() override;

    quint8 code() const override;
    QByteArray toByteArray() const override;
    void fromByteArray(const QByteArray& body) override;
    int timeout() const override;
};
