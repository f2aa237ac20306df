#pragma once

#include <QString>

class QCanBusFrame;

// The fault detector: recognises the fault messages that the main unit's
// supply manager and transmitter send unasked, and builds their error texts.
class Crash
{
public:
    Crash() = default;

    // True for a fault message, whose text lastError() then returns.
    bool crash(const QCanBusFrame& frame);
    const QString& lastError() const { return m_lastError; }

private:
    QString m_lastError;
};
