#pragma once

#include "bus/Thread.h"

#include <QString>

#include <mutex>

// The recovery sequence: switches the units off after a fault, a device
// error, a cancel or a failed task. Every exchange is retried and uses the
// command identifier 255, which task threads never send.
class CrashThread : public Thread
{
    Q_OBJECT

public:
    enum State {
        Idle = 0,
        SwitchingOffTransmitter = 1,
        SwitchingOffTransmitterController = 2,
        SwitchingOffSwitches = 3,
        SwitchingOffReceivers = 4,
        SwitchingOffSupply = 5,
    };

    explicit CrashThread(QObject* parent = nullptr);

    // The translated text of the current step.
    QString state();
    void setState(State state);

protected:
    void run() override;

private:
    bool transmitter();
    bool transmitterController();
    bool switches();
    bool receivers();
    void externalSwitches();

    bool s(quint8 hub, quint8 hardwareIdentifier);
    bool r(quint8 hardwareIdentifier);
    void reset(quint8 hub);

    // One exchange (command, then its reply) tried up to Tries times.
    bool exchange(quint8 hub, quint8 hardwareIdentifier, quint8 command, quint8 reply);

    State m_state = Idle;
    // A standard mutex, so that the thread sanitizer sees it.
    std::mutex m_stateMutex;
};
