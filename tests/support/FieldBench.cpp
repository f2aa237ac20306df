/*
 * Puts a simulated field under the server bench: the field is attached and the calibration factors
 * registered only after the base start() succeeds, because the instrument does not exist before.
 */
#include "support/FieldBench.h"

#include "SimulatedField.h"
#include "SimulatedInstrument.h"
#include "SimulatedReceiver.h"
#include "model/Factors.h"

FieldBench::FieldBench()
    : m_field(std::make_shared<SimulatedField>())
{
}

FieldBench::~FieldBench() = default;

bool FieldBench::start()
{
    if (!ServerBench::start())
        return false;
    instrument().setEnvironment(m_field);
    SimulatedField::fitReceivers(instrument());
    Factors* factors = Factors::instance();
    // Clearing first leaves only this instrument's receivers among the hardware identifier
    // factors.
    factors->clearHardwareIdentifiersFactors();
    for (const SimulatedReceiver* receiver : instrument().receivers())
        factors->addHardwareIdentifierFactor(receiver->hardwareIdentifier(), receiver->calibrationFactor());
    return true;
}
