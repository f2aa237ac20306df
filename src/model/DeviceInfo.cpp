/*
 * Builds the labels under which hubs and their units are shown. The short and the long form both
 * sort the hardware identifier through the same chain of tests, number the units that exist more
 * than once, and put the hub label in front. Unit names come from small translating functions that
 * are also callable on their own, while short codes stay fixed.
 */
#include "model/DeviceInfo.h"

#include <QObject>

namespace Hardware {
namespace DeviceInfo {

namespace {

// Hardware identifiers within a hub.
constexpr unsigned char SupplyManagerIdentifier = 0;
constexpr unsigned char TransmitterIdentifier = 1;
constexpr unsigned char OutputCurrentReceiverIdentifier = 4;
// Input-voltage receivers 5, 6, 7 are numbered 1, 2, 3.
constexpr unsigned char FirstInputVoltageReceiver = 5;
constexpr unsigned char LastInputVoltageReceiver = 7;
// Switch blocks 2, 3 are numbered 1, 2.
constexpr unsigned char FirstSwitch = 2;
constexpr unsigned char LastSwitch = 3;
constexpr unsigned char LHTransceiverIdentifier = 0xEF;
constexpr unsigned char AllReceiversIdentifier = 0xFF;

// The range includes both ends, so switchNumber may be called only after this test; the same holds
// for the receiver test below and its number.
bool isSwitch(unsigned char hardwareIdentifier)
{
    return hardwareIdentifier >= FirstSwitch && hardwareIdentifier <= LastSwitch;
}

bool isInputVoltageReceiver(unsigned char hardwareIdentifier)
{
    return hardwareIdentifier >= FirstInputVoltageReceiver && hardwareIdentifier <= LastInputVoltageReceiver;
}

QString switchNumber(unsigned char hardwareIdentifier)
{
    // Counts from 1: identifier 3 gives 3 - 2 + 1 = 2.
    return QString::number(hardwareIdentifier - FirstSwitch + 1);
}

QString inputVoltageReceiverNumber(unsigned char hardwareIdentifier)
{
    // Padded with a zero to two digits, so identifier 6 gives "02" and "RX02" fills the four
    // characters of a short code.
    return QStringLiteral("%1").arg(hardwareIdentifier - FirstInputVoltageReceiver + 1, 2, 10, QLatin1Char('0'));
}

} // namespace

QString hubName(unsigned char hub)
{
    // The sum is taken as an int, so hub 255 gives "[256]" and does not wrap to 0.
    return QStringLiteral("[%1]").arg(static_cast<int>(hub) + 1);
}

QString shortName(unsigned char hub, unsigned char hardwareIdentifier)
{
    // Shorter codes carry trailing blanks to reach four characters; a new code must be padded
    // likewise or the columns shift. Hub 0 with identifier 2 gives "[1]S1  ".
    QString unit;
    if (hardwareIdentifier == SupplyManagerIdentifier)
        unit = QStringLiteral("SM  ");
    else if (hardwareIdentifier == TransmitterIdentifier)
        unit = QStringLiteral("TX  ");
    else if (isSwitch(hardwareIdentifier))
        unit = QStringLiteral("S%1  ").arg(switchNumber(hardwareIdentifier));
    else if (hardwareIdentifier == OutputCurrentReceiverIdentifier)
        unit = QStringLiteral("CRX ");
    else if (isInputVoltageReceiver(hardwareIdentifier))
        unit = QStringLiteral("RX%1").arg(inputVoltageReceiverNumber(hardwareIdentifier));
    else if (hardwareIdentifier == LHTransceiverIdentifier)
        unit = QStringLiteral("LH  ");
    else if (hardwareIdentifier == AllReceiversIdentifier)
        unit = QStringLiteral("RX##");
    else
        unit = QStringLiteral("????");
    return hubName(hub) + unit;
}

QString longName(unsigned char hub, unsigned char hardwareIdentifier)
{
    // The number is added after translation, so catalogue entries need no placeholder. Hub 0 with
    // identifier 7 gives "[1] Input voltage receiver #03" when no translation is installed.
    // Identifiers without a branch here, 0xFF among them, are named as unknown.
    QString unit;
    if (hardwareIdentifier == SupplyManagerIdentifier)
        unit = SupplyManager();
    else if (hardwareIdentifier == TransmitterIdentifier)
        unit = Transmitter();
    else if (isSwitch(hardwareIdentifier))
        unit = Switch() + QStringLiteral(" #%1").arg(switchNumber(hardwareIdentifier));
    else if (hardwareIdentifier == OutputCurrentReceiverIdentifier)
        unit = OutputCurrentReceiver();
    else if (isInputVoltageReceiver(hardwareIdentifier))
        unit = QObject::tr("Input voltage receiver")
               + QStringLiteral(" #%1").arg(inputVoltageReceiverNumber(hardwareIdentifier));
    else if (hardwareIdentifier == LHTransceiverIdentifier)
        unit = LHTransceiver();
    else
        unit = QObject::tr("Unknown");
    return hubName(hub) + QLatin1Char(' ') + unit;
}

QString SupplyManager()
{
    return QObject::tr("Supply manager");
}

QString Transmitter()
{
    return QObject::tr("Transmitter");
}

QString Switch()
{
    return QObject::tr("Switch");
}

QString OutputCurrentReceiver()
{
    return QObject::tr("Output current receiver");
}

QString LHTransceiver()
{
    return QObject::tr("LH transceiver");
}

} // namespace DeviceInfo
} // namespace Hardware
