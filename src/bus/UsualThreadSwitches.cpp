/*
 * Operates the relay blocks of a hub, one hard exchange per command. The overloads that take a
 * hardware identifier do the sending. Those without one either select the block from the relay
 * number or walk through the list given by Assistant, and delegate to the first kind. Each walk
 * stops at the first block that fails.
 */
#include "bus/UsualThread.h"

#include "bus/Assistant.h"
#include "bus/PayloadBytes.h"
#include "model/Errors.h"
#include "model/Hardware.h"

namespace {
// Block of the A and M electrodes, and of the B and N electrodes.
constexpr unsigned char SwitchAM = 2;
constexpr unsigned char SwitchBN = 3;
} // namespace

bool UsualThread::swConfigure(unsigned char hub, unsigned char hardwareIdentifier, unsigned char row,
                              unsigned char relay)
{
    // The argument order is row, then relay: row 4 and relay 17 go out as 04 11.
    return hardExchange(hub, hardwareIdentifier, Hardware::Switch::Command::SCfg, PayloadBytes::bytes({row, relay}),
                        Hardware::Switch::Message::ReSCfg, Hardware::Property::SoftTimeout);
}

bool UsualThread::swConfigure(unsigned char hub, unsigned char row, unsigned char relay)
{
    for (const unsigned char hardwareIdentifier : Assistant::switchesHardwareIdentifiers()) {
        // The first block that accepts the relay decides the result. If its exchange fails, the
        // failure is returned at once and no other block is tried.
        if (Assistant::validateSwitchHardwareIdentifierRelay(hardwareIdentifier, relay))
            return swConfigure(hub, hardwareIdentifier, row, relay);
    }
    // No block holds the relay: say so, or the task would end as a success.
    m_error = Hardware::ServerSide::Error::InvalidTask() + QStringLiteral("\n")
              + QStringLiteral("UsualThread::swConfigure, relay == %1, !Assistant::validateSwitchRelay(relay)")
                    .arg(uint(relay));
    return false;
}

bool UsualThread::swOff(unsigned char hub, unsigned char hardwareIdentifier, unsigned char row)
{
    // Carries the row alone, so the caller need not know which relay was configured on it.
    return hardExchange(hub, hardwareIdentifier, Hardware::Switch::Command::SOff, PayloadBytes::bytes({row}),
                        Hardware::Switch::Message::ReSOff, Hardware::Property::SoftTimeout);
}

bool UsualThread::swAMOff(unsigned char hub, unsigned char row)
{
    // The block is fixed here, since without a relay number there is no range to look it up by.
    return swOff(hub, SwitchAM, row);
}

bool UsualThread::swBNOff(unsigned char hub, unsigned char row)
{
    return swOff(hub, SwitchBN, row);
}

bool UsualThread::swApply(unsigned char hub, unsigned char hardwareIdentifier)
{
    return hardExchange(hub, hardwareIdentifier, Hardware::Switch::Command::SApply, QByteArray(),
                        Hardware::Switch::Message::ReSApply, Hardware::Property::SoftTimeout);
}

bool UsualThread::swApply(unsigned char hub)
{
    for (const unsigned char hardwareIdentifier : Assistant::switchesHardwareIdentifiers()) {
        // Blocks earlier in the list have already confirmed the command when a later one fails, so
        // false can mean that only part of the hub has applied its configuration.
        if (!swApply(hub, hardwareIdentifier))
            return false;
    }
    return true;
}

bool UsualThread::swReset(unsigned char hub, unsigned char hardwareIdentifier)
{
    return hardExchange(hub, hardwareIdentifier, Hardware::Switch::Command::SReset, QByteArray(),
                        Hardware::Switch::Message::ReSReset, Hardware::Property::SoftTimeout);
}

bool UsualThread::swReset(unsigned char hub)
{
    for (const unsigned char hardwareIdentifier : Assistant::switchesHardwareIdentifiers()) {
        // After a failure the remaining blocks are not sent the reset; a caller that needs all of
        // them reset must call again.
        if (!swReset(hub, hardwareIdentifier))
            return false;
    }
    return true;
}
