#pragma once

#include <QSet>
#include <QtGlobal>

// Questions about the unit layout that every procedure asks. The sets are
// built once on first use and only read afterwards; their iteration order is
// the hash order of QSet, not ascending.
class Assistant
{
public:
    Assistant() = delete;

    static const QSet<unsigned char>& hardwareIdentifiers(unsigned char hub);
    static const QSet<unsigned char>& receiversHardwareIdentifiers();
    static const QSet<unsigned char>& inputVoltageReceiversHardwareIdentifiers();
    static const QSet<unsigned char>& outputCurrentVoltageReceiversHardwareIdentifiers();
    static const QSet<unsigned char>& switchesHardwareIdentifiers();

    static bool validateHub(unsigned char hub);
    static bool validateHardwareIdentifier(unsigned char hub, unsigned char hardwareIdentifier);
    static bool validateReceiverHardwareIdentifier(unsigned char hardwareIdentifier);
    static bool validateInputVoltageReceiverHardwareIdentifier(unsigned char hardwareIdentifier);
    static bool validateSwitchHardwareIdentifier(unsigned char hardwareIdentifier);
    static bool validateSwitchHardwareIdentifierRelay(unsigned char hardwareIdentifier, unsigned char relay);
    static bool validateSwitchRelay(unsigned char relay);
    static bool validateVoltageIndex(unsigned short voltageIndex);
    // Whether a test pulse shows a working transmitter.
    static bool validateOutputCurrentVoltage(float outputCurrent, float outputVoltage);

    // mV; the index is not checked.
    static float voltageIndexToVoltage(unsigned short voltageIndex);
    // 255 for an identifier that is no input-voltage receiver.
    static unsigned char inputVoltageReceiverHardwareIdentifierToChannel(unsigned char hardwareIdentifier);
    // 255 for an identifier that is no switch.
    static unsigned char switchHardwareIdentifierToBlock(unsigned char hardwareIdentifier);

    // ms of one receiver sample at the configured rate.
    static float measurementPeriod();
    // ms to wait for a burst of that many samples.
    static unsigned short measurementTimeout(unsigned short samples);
};
