/*
 * Measures the resistance between two electrodes of hub 0, in an open or a normal mode chosen by
 * the task. The open mode probes with one burst at the lowest voltage and, unless that shows a
 * short, holds a positive pulse at the task's voltage until a target resistance or the time is
 * reached; it divides the nominal voltage by the measured current. The normal mode drives one
 * positive and one negative half-cycle and divides measured voltage by measured current. Both hand
 * the value back through a reference, and run reports it when the whole sequence succeeded.
 */
#include "procedures/survey/HiddenThread.h"

#include "bus/Assistant.h"
#include "bus/ReceiversData.h"
#include "model/Functions.h"
#include "model/Hardware.h"
#include "model/ToolBoard.h"

#include <QElapsedTimer>
#include <QtNumeric>

#include <cmath>

namespace {

// All switch and presence operations here address this hub.
constexpr unsigned char MainUnit = 0;
constexpr unsigned char OutputCurrentReceiver = Hardware::Receiver::OutputCurrent::Property::HardwareIdentifier;
// Read in the normal mode alone; the open mode has the input voltage receivers off.
constexpr unsigned char ChannelZeroReceiver = Hardware::Receiver::InputVoltage::Property::HardwareIdentifiers[0];
// At or below it the probe shows a short: nothing is held.
constexpr float ShortResistance = 1.1f;
// Milliseconds after the relays change, before anything is driven or set on them.
constexpr unsigned short SwitchSettle = 10;
// Milliseconds from the start of the pulse to its first burst.
constexpr unsigned short PulseStart = 40;
constexpr unsigned short AfterPulse = 20;

QString number(float value)
{
    // Six significant digits, in the shorter of plain and exponent form: 0.5 gives "0.5", 1234567
    // gives "1.23457e+06".
    return QString::number(double(value), 'g', 6);
}

} // namespace

HiddenThread::HiddenThread(const HiddenTask& hiddenTask, QObject* parent)
    : SurveyThread(parent)
    , m_hiddenTask(hiddenTask)
{
    m_hiddenReport.setIdentifier(m_hiddenTask.identifier());
}

// Scales linearly, so that MaxVoltage maps to MaxVoltageIndex, and rounds to the nearest index:
// 12.4 becomes 12 and 12.5 becomes 13. The input must be a number within the limits that
// validateTask enforces, because converting anything outside the 16-bit range is undefined.
unsigned short HiddenThread::voltageIndexOf(float outputVoltage)
{
    const float index = outputVoltage * float(Hardware::Transmitter::Property::MaxVoltageIndex)
                        / Hardware::Transmitter::Limit::MaxVoltage;
    // Halves upward; the sum is exact in double.
    return static_cast<unsigned short>(std::floor(double(index) + 0.5));
}

// Stops at the first check that fails. The pulse duration and the target resistance are checked
// for open tasks alone, since the normal mode uses neither.
bool HiddenThread::validateTask()
{
    const HiddenTask& task = m_hiddenTask;

    if (ToolBoard::on())
        return refuse(QStringLiteral("HiddenThread::validateTask, ToolBoard::on()"));
    if (!Assistant::validateSwitchRelay(task.aElectrode()))
        return refuse(QStringLiteral("HiddenThread::validateTask, aElectrode == %1, "
                                     "!Assistant::validateSwitchRelay(aElectrode)")
                          .arg(uint(task.aElectrode())));
    if (!Assistant::validateSwitchRelay(task.bElectrode()))
        return refuse(QStringLiteral("HiddenThread::validateTask, bElectrode == %1, "
                                     "!Assistant::validateSwitchRelay(bElectrode)")
                          .arg(uint(task.bElectrode())));
    // Both relays are known to be valid here. One relay for both electrodes would leave no path
    // between two points to measure.
    if (task.aElectrode() == task.bElectrode())
        return refuse(QStringLiteral("HiddenThread::validateTask, aElectrode == %1, aElectrode == bElectrode")
                          .arg(uint(task.aElectrode())));
    if (task.open() && task.pulseDuration() < Hardware::Transmitter::Property::StartTime)
        return refuse(QStringLiteral("HiddenThread::validateTask, pulseDuration == %1, "
                                     "pulseDuration < Hardware::Transmitter::Property::StartTime")
                          .arg(uint(task.pulseDuration())));
    if (task.samples() == 0 || task.samples() > Hardware::Receiver::Property::MaxSamples)
        return refuse(QStringLiteral("HiddenThread::validateTask, samples == %1, "
                                     "samples == 0 || samples > Hardware::Receiver::Property::MaxSamples")
                          .arg(uint(task.samples())));
    // The range test below refuses the infinities but lets a value that is
    // not a number through, whose voltage index would be undefined.
    if (qIsNaN(task.outputVoltage()))
        return refuse(QStringLiteral("HiddenThread::validateTask, outputVoltage == %1, qIsNaN(outputVoltage)")
                          .arg(number(task.outputVoltage())));
    // The upper limit is inclusive: exactly MaxVoltage passes and gives the highest index.
    if (task.outputVoltage() <= 0.0f || task.outputVoltage() > Hardware::Transmitter::Limit::MaxVoltage)
        return refuse(QStringLiteral("HiddenThread::validateTask, outputVoltage == %1, "
                                     "outputVoltage <= 0.0f || "
                                     "outputVoltage > Hardware::Transmitter::Limit::MaxVoltage")
                          .arg(number(task.outputVoltage())));
    // A target of 0 would be met by the first burst, because the computed resistance is not
    // negative, and the hold would end at once.
    if (task.open() && task.targetResistance() <= 0.0f)
        return refuse(QStringLiteral("HiddenThread::validateTask, targetResistance == %1, targetResistance <= 0.0f")
                          .arg(number(task.targetResistance())));
    return true;
}

void HiddenThread::run()
{
    runTask(m_hiddenReport, [this] {
        const unsigned short voltageIndex = voltageIndexOf(m_hiddenTask.outputVoltage());
        float resistance = 0.0f;
        const bool measured = m_hiddenTask.open() ? measureOpen(voltageIndex, resistance)
                                                  : measureNormal(voltageIndex, resistance);
        // After a failure the resistance may be a leftover from the probe or still 0, so it is
        // kept out of the report.
        if (measured)
            m_hiddenReport.setResistance(resistance);
        return measured;
    });
}

// The probe and the hold write to the same reference. A probe of 0.8 is a short, so the hold is
// skipped and 0.8 is the result; a probe of 250 leads to the hold, whose last burst replaces it.
bool HiddenThread::measureOpen(unsigned short voltageIndex, float& resistance)
{
    const HiddenTask& task = m_hiddenTask;
    if (!hardResponse(MainUnit, Assistant::hardwareIdentifiers(MainUnit)) || !swReset(MainUnit))
        return false;
    delay(SwitchSettle);
    // This mode computes with the nominal voltage, so the input voltage receivers are not needed.
    // The output receivers are switched on before their sample rate is set.
    if (!rxSet(Assistant::inputVoltageReceiversHardwareIdentifiers(), false)
        || !rxSet(Assistant::outputCurrentVoltageReceiversHardwareIdentifiers(), true)
        || !setSampleRate(Assistant::outputCurrentVoltageReceiversHardwareIdentifiers()))
        return false;
    // Both electrodes go on row 0, and swApply then makes the two configured relays effective
    // together.
    if (!swConfigure(MainUnit, 0, task.aElectrode()) || !swConfigure(MainUnit, 0, task.bElectrode())
        || !swApply(MainUnit))
        return false;
    delay(SwitchSettle);

    // With a target of 0 the probe is exactly one burst.
    if (!openCycle(Hardware::Transmitter::Property::MinVoltageIndex, task.samples(), 0.0f, 0, resistance))
        return false;
    // A probe that is not a number fails the test too and holds nothing.
    if (resistance > ShortResistance
        && !openCycle(voltageIndex, task.samples(), task.targetResistance(), task.pulseDuration(), resistance))
        return false;
    // Reached after a short as well as after a hold, so the electrodes are released in both cases.
    if (!swReset(MainUnit))
        return false;
    return delay(SwitchSettle);
}

// Drives one positive pulse, takes bursts until the target or the duration is reached, then stops
// and discharges. The resistance left in the reference is that of the last burst.
bool HiddenThread::openCycle(unsigned short voltageIndex, unsigned short samples, float targetResistance,
                             unsigned short pulseDuration, float& resistance)
{
    // The duration counts from here: the voltage setting, the start and every
    // burst belong to the hold.
    QElapsedTimer clock;
    clock.start();
    if (!tctx(voltageIndex) || !txPositive())
        return false;
    delay(PulseStart);
    // The nominal voltage of the index, computed once because the index stays fixed throughout the
    // pulse.
    const float voltage = Assistant::voltageIndexToVoltage(voltageIndex);
    for (;;) {
        // A new collection for each burst keeps earlier samples out of the average, so the target
        // is compared with the present state of the load.
        ReceiversData data(OutputCurrentReceiver, samples);
        if (!rxStart(samples) || !rxGet(data, Assistant::measurementTimeout(samples), true))
            return false;
        // Millivolts over milliamperes give ohms: 100000 mV at an average of -50 mA gives 2000,
        // the sign being dropped. With no current at all the quotient is infinite, which meets any
        // finite target and ends the hold.
        resistance = voltage / std::fabs(Functions::average(data.receiverData(OutputCurrentReceiver)));
        // A resistance that is not a number never reaches the target.
        if (resistance >= targetResistance || clock.elapsed() >= qint64(pulseDuration))
            break;
    }
    // The output is stopped before it is discharged, and AfterPulse then passes before the caller
    // drives again or releases the relays.
    if (!txStop() || !txDischarge())
        return false;
    return delay(AfterPulse);
}

// Uses the same pair of electrodes for current and voltage, and one voltage setting for both
// half-cycles, so that the two differ in polarity alone.
bool HiddenThread::measureNormal(unsigned short voltageIndex, float& resistance)
{
    const HiddenTask& task = m_hiddenTask;
    const QSet<unsigned char>& receivers = Assistant::receiversHardwareIdentifiers();
    // Each polarity has its own collection, because the result needs both averages side by side.
    ReceiversData positive(receivers, task.samples());
    ReceiversData negative(receivers, task.samples());

    if (!hardResponse(MainUnit, Assistant::hardwareIdentifiers(MainUnit)) || !swReset(MainUnit))
        return false;
    delay(SwitchSettle);
    if (!rxSet(receivers, true) || !setSampleRate(receivers) || !tctx(voltageIndex))
        return false;
    // Besides row 0, which carries the current, the electrodes also go on row 1, since here the
    // voltage comes from a receiver and not from the index.
    if (!swConfigure(MainUnit, 0, task.aElectrode()) || !swConfigure(MainUnit, 0, task.bElectrode())
        || !swConfigure(MainUnit, 1, task.aElectrode()) || !swConfigure(MainUnit, 1, task.bElectrode())
        || !swApply(MainUnit))
        return false;
    delay(SwitchSettle);
    // The relays are released as soon as both half-cycles are in; the calculation below needs
    // nothing but the collected samples.
    if (!halfCycle(true, task.samples(), positive) || !halfCycle(false, task.samples(), negative)
        || !swReset(MainUnit))
        return false;
    delay(SwitchSettle);

    // Half the difference between the polarities cancels a constant offset: averages of 105 and
    // -95 give 100, although each is shifted by 5. The magnitude is taken, so reversed wiring does
    // not change the result.
    const auto amplitude = [&positive, &negative](unsigned char receiver) {
        return std::fabs(Functions::average(positive.receiverData(receiver))
                         - Functions::average(negative.receiverData(receiver)))
               * 0.5f;
    };
    // Not judged: no current gives an infinite value, no current and no
    // voltage one that is not a number.
    resistance = amplitude(ChannelZeroReceiver) / amplitude(OutputCurrentReceiver);
    return true;
}
