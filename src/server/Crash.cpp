/*
 * Turns a received CAN frame into a fault text, or rejects it. Crash::crash() takes the unit from
 * the frame identifier and the message code from the first payload byte, and only a matching pair
 * counts as a fault. The second byte, the reason, goes to one of two lookup helpers. Each finished
 * text ends with the current note from NoteBook and is kept for lastError().
 */
#include "server/Crash.h"

#include "bus/ShortCircuit.h"
#include "model/Errors.h"
#include "model/Hardware.h"
#include "model/NoteBook.h"

#include <QCanBusFrame>

namespace {

// Always two digits, padded with a zero: 10 gives "0a".
QString hex2(quint8 value)
{
    return QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0'));
}

// Reports through known whether the reason has a text; on false the returned string is empty and
// crash() builds the unknown-error text.
QString supplyManagerFault(quint8 reason, bool* known)
{
    *known = true;
    using namespace Hardware::ServerSide::Error;
    switch (reason) {
    case Hardware::SupplyManager::Fail::Voltage:
        return SupplyManagerDetectedInvalidExternalSupplyVoltage() + "\n"
               + QStringLiteral("Crash::crash, Hardware::SupplyManager::Fail::Voltage == reason");
    case Hardware::SupplyManager::Fail::Current:
        return SupplyManagerDetectedHighOutputCurrent() + "\n"
               + QStringLiteral("Crash::crash, Hardware::SupplyManager::Fail::Current == reason");
    default:
        *known = false;
        return QString();
    }
}

QString transmitterFault(quint8 reason, bool* known)
{
    *known = true;
    using namespace Hardware::ServerSide::Error;
    switch (reason) {
    case Hardware::Transmitter::Fail::HighTemperature:
        return TransmitterDetectedHighTemperature() + "\n"
               + QStringLiteral("Crash::crash, Hardware::Transmitter::Fail::HighTemperature == reason");
    case Hardware::Transmitter::Fail::LongPulse:
        return TransmitterDetectedLongPulse() + "\n"
               + QStringLiteral("Crash::crash, Hardware::Transmitter::Fail::LongPulse == reason");
    case Hardware::Transmitter::Fail::ShortCircuit:
        // A short circuit is only plausible at the test-pulse index; at any
        // other index the transmitter tripped on output power.
        return (ShortCircuit::instance()->shortCircuit() ? TransmitterDetectedShortCircuit() : TooHighOutputPower())
               + "\n" + QStringLiteral("Crash::crash, Hardware::Transmitter::Fail::ShortCircuit == reason");
    case Hardware::Transmitter::Fail::DischargerFailure:
        return TransmitterDetectedDischargerFailure() + "\n"
               + QStringLiteral("Crash::crash, Hardware::Transmitter::Fail::DischargerFailure == reason");
    default:
        *known = false;
        return QString();
    }
}

} // namespace

bool Crash::crash(const QCanBusFrame& frame)
{
    // Only the low eight bits count: a frame identifier of 0x101 gives 1.
    const quint8 hardwareIdentifier = quint8(frame.frameId() & 0xFF);
    const QByteArray payload = frame.payload();
    // Guards the read of byte 0 below.
    if (payload.isEmpty())
        return false;
    const quint8 messageCode = quint8(payload.at(0));
    // Both the unit and its code must match. The identifiers differ, so the two flags are never
    // true together and testing supplyManager alone later picks the right helper.
    const bool supplyManager = hardwareIdentifier == 0 && messageCode == Hardware::SupplyManager::Message::SMOff;
    const bool transmitter = hardwareIdentifier == 1 && messageCode == Hardware::Transmitter::Message::TOff;
    if (!supplyManager && !transmitter)
        return false;

    const QString note = NoteBook::instance()->note();
    QString text;
    // A fault message without a reason byte is still a fault: the result is true, with payloadSize
    // == 1 in the text.
    if (payload.size() < 2) {
        text = Hardware::ServerSide::Error::UnknownError() + "\n"
               + QStringLiteral("Crash::crash, hardwareIdentifier == 0x%1, messageCode == 0x%2, payloadSize == %3")
                     .arg(hex2(hardwareIdentifier), hex2(messageCode))
                     .arg(payload.size());
    } else {
        const quint8 reason = quint8(payload.at(1));
        bool known = false;
        text = supplyManager ? supplyManagerFault(reason, &known) : transmitterFault(reason, &known);
        if (!known)
            text = Hardware::ServerSide::Error::UnknownError() + "\n"
                   + QStringLiteral("Crash::crash, hardwareIdentifier == 0x%1, messageCode == 0x%2, reason == 0x%3")
                         .arg(hex2(hardwareIdentifier), hex2(messageCode), hex2(reason));
    }
    // Replaces the text of the previous fault; a frame rejected above leaves that text unchanged.
    m_lastError = text + "\n" + note;
    return true;
}
