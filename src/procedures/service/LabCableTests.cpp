/*
 * Implements five LabThread tests that share one pattern: set up the receivers, join lines through
 * relays, fire pulses, release the relays and judge the averaged readings. The insulation and
 * connector tests work out a resistance from the set voltage and the current through a pair of
 * relays, using prepareCurrentReading() once and readPairCurrent() for each pair. The other three
 * read the input voltage receivers. Steps are chained with &&, so the first false stops the
 * sequence, and the report's text is set only at the end of a complete run.
 */
#include "procedures/service/LabThread.h"

#include "bus/Assistant.h"
#include "bus/ReceiversData.h"
#include "messages/Hubs.h"
#include "model/Functions.h"
#include "model/Hardware.h"

#include <cmath>

// The cable, connector and receiver tests measure through the instrument's
// own transmitter and receivers and write one line per pair or channel; the
// verdict word goes in front once every line is written. A failing bus
// operation ends a test at once: the recovery sequence then switches the
// transmitter and the relays off, so no test tries to go on past it.

namespace {

// Index of tests 8, 11 and 14: a little over 25 V.
constexpr unsigned short FixedVoltageIndex = 205;
// The two lines used by the calibration and polarity tests; the other tests take their relays from
// the caller or from the groups below.
constexpr unsigned char FirstRelay = 0;
constexpr unsigned char LastRelay = 33;

// ohm; an insulation below it fails.
constexpr float InsulationLimit = 1000000.0f;
// mV; a line that carries the pulse shows at least this much.
constexpr float VoltageLimit = 20000.0f;
// ohm and percent.
constexpr float ConnectorResistance = 1000.0f;
// Inclusive: with 1000 ohm expected, 900 and 1100 ohm still pass.
constexpr float ConnectorTolerance = 10.0f;
// The pairs (1, 2) and (31, 32) read two connectors in parallel: half the
// resistance.
constexpr unsigned char DoubledLower = 1;
constexpr unsigned char DoubledUpper = 32;
constexpr float ReferenceResistance = 47.0f;
constexpr float CalibrationTolerance = 1.0f;

// Test 8: the groups k join relays k - 17 and k - 16 on row 0 with k - 1
// and k on row 1.
constexpr unsigned char FirstGroup = 18;
// Groups 18 to 32 make 15 lines. The first joins relays 1 and 2 with 17 and 18, the last 15 and 16
// with 31 and 32.
constexpr unsigned char LastGroup = 32;
constexpr unsigned char GroupSpan = 17;

namespace InputVoltage = Hardware::Receiver::InputVoltage::Property;
constexpr unsigned char OutputCurrentReceiver = Hardware::Receiver::OutputCurrent::Property::HardwareIdentifier;

QString fixed(float value, int decimals)
{
    return QString::number(double(value), 'f', decimals);
}

} // namespace

// Leaves the output current receiver as the one switched on, with the input voltage receivers off,
// and the voltage set. It must succeed before the first readPairCurrent(), which does none of this
// itself.
bool LabThread::prepareCurrentReading(ushort voltageIndex)
{
    return response() && rxSet(Assistant::inputVoltageReceiversHardwareIdentifiers(), false)
           && rxSet(OutputCurrentReceiver, true) && rateAndSettle({OutputCurrentReceiver})
           && setVoltageAndSettle(voltageIndex) && reset() && delay(SwitchSettle);
}

// Joins the two relays on row 0, takes one reading per pulse polarity and releases the relays. On
// false, current is left unwritten and the relays may still be applied.
bool LabThread::readPairCurrent(uchar hub, uchar first, uchar second, ushort samples, float& current)
{
    ReceiversData plus(OutputCurrentReceiver, samples);
    ReceiversData minus(OutputCurrentReceiver, samples);
    if (!swConfigure(hub, 0, first) || !swConfigure(hub, 0, second) || !applyAndSettle(hub)
        || !pulseReading(plus, samples, true) || !pulseReading(minus, samples, false) || !releaseAndSettle(hub))
        return false;
    // Half the difference of the two polarities drops a constant offset: averages of 5.2 and -4.8
    // give 5.0, although both are shifted by 0.2. The absolute value makes the sign irrelevant.
    current = std::fabs(Functions::average(plus.receiverData(OutputCurrentReceiver))
                        - Functions::average(minus.receiverData(OutputCurrentReceiver)))
              * 0.5f;
    return true;
}

void LabThread::systemCableInsulationTest(uchar hub, uchar firstRelay, uchar lastRelay, ushort samples,
                                          ushort voltageIndex)
{
    if (!prepareCurrentReading(voltageIndex))
        return;
    const bool extended = Hubs::instance()->extended();
    const float voltage = Assistant::voltageIndexToVoltage(voltageIndex);
    bool failed = false;
    QString lines;
    // Visits each pair once: relays 1 to 4 give 1-2, 1-3, 1-4, 2-3, 2-4 and 3-4. The counters are
    // wider than uchar, so the loops end even when lastRelay is 255.
    for (uint i = firstRelay; i < lastRelay; ++i) {
        for (uint j = i + 1; j <= lastRelay; ++j) {
            const uchar lower = static_cast<uchar>(i);
            const uchar upper = static_cast<uchar>(j);
            setPairNote(hub, lower, upper, extended);
            float current = 0.0f;
            if (!readPairCurrent(hub, lower, upper, samples, current))
                return;
            // No current is an infinite resistance (0 / 0 without output), and
            // no line.
            const float resistance = voltage / current;
            // Only failing pairs get a line in this test. A voltage of 25000 over a current of
            // 0.05 is 500000 ohm, below the limit, and is written as 500.000 kOhm.
            if (resistance < InsulationLimit) {
                lines += QStringLiteral("\n%1: %2 - %3, %4: %5 %6 [%7]")
                             .arg(tr("Relays"))
                             .arg(i)
                             .arg(j)
                             .arg(tr("Resistance"), fixed(resistance / 1000.0f, 3), tr("kOhm"), m_fail);
                failed = true;
            }
        }
    }
    // The verdict waits for the transmitter to stop and discharge; if either fails, no text is
    // set.
    if (!txStop() || !txDischarge())
        return;
    m_labReport.setText((failed ? m_fail : m_ok) + lines);
}

void LabThread::systemCableIntegrityTest(uchar hub)
{
    const unsigned char receiver = InputVoltage::HardwareIdentifiers[0];
    // The whole set is switched off before the one receiver is switched on; in the opposite order
    // the second command could switch it off again.
    if (!response() || !rxSet(Assistant::receiversHardwareIdentifiers(), false) || !rxSet(receiver, true)
        || !rateAndSettle({receiver}) || !rxSwap(receiver, false) || !delay(SwitchSettle) || !reset()
        || !delay(SwitchSettle) || !setVoltageAndSettle(FixedVoltageIndex))
        return;

    const bool extended = Hubs::instance()->extended();
    bool failed = false;
    QString lines;
    for (uint k = FirstGroup; k <= LastGroup; ++k) {
        const uchar a = static_cast<uchar>(k - GroupSpan);
        const uchar b = static_cast<uchar>(k - GroupSpan + 1);
        const uchar m = static_cast<uchar>(k - 1);
        const uchar n = static_cast<uchar>(k);
        ReceiversData data(receiver, 1);
        setPairNote(hub, a, b, extended);
        if (!swConfigure(hub, 0, a) || !swConfigure(hub, 0, b) || !swConfigure(hub, 1, m) || !swConfigure(hub, 1, n)
            || !applyAndSettle(hub) || !pulseReading(data, 1, true) || !releaseAndSettle(hub))
            return;
        const float voltage = Functions::average(data.receiverData(receiver));
        // The sign is kept on purpose of the comparison: one positive pulse is read, so a strongly
        // negative voltage also counts as low. Exactly 20000 mV passes.
        const bool low = voltage < VoltageLimit;
        lines += QStringLiteral("\n%1: %2 - %3 / %4 - %5, %6: %7 %8 [%9]")
                     .arg(tr("Relays"))
                     .arg(uint(a))
                     .arg(uint(b))
                     .arg(uint(m))
                     .arg(uint(n))
                     .arg(tr("Input voltage"), fixed(voltage, 3), tr("mV"), low ? m_fail : m_ok);
        failed = failed || low;
    }
    m_labReport.setText((failed ? m_fail : m_ok) + lines);
}

void LabThread::systemPanelConnectorsTest(uchar hub, uchar firstRelay, uchar lastRelay)
{
    if (!prepareCurrentReading(FixedVoltageIndex))
        return;
    const bool extended = Hubs::instance()->extended();
    const float voltage = Assistant::voltageIndexToVoltage(FixedVoltageIndex);
    bool failed = false;
    bool measured = true;
    QString lines;
    // Measures neighbours only, so relays 1 to 4 give 1-2, 2-3 and 3-4.
    for (uint i = firstRelay; i < lastRelay; ++i) {
        const uchar lower = static_cast<uchar>(i);
        const uchar upper = static_cast<uchar>(i + 1);
        setPairNote(hub, lower, upper, extended);
        float current = 0.0f;
        // Kept outside the loop's scope so that a failed pair leaves through break and still
        // passes the stop below.
        measured = readPairCurrent(hub, lower, upper, 1, current);
        if (!measured)
            break;
        const float resistance = voltage / current;
        // A reading of 500 ohm on a doubled pair becomes 1000 ohm and a deviation of 0; without
        // the factor it would be 50 percent off.
        const float k = (lower == DoubledLower || upper == DoubledUpper) ? 2.0f : 1.0f;
        const float deviation = std::fabs(k * resistance - ConnectorResistance) * 100.0f / ConnectorResistance;
        const bool outside = deviation > ConnectorTolerance;
        lines += QStringLiteral("\n%1: %2 - %3, %4: %5 %6 [%7]")
                     .arg(tr("Relays"))
                     .arg(uint(lower))
                     .arg(uint(upper))
                     .arg(tr("Resistance"), fixed(resistance, 3), tr("Ohm"), outside ? m_fail : m_ok);
        failed = failed || outside;
    }
    // The transmitter is stopped also after a failed pair; the failure's own
    // text is the one reported.
    const QString pairError = m_error;
    const bool stopped = txStop() && txDischarge();
    if (!measured) {
        // The stop sequence may have changed m_error, so the text saved before it is put back.
        m_error = pairError;
        return;
    }
    if (stopped)
        m_labReport.setText((failed ? m_fail : m_ok) + lines);
}

void LabThread::systemReceiverCalibrationTest(ushort samples, ushort voltageIndex)
{
    QSet<unsigned char> receivers = Assistant::inputVoltageReceiversHardwareIdentifiers();
    // Adding the current receiver to the set lets voltage and current come from the same pulses.
    receivers.insert(OutputCurrentReceiver);
    ReceiversData plus(receivers, samples);
    ReceiversData minus(receivers, samples);

    if (!hardResponse(MainUnit, Assistant::hardwareIdentifiers(MainUnit)) || !rxSet(receivers, true)
        || !rateAndSettle(receivers) || !rxSwap(receivers, false) || !delay(SwitchSettle)
        || !releaseAndSettle(MainUnit))
        return;
    // The reference resistance lies between the first and the last line,
    // read by both input rows.
    for (uchar row = 1; row <= 2; ++row) {
        if (!swConfigure(MainUnit, row, FirstRelay) || !swConfigure(MainUnit, row, LastRelay))
            return;
    }
    if (!applyAndSettle(MainUnit) || !setVoltageAndSettle(voltageIndex) || !pulseReading(plus, samples, true)
        || !pulseReading(minus, samples, false) || !releaseAndSettle(MainUnit))
        return;

    // Returns a signed amplitude, since a receiver may see the pulse either way round; the callers
    // take the absolute value.
    const auto amplitude = [&plus, &minus](unsigned char receiver) {
        return (Functions::average(plus.receiverData(receiver)) - Functions::average(minus.receiverData(receiver)))
               * 0.5f;
    };
    const float current = amplitude(OutputCurrentReceiver);
    bool failed = false;
    QString lines;
    for (uint channel = 1; channel <= 3; ++channel) {
        const float voltage = std::fabs(amplitude(InputVoltage::HardwareIdentifiers[channel - 1]));
        const float resistance = std::fabs(voltage / current);
        // The sign is kept for the report line. A voltage of 4794 over a current of 100 is 47.94
        // ohm, 2 percent too high, and fails.
        const float deviation = (resistance - ReferenceResistance) * 100.0f / ReferenceResistance;
        // Nothing measured (0 / 0) is no pass.
        const bool outside = !(std::fabs(deviation) <= CalibrationTolerance);
        lines += QStringLiteral("\n%1: %2, %3: %4 % [%5]")
                     .arg(tr("Channel"))
                     .arg(channel)
                     .arg(tr("Deviation"), fixed(deviation, 1), outside ? m_fail : m_ok);
        failed = failed || outside;
    }
    m_labReport.setText((failed ? m_fail : m_ok) + lines);
}

void LabThread::systemReceiverPolarityTest()
{
    const unsigned char first = InputVoltage::HardwareIdentifiers[0];
    const unsigned char third = InputVoltage::HardwareIdentifiers[2];
    const QSet<unsigned char> read = {first, third};
    const QSet<unsigned char> unused = {OutputCurrentReceiver, InputVoltage::HardwareIdentifiers[1]};

    if (!hardResponse(MainUnit, Assistant::hardwareIdentifiers(MainUnit)) || !rxSet(unused, false)
        || !rxSet(read, true) || !rateAndSettle(read) || !rxSwap(read, true) || !delay(SwitchSettle)
        || !releaseAndSettle(MainUnit))
        return;
    setPairNote(MainUnit, FirstRelay, LastRelay, Hubs::instance()->extended());
    ReceiversData swapped(read, 1);
    ReceiversData straight(read, 1);
    // Joins both lines on every row, where the calibration test uses rows 1 and 2 only.
    for (uchar row = 0; row < Hardware::Switch::Property::Rows; ++row) {
        if (!swConfigure(MainUnit, row, FirstRelay) || !swConfigure(MainUnit, row, LastRelay))
            return;
    }
    // Swapped first: a receiver the right way round then reads the pulse
    // negative.
    if (!applyAndSettle(MainUnit) || !setVoltageAndSettle(FixedVoltageIndex) || !pulseReading(swapped, 1, true)
        || !rxSwap(read, false) || !delay(SwitchSettle) || !pulseReading(straight, 1, true)
        || !releaseAndSettle(MainUnit))
        return;

    bool failed = false;
    QString lines;
    for (const unsigned char receiver : {first, third}) {
        const float negative = Functions::average(swapped.receiverData(receiver));
        const float positive = Functions::average(straight.receiverData(receiver));
        // Both readings must reach the limit with the right sign: -25000 and 25000 pass, while a
        // reversed receiver (25000 and -25000) or a silent one (0 and 0) fails.
        const bool wrong = negative > -VoltageLimit || positive < VoltageLimit;
        lines += QStringLiteral("\n%1: %2, %3: %4 %5 (%6), %7 %8 (%9) [%10]")
                     .arg(tr("Channel"))
                     .arg(uint(Assistant::inputVoltageReceiverHardwareIdentifierToChannel(receiver)) + 1)
                     .arg(tr("Input voltage"), fixed(negative, 3), tr("mV"), tr("negative"), fixed(positive, 3),
                          tr("mV"), tr("positive"), wrong ? m_fail : m_ok);
        failed = failed || wrong;
    }
    m_labReport.setText((failed ? m_fail : m_ok) + lines);
}
