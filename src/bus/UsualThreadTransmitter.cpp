/*
 * Commands the transmitter of the main unit. txSet records in the shared ShortCircuit object
 * whether the lowest voltage index is being set, then sends the index and returns the status from
 * the reply. The polarity and stop commands await a bare acknowledgement, the word operations move
 * a 16-bit value, and the discharge is sent without waiting.
 */
#include "bus/UsualThread.h"

#include "bus/PayloadBytes.h"
#include "bus/ShortCircuit.h"
#include "model/Hardware.h"

namespace {
constexpr unsigned char MainUnit = 0;
constexpr unsigned char Transmitter = 1;
// A tenth of the wait granted to a word write.
constexpr unsigned short PulseTimeout = 10;
constexpr unsigned short WordTimeout = 100;
} // namespace

// The ShortCircuit state is rewritten on every call, true for MinVoltageIndex and false for any
// other index, and is not restored when the exchange fails. status is written only after a reply.
bool UsualThread::txSet(unsigned short voltageIndex, bool& status)
{
    // Before the send: a fault may follow even when no reply comes.
    ShortCircuit::instance()->setShortCircuit(voltageIndex == Hardware::Transmitter::Property::MinVoltageIndex);
    QByteArray reply(1, '\0');
    if (!hardExchange(MainUnit, Transmitter, Hardware::Transmitter::Command::TSet,
                      PayloadBytes::bigEndian16(voltageIndex), Hardware::Transmitter::Message::ReTSet,
                      Hardware::Property::SoftTimeout, reply))
        return false;
    status = PayloadBytes::byteAt(reply, 0) != 0;
    return true;
}

bool UsualThread::txPositive()
{
    return hardExchange(MainUnit, Transmitter, Hardware::Transmitter::Command::TAB, QByteArray(),
                        Hardware::Transmitter::Message::ReTAB, PulseTimeout);
}

bool UsualThread::txNegative()
{
    return hardExchange(MainUnit, Transmitter, Hardware::Transmitter::Command::TBA, QByteArray(),
                        Hardware::Transmitter::Message::ReTBA, PulseTimeout);
}

bool UsualThread::txStop()
{
    return hardExchange(MainUnit, Transmitter, Hardware::Transmitter::Command::TStop, QByteArray(),
                        Hardware::Transmitter::Message::ReTStop, PulseTimeout);
}

// Bypasses hardExchange and therefore draws its own command identifier. True tells only that the
// send succeeded.
bool UsualThread::txDischarge()
{
    // Nobody waits for its reply.
    return sendCommand(MainUnit, Transmitter, Hardware::Transmitter::Command::TDischarge, newCommandIdentifier(),
                       QByteArray());
}

bool UsualThread::txRead(unsigned short& word)
{
    // Two data bytes are expected, high byte first: 01 2C gives 300. Without them word stays
    // untouched.
    QByteArray reply(2, '\0');
    if (!hardExchange(MainUnit, Transmitter, Hardware::Transmitter::Command::TRead, QByteArray(),
                      Hardware::Transmitter::Message::ReTRead, Hardware::Property::SoftTimeout, reply))
        return false;
    word = PayloadBytes::readBigEndian16(reply, 0);
    return true;
}

bool UsualThread::txWrite(unsigned short word)
{
    return hardExchange(MainUnit, Transmitter, Hardware::Transmitter::Command::TWrite, PayloadBytes::bigEndian16(word),
                        Hardware::Transmitter::Message::ReTWrite, WordTimeout);
}
