/*
 * Answers layout and range questions from the constant tables in Hardware, so that callers need
 * not know which identifiers a hub carries. Set queries return references to function-local
 * statics, and most identifier checks are lookups in those sets. The relay check and the channel
 * and block conversions search the arrays directly, because there the position matters. Two
 * answers depend on run-time state: validateHub() asks Hubs for the hub count, and the sample
 * period comes from Settings.
 */
#include "bus/Assistant.h"

#include "messages/Hubs.h"
#include "model/Hardware.h"
#include "model/Settings.h"

#include <array>
#include <cmath>
#include <cstddef>

namespace {

constexpr unsigned char SupplyManager = 0;
constexpr unsigned char Transmitter = 1;
constexpr unsigned char LHTransceiver = 0xEF;
constexpr unsigned char NoChannelOrBlock = 255;
constexpr unsigned char MaxRelay = 33;

// Count is deduced from the array, so tables of different lengths share this helper.
template <std::size_t Count>
void insertAll(QSet<unsigned char>& set, const std::array<quint8, Count>& identifiers)
{
    for (const quint8 identifier : identifiers)
        set.insert(identifier);
}

// The main unit has the transmitter and the receivers but no LH transceiver.
QSet<unsigned char> mainUnitIdentifiers()
{
    QSet<unsigned char> result{SupplyManager, Transmitter};
    insertAll(result, Hardware::Switch::Property::HardwareIdentifiers);
    result.insert(Hardware::Receiver::OutputCurrent::Property::HardwareIdentifier);
    insertAll(result, Hardware::Receiver::InputVoltage::Property::HardwareIdentifiers);
    return result;
}

// An electrode hub shares the supply manager and the switches with the main unit, and has the LH
// transceiver in place of the transmitter and receivers.
QSet<unsigned char> electrodeHubIdentifiers()
{
    QSet<unsigned char> result{SupplyManager};
    insertAll(result, Hardware::Switch::Property::HardwareIdentifiers);
    result.insert(LHTransceiver);
    return result;
}

} // namespace

const QSet<unsigned char>& Assistant::hardwareIdentifiers(unsigned char hub)
{
    // Both are built on the first call, whichever hub it asks for.
    static const QSet<unsigned char> resultA = mainUnitIdentifiers();
    static const QSet<unsigned char> resultB = electrodeHubIdentifiers();
    // Every hub but 0 gets the same set, whether or not such a hub is connected; validateHub()
    // answers that separately.
    return hub == 0 ? resultA : resultB;
}

const QSet<unsigned char>& Assistant::receiversHardwareIdentifiers()
{
    // A local static is initialised once even if several threads arrive together, and it lives on
    // after the call, so returning a reference is valid.
    static const QSet<unsigned char> result = [] {
        QSet<unsigned char> set{Hardware::Receiver::OutputCurrent::Property::HardwareIdentifier};
        insertAll(set, Hardware::Receiver::InputVoltage::Property::HardwareIdentifiers);
        return set;
    }();
    return result;
}

const QSet<unsigned char>& Assistant::inputVoltageReceiversHardwareIdentifiers()
{
    static const QSet<unsigned char> result = [] {
        QSet<unsigned char> set;
        insertAll(set, Hardware::Receiver::InputVoltage::Property::HardwareIdentifiers);
        return set;
    }();
    return result;
}

const QSet<unsigned char>& Assistant::outputCurrentVoltageReceiversHardwareIdentifiers()
{
    static const QSet<unsigned char> result{Hardware::Receiver::OutputCurrent::Property::HardwareIdentifier};
    return result;
}

const QSet<unsigned char>& Assistant::switchesHardwareIdentifiers()
{
    static const QSet<unsigned char> result = [] {
        QSet<unsigned char> set;
        insertAll(set, Hardware::Switch::Property::HardwareIdentifiers);
        return set;
    }();
    return result;
}

bool Assistant::validateHub(unsigned char hub)
{
    // Hubs are numbered from 0, the main unit: with a count of 3, hubs 0 to 2 pass and 3 fails.
    return hub < Hubs::instance()->hubs();
}

bool Assistant::validateHardwareIdentifier(unsigned char hub, unsigned char hardwareIdentifier)
{
    return hardwareIdentifiers(hub).contains(hardwareIdentifier);
}

bool Assistant::validateReceiverHardwareIdentifier(unsigned char hardwareIdentifier)
{
    return receiversHardwareIdentifiers().contains(hardwareIdentifier);
}

bool Assistant::validateInputVoltageReceiverHardwareIdentifier(unsigned char hardwareIdentifier)
{
    return inputVoltageReceiversHardwareIdentifiers().contains(hardwareIdentifier);
}

bool Assistant::validateSwitchHardwareIdentifier(unsigned char hardwareIdentifier)
{
    return switchesHardwareIdentifiers().contains(hardwareIdentifier);
}

bool Assistant::validateSwitchHardwareIdentifierRelay(unsigned char hardwareIdentifier, unsigned char relay)
{
    // The three switch arrays are parallel: the index at which the identifier is found also
    // selects its first and last relay. Both bounds are inclusive, so with relays 17 to 33 for
    // identifier 3, relay 17 passes and relay 16 fails.
    const auto& identifiers = Hardware::Switch::Property::HardwareIdentifiers;
    for (std::size_t block = 0; block < identifiers.size(); ++block) {
        if (identifiers[block] == hardwareIdentifier)
            return relay >= Hardware::Switch::Property::FirstRelays[block]
                   && relay <= Hardware::Switch::Property::LastRelays[block];
    }
    return false;
}

// Checks the range over both blocks together; whether a given block owns the relay is for
// validateSwitchHardwareIdentifierRelay().
bool Assistant::validateSwitchRelay(unsigned char relay)
{
    return relay <= MaxRelay;
}

bool Assistant::validateVoltageIndex(unsigned short voltageIndex)
{
    return voltageIndex <= Hardware::Transmitter::Property::MaxVoltageIndex;
}

// One quantity above its bound is enough, and the sign is ignored so that either output direction
// passes. Exactly 5.0 with exactly 5000.0 fails.
bool Assistant::validateOutputCurrentVoltage(float outputCurrent, float outputVoltage)
{
    // Strict: a NaN is never above its bound.
    return std::fabs(outputCurrent) > 5.0f || std::fabs(outputVoltage) > 5000.0f;
}

float Assistant::voltageIndexToVoltage(unsigned short voltageIndex)
{
    // Both operands are converted first, as an integer division would give 0 for every index below
    // the maximum. An index above the maximum yields more than MaxVoltage.
    const float ratio = float(voltageIndex) / float(Hardware::Transmitter::Property::MaxVoltageIndex);
    return ratio * Hardware::Transmitter::Limit::MaxVoltage;
}

unsigned char Assistant::inputVoltageReceiverHardwareIdentifierToChannel(unsigned char hardwareIdentifier)
{
    // The channel is the identifier's position in this array, so reordering the array renumbers
    // the channels.
    const auto& identifiers = Hardware::Receiver::InputVoltage::Property::HardwareIdentifiers;
    for (std::size_t channel = 0; channel < identifiers.size(); ++channel) {
        if (identifiers[channel] == hardwareIdentifier)
            return static_cast<unsigned char>(channel);
    }
    return NoChannelOrBlock;
}

unsigned char Assistant::switchHardwareIdentifierToBlock(unsigned char hardwareIdentifier)
{
    const auto& identifiers = Hardware::Switch::Property::HardwareIdentifiers;
    for (std::size_t block = 0; block < identifiers.size(); ++block) {
        if (identifiers[block] == hardwareIdentifier)
            return static_cast<unsigned char>(block);
    }
    return NoChannelOrBlock;
}

float Assistant::measurementPeriod()
{
    // One mains-like cycle per sample: 1000 / 60 is about 16.667 and 1000 / 50 is 20.
    return Settings::instance()->sixtySamplesPerSecond() ? 16.667f : 20.0f;
}

unsigned short Assistant::measurementTimeout(unsigned short samples)
{
    // Single precision, truncated, then cut to 16 bits: large counts wrap.
    const float duration = float(samples) * measurementPeriod();
    // The fraction is dropped, not rounded: 2 samples at 16.667 make 33.334 and count as 33 before
    // SoftTimeout is added.
    const quint32 truncated = static_cast<quint32>(duration);
    return static_cast<unsigned short>((truncated + Hardware::Property::SoftTimeout) & 0xFFFFu);
}
