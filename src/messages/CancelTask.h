#pragma once

#include "messages/Task.h"

// Stops the running task; the task core answers it itself.
class CancelTask : public Task
{
public:
    ~CancelTask() override;

    quint8 code() const override;
    QByteArray toByteArray() const override;
    void fromByteArray(const QByteArray& body) override;
    int timeout() const override;
};
