/*
 * Commands the transmitter controller of the main unit with hard exchanges, so each operation
 * fails when its reply does not come. tcSet also returns a status byte; the polarity and stop
 * commands take no arguments and await a bare acknowledgement.
 */
#include "bus/UsualThread.h"

#include "bus/PayloadBytes.h"
#include "model/Hardware.h"

namespace {
constexpr unsigned char MainUnit = 0;
// The controller takes its commands at the LH transceiver's identifier.
constexpr unsigned char TransmitterController = 0xEF;
// Applies to the polarity and stop commands; tcSet waits for SoftTimeout.
constexpr unsigned short PulseTimeout = 10;
} // namespace

bool UsualThread::tcSet(bool on, bool& status)
{
    // One byte long, so that hardExchange expects the status byte.
    QByteArray reply(1, '\0');
    if (!hardExchange(MainUnit, TransmitterController, Hardware::TransmitterController::Command::TCSet,
                      PayloadBytes::bytes({quint8(on ? 1 : 0)}), Hardware::TransmitterController::Message::ReTCSet,
                      Hardware::Property::SoftTimeout, reply))
        return false;
    // Any nonzero byte counts as true; after a failed exchange status keeps its old value.
    status = PayloadBytes::byteAt(reply, 0) != 0;
    return true;
}

bool UsualThread::tcPositive()
{
    return hardExchange(MainUnit, TransmitterController, Hardware::TransmitterController::Command::TCAB, QByteArray(),
                        Hardware::TransmitterController::Message::ReTCAB, PulseTimeout);
}

bool UsualThread::tcNegative()
{
    return hardExchange(MainUnit, TransmitterController, Hardware::TransmitterController::Command::TCBA, QByteArray(),
                        Hardware::TransmitterController::Message::ReTCBA, PulseTimeout);
}

bool UsualThread::tcStop()
{
    return hardExchange(MainUnit, TransmitterController, Hardware::TransmitterController::Command::TCStop,
                        QByteArray(), Hardware::TransmitterController::Message::ReTCStop, PulseTimeout);
}
