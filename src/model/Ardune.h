#pragma once

#include <QString>
#include <QtGlobal>

#include <array>

// Fixed properties of the model this server is built for. Voltages in mV,
// currents in mA, resistances in ohm, power in mV x mA, times in ms.
namespace Hardware {

namespace Property {
// Reply time-out of the presence check.
constexpr quint16 SoftTimeout = 15;
} // namespace Property

namespace Hubs {
// Hub count allowed, the main unit included.
constexpr quint8 Max = 1;
} // namespace Hubs

// CAN codes: the high four bits name the unit group; commands count up from
// 0xN0, their replies count down from 0xNF in the same order.
namespace General {
namespace Command {
constexpr quint8 Ping = 0x00;
constexpr quint8 Firmware = 0x01;
} // namespace Command
namespace Message {
constexpr quint8 RePing = 0x0F;
constexpr quint8 ReFirmware = 0x0E;
} // namespace Message
} // namespace General

namespace SupplyManager {
namespace Command {
constexpr quint8 SMExt = 0x10;
constexpr quint8 SMInt = 0x11;
constexpr quint8 SMReset = 0x12;
constexpr quint8 SMFuse = 0x13;
constexpr quint8 SMSetC = 0x14;
constexpr quint8 SMGetC = 0x15;
} // namespace Command
namespace Message {
constexpr quint8 ReSMExt = 0x1F;
constexpr quint8 ReSMInt = 0x1E;
constexpr quint8 ReSMReset = 0x1D;
// Unsolicited fault message; byte 1 is a Fail reason.
constexpr quint8 SMOff = 0x1C;
constexpr quint8 ReSMFuse = 0x1B;
constexpr quint8 ReSMSetC = 0x1A;
constexpr quint8 ReSMGetC = 0x19;
} // namespace Message
namespace Property {
constexpr float MinSupplyVoltage = 11000.0f;
} // namespace Property
namespace Fail {
constexpr quint8 Voltage = 0;
constexpr quint8 Current = 1;
} // namespace Fail
} // namespace SupplyManager

namespace Transmitter {
namespace Command {
constexpr quint8 TSet = 0x20;
constexpr quint8 TAB = 0x21;
constexpr quint8 TBA = 0x22;
constexpr quint8 TDischarge = 0x23;
constexpr quint8 TStop = 0x24;
constexpr quint8 TRead = 0x25;
constexpr quint8 TWrite = 0x26;
} // namespace Command
namespace Message {
constexpr quint8 ReTSet = 0x2F;
constexpr quint8 ReTAB = 0x2E;
constexpr quint8 ReTBA = 0x2D;
constexpr quint8 ReTDischarge = 0x2C;
constexpr quint8 ReTStop = 0x2B;
// Unsolicited fault message; byte 1 is a Fail reason.
constexpr quint8 TOff = 0x2A;
constexpr quint8 ReTRead = 0x29;
constexpr quint8 ReTWrite = 0x28;
} // namespace Message
namespace Property {
// Shortest pulse.
constexpr quint16 StartTime = 40;
constexpr quint16 MinPause = 20;
constexpr quint16 MinVoltageIndex = 102;
// Full scale: 250000 mV.
constexpr quint16 MaxVoltageIndex = 2047;
} // namespace Property
namespace Limit {
constexpr float MaxVoltage = 250000.0f;
// 100 W.
constexpr float MaxPower = 1.0e8f;
// Anything above is an open circuit.
constexpr float MaxResistance = 100000.0f;
} // namespace Limit
namespace Fail {
constexpr quint8 HighTemperature = 0;
constexpr quint8 LongPulse = 1;
constexpr quint8 ShortCircuit = 2;
constexpr quint8 DischargerFailure = 3;
} // namespace Fail
} // namespace Transmitter

// Commands go to the LH transceiver (hardware identifier 0xEF of hub 0).
namespace TransmitterController {
namespace Command {
constexpr quint8 TCSet = 0x50;
constexpr quint8 TCAB = 0x51;
constexpr quint8 TCBA = 0x52;
constexpr quint8 TCStop = 0x53;
} // namespace Command
namespace Message {
constexpr quint8 ReTCSet = 0x5F;
constexpr quint8 ReTCAB = 0x5E;
constexpr quint8 ReTCBA = 0x5D;
constexpr quint8 ReTCStop = 0x5C;
// Unsolicited; only logged.
constexpr quint8 TCOff = 0x5B;
} // namespace Message
namespace Property {
constexpr bool Available = false;
} // namespace Property
} // namespace TransmitterController

// The external high-power transmitter.
namespace Tamrix {
namespace Limit {
// 1000 W.
constexpr float MaxPower = 1.0e9f;
} // namespace Limit
} // namespace Tamrix

namespace Switch {
namespace Command {
constexpr quint8 SCfg = 0x30;
constexpr quint8 SApply = 0x31;
constexpr quint8 SReset = 0x32;
constexpr quint8 SOff = 0x33;
} // namespace Command
namespace Message {
constexpr quint8 ReSCfg = 0x3F;
constexpr quint8 ReSApply = 0x3E;
constexpr quint8 ReSReset = 0x3D;
constexpr quint8 ReSOff = 0x3C;
} // namespace Message
// Arrays are indexed by switch block.
namespace Property {
constexpr std::array<quint8, 2> HardwareIdentifiers = {2, 3};
constexpr std::array<quint8, 2> FirstRelays = {0, 17};
constexpr std::array<quint8, 2> LastRelays = {16, 33};
// Whether a whole row of the block can be switched off.
constexpr std::array<bool, 2> Offs = {false, false};
constexpr quint8 Rows = 3;
} // namespace Property
} // namespace Switch

namespace Receiver {
namespace Command {
constexpr quint8 RSet = 0x40;
constexpr quint8 RRate = 0x41;
constexpr quint8 RSwap = 0x42;
// Start and stop go to all receivers at once and get no reply.
constexpr quint8 RStart = 0x43;
constexpr quint8 RStop = 0x44;
constexpr quint8 RRead = 0x45;
constexpr quint8 RWrite = 0x46;
} // namespace Command
namespace Message {
constexpr quint8 ReRSet = 0x4F;
constexpr quint8 ReRRate = 0x4E;
constexpr quint8 ReRSwap = 0x4D;
constexpr quint8 ReRRead = 0x4C;
constexpr quint8 ReRWrite = 0x4B;
// Unsolicited sample of a burst.
constexpr quint8 RSample = 0x4A;
} // namespace Message
namespace Property {
// Largest sample count of one receiver start.
constexpr quint16 MaxSamples = 500;
} // namespace Property
namespace InputVoltage {
namespace Property {
// Indexed by channel.
constexpr std::array<quint8, 3> HardwareIdentifiers = {5, 6, 7};
constexpr quint8 Channels = 3;
} // namespace Property
} // namespace InputVoltage
namespace OutputCurrent {
namespace Property {
constexpr quint8 HardwareIdentifier = 4;
} // namespace Property
} // namespace OutputCurrent
} // namespace Receiver

namespace ServerSide {
namespace Property {
const QString Name = QStringLiteral("Ardune");
} // namespace Property
} // namespace ServerSide

} // namespace Hardware
