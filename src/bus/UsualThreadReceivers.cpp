/*
 * Drives the receivers of the main unit through command and reply exchanges. The single-receiver
 * operations build the argument bytes and hand them to hardExchange; where the reply carries data,
 * they size the reply buffer beforehand and decode it afterwards. The set overloads call them
 * receiver by receiver and give up at the first failure, without undoing what earlier receivers
 * accepted. Start and stop are sent once to the broadcast identifier through sendCommand, so no
 * reply confirms them.
 */
#include "bus/UsualThread.h"

#include "bus/PayloadBytes.h"
#include "model/Hardware.h"

namespace {
constexpr unsigned char MainUnit = 0;
constexpr unsigned char AllReceivers = 0xFF;
// Reply wait of rxWrite alone; the other exchanges here use SoftTimeout.
constexpr unsigned short WordTimeout = 100;
// Rate arguments of RRate.
constexpr quint8 FiftySamplesPerSecond = 0;
constexpr quint8 SixtySamplesPerSecond = 1;
constexpr quint8 FiveHundredSamplesPerSecond = 2;

QByteArray flag(bool on)
{
    return PayloadBytes::bytes({quint8(on ? 1 : 0)});
}
} // namespace

bool UsualThread::rxSet(unsigned char hardwareIdentifier, bool on)
{
    return hardExchange(MainUnit, hardwareIdentifier, Hardware::Receiver::Command::RSet, flag(on),
                        Hardware::Receiver::Message::ReRSet, Hardware::Property::SoftTimeout);
}

bool UsualThread::rxSet(const QSet<unsigned char>& hardwareIdentifiers, bool on)
{
    // QSet iterates in no defined order, so after a failure the caller cannot tell which receivers
    // were already switched. An empty set sends nothing and succeeds.
    for (const unsigned char hardwareIdentifier : hardwareIdentifiers) {
        if (!rxSet(hardwareIdentifier, on))
            return false;
    }
    return true;
}

bool UsualThread::rxRate(unsigned char hardwareIdentifier, bool sixtySamplesPerSecond, bool& status)
{
    // The size of the buffer, not its content, tells hardExchange how many data bytes to expect:
    // here one status byte.
    QByteArray reply(1, '\0');
    const quint8 rate = sixtySamplesPerSecond ? SixtySamplesPerSecond : FiftySamplesPerSecond;
    if (!hardExchange(MainUnit, hardwareIdentifier, Hardware::Receiver::Command::RRate, PayloadBytes::bytes({rate}),
                      Hardware::Receiver::Message::ReRRate, Hardware::Property::SoftTimeout, reply))
        return false;
    status = PayloadBytes::byteAt(reply, 0) != 0;
    return true;
}

bool UsualThread::rxRate(const QSet<unsigned char>& hardwareIdentifiers, bool sixtySamplesPerSecond, bool& status)
{
    // Cleared first because the loop ORs into it; an empty set thus gives false and success. With
    // replies 0, 1 and then a failure, the call returns false but status stays true.
    status = false;
    for (const unsigned char hardwareIdentifier : hardwareIdentifiers) {
        bool receiverStatus = false;
        if (!rxRate(hardwareIdentifier, sixtySamplesPerSecond, receiverStatus))
            return false;
        status = status || receiverStatus;
    }
    return true;
}

bool UsualThread::rxRate500(unsigned char hardwareIdentifier, bool& status)
{
    // Same command and reply as rxRate; only the rate argument differs, because a bool cannot
    // carry a third rate.
    QByteArray reply(1, '\0');
    if (!hardExchange(MainUnit, hardwareIdentifier, Hardware::Receiver::Command::RRate,
                      PayloadBytes::bytes({FiveHundredSamplesPerSecond}), Hardware::Receiver::Message::ReRRate,
                      Hardware::Property::SoftTimeout, reply))
        return false;
    status = PayloadBytes::byteAt(reply, 0) != 0;
    return true;
}

bool UsualThread::rxSwap(unsigned char hardwareIdentifier, bool on)
{
    return hardExchange(MainUnit, hardwareIdentifier, Hardware::Receiver::Command::RSwap, flag(on),
                        Hardware::Receiver::Message::ReRSwap, Hardware::Property::SoftTimeout);
}

bool UsualThread::rxSwap(const QSet<unsigned char>& hardwareIdentifiers, bool on)
{
    for (const unsigned char hardwareIdentifier : hardwareIdentifiers) {
        if (!rxSwap(hardwareIdentifier, on))
            return false;
    }
    return true;
}

bool UsualThread::rxRead(unsigned char hardwareIdentifier, unsigned int& word)
{
    QByteArray reply(4, '\0');
    if (!hardExchange(MainUnit, hardwareIdentifier, Hardware::Receiver::Command::RRead, QByteArray(),
                      Hardware::Receiver::Message::ReRRead, Hardware::Property::SoftTimeout, reply))
        return false;
    // Reached only after a reply, so word keeps its old value on failure. Bytes 00 00 01 02 give
    // 258.
    word = PayloadBytes::readBigEndian32(reply, 0);
    return true;
}

bool UsualThread::rxWrite(unsigned char hardwareIdentifier, unsigned int word)
{
    return hardExchange(MainUnit, hardwareIdentifier, Hardware::Receiver::Command::RWrite,
                        PayloadBytes::bigEndian32(word), Hardware::Receiver::Message::ReRWrite, WordTimeout);
}

bool UsualThread::rxStart(unsigned short samples)
{
    // The result is that of the send; true does not mean that a receiver has started.
    return sendCommand(MainUnit, AllReceivers, Hardware::Receiver::Command::RStart, PayloadBytes::bigEndian16(samples));
}

bool UsualThread::rxStop()
{
    return sendCommand(MainUnit, AllReceivers, Hardware::Receiver::Command::RStop, QByteArray());
}
