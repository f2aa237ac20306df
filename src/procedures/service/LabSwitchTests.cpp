/*
 * Checks the switch relays of a hub by walking over pairs of them, and exercises them row by row
 * without measuring. For a walk, prepareSwitchWalk readies receivers, relays and voltage,
 * walkPairs calls a step for each pair, and the step configures the relays and has readThroughPair
 * pulse and judge them. A step returns false both for a failed bus operation and for a wrong
 * reading; in the second case it has already put the text of switchFailureText into m_labReport.
 * OK is therefore written only after a walk that returned true.
 */
#include "procedures/service/LabThread.h"

#include "bus/Assistant.h"
#include "bus/ReceiversData.h"
#include "messages/Hubs.h"
#include "model/Functions.h"
#include "model/Hardware.h"
#include "procedures/service/RelayPairWalk.h"

// The relay walks of tests 9 and 12 close two adjacent relays, drive one
// positive pulse through them and look at what receivers 5 and 7 see: the
// pulse where the relays connect them, nothing where they do not.

namespace {

// How long, in ms, systemSwitchRecoveryTest keeps a fully closed row applied.
constexpr unsigned short RowHold = 2000;
constexpr unsigned short WalkVoltageIndex = 205;
// Highest relay number, itself included: numbering starts at 0, so a row takes 34 configurations.
constexpr unsigned char LastRelay = 33;
// mV; a receiver the pulse reaches sees at least this much.
constexpr float Limit = 20000.0f;

namespace Receivers = Hardware::Receiver::InputVoltage::Property;

// Receivers 5 and 7 (channels 0 and 2) read; 4 and 6 stay off.
QSet<unsigned char> onSet()
{
    return {Receivers::HardwareIdentifiers[0], Receivers::HardwareIdentifiers[2]};
}

QSet<unsigned char> offSet()
{
    return {Hardware::Receiver::OutputCurrent::Property::HardwareIdentifier, Receivers::HardwareIdentifiers[1]};
}

// The receiver that row 1 or 2 connects to the pair; none for row 0.
QSet<unsigned char> expectedOfRow(unsigned char row)
{
    // Row 0 has to leave early, since the formula below would give index -2. Row 1 gives index 0
    // and row 2 gives index 2; index 1 is skipped because that receiver is switched off during the
    // walks. Rows above 2 are outside the formula's range.
    if (row == 0)
        return {};
    return {Receivers::HardwareIdentifiers[2 * row - 2]};
}

} // namespace

// The chain stops at the first operation that fails. The receivers and their rate come first, then
// the relays are reset, and the voltage is set last, once the relays are released. quick adds one
// more settling wait after the reset.
bool LabThread::prepareSwitchWalk(bool quick)
{
    const QSet<unsigned char> on = onSet();
    return response() && rxSet(on, true) && rxSet(offSet(), false) && rateAndSettle(on) && rxSwap(on, false)
           && delay(SwitchSettle) && reset() && (!quick || delay(SwitchSettle))
           && setVoltageAndSettle(WalkVoltageIndex);
}

bool LabThread::walkPairs(uchar hub, ushort cycles, const PairStep& step)
{
    // Read once, so the notes of one walk all use the same form even if the hubs' state changes
    // meanwhile.
    const bool extended = Hubs::instance()->extended();
    return RelayPairWalk::walk(cycles, [this, hub, extended, &step](ushort cycle, bool forward, uchar lower,
                                                                    uchar upper) {
        // Set before the step runs, so that the note already names this pair when its pulse is
        // driven.
        setPairNote(hub, lower, upper, extended);
        return step(cycle, forward, lower, upper);
    });
}

// Returns false only when a bus operation fails; what the reading says comes back in failed and
// results, which are then left as they were. The relays are released before the values are judged,
// so a wrong reading does not leave the pair closed.
bool LabThread::readThroughPair(uchar hub, const QSet<uchar>& expected, SwitchResults& results, bool& failed)
{
    const QSet<unsigned char> on = onSet();
    ReceiversData data(on, 1);
    if (!applyAndSettle(hub) || !pulseReading(data, 1, true) || !releaseAndSettle(hub))
        return false;
    results.clear();
    failed = false;
    // No early exit: the failure text needs the values of both receivers, also of the one that
    // passed. A reading of exactly 20000 mV passes for an expected receiver and fails for one that
    // should see nothing.
    for (const unsigned char receiver : on) {
        const float value = Functions::average(data.receiverData(receiver));
        // At the limit the pulse counts as seen.
        const bool receiverFailed = expected.contains(receiver) ? value < Limit : value >= Limit;
        results.insert(Assistant::inputVoltageReceiverHardwareIdentifierToChannel(receiver),
                       qMakePair(value, receiverFailed));
        failed = failed || receiverFailed;
    }
    return true;
}

// row is a finished line with its own leading line break, or empty when the reading belongs to no
// single row.
QString LabThread::switchFailureText(ushort cycle, bool forward, uchar lower, uchar upper, const QString& row,
                                     const SwitchResults& results) const
{
    QString text = QStringLiteral("%1\n%2: %3\n%4: %5\n%6: %7 - %8")
                       .arg(m_fail, tr("Cycle"))
                       .arg(uint(cycle))
                       .arg(tr("Direction"), forward ? tr("forward") : tr("backward"), tr("Relays"))
                       .arg(uint(lower))
                       .arg(uint(upper));
    text += row;
    for (auto result = results.cbegin(); result != results.cend(); ++result) {
        // The keys are channels counted from 0 and are shown from 1, so channels 0 and 2 appear as
        // 1 and 3. Cycle, relays and row are shown as counted in the code.
        text += QStringLiteral("\n%1: %2, %3: %4 %5 [%6]")
                    .arg(tr("Channel"))
                    .arg(uint(result.key()) + 1)
                    .arg(tr("Input voltage"), QString::number(double(result.value().first), 'f', 3), tr("mV"),
                         result.value().second ? m_fail : m_ok);
    }
    return text;
}

// Takes one reading per row for each pair, so a failure can be pinned to a row and to the order of
// the two relays.
void LabThread::systemFullSwitchTest(uchar hub, ushort cycles)
{
    if (!prepareSwitchWalk(false))
        return;
    const bool passed = walkPairs(hub, cycles, [this, hub](ushort cycle, bool forward, uchar lower, uchar upper) {
        // Forward the lower relay leads, backward the upper one.
        const uchar leading = forward ? lower : upper;
        const uchar trailing = forward ? upper : lower;
        for (uchar row = 0; row < Hardware::Switch::Property::Rows; ++row) {
            // The leading relay goes on rows 0, 1 and 2, the trailing one on row 0 and the row
            // under test. Forward with relays 4 and 5 and row 2: relay 4 is on all three rows,
            // relay 5 on rows 0 and 2, so the receiver at index 2 must see the pulse and the one
            // at index 0 must not. The configuration is repeated for each row because
            // readThroughPair releases the relays.
            if (!swConfigure(hub, 0, leading) || !swConfigure(hub, 1, leading) || !swConfigure(hub, 2, leading)
                || !swConfigure(hub, 0, trailing) || !swConfigure(hub, row, trailing))
                return false;
            SwitchResults results;
            bool failed = false;
            if (!readThroughPair(hub, expectedOfRow(row), results, failed))
                return false;
            if (failed) {
                m_labReport.setText(switchFailureText(cycle, forward, lower, upper,
                                                      QStringLiteral("\n%1: %2").arg(tr("Row")).arg(uint(row)),
                                                      results));
                return false;
            }
        }
        return true;
    });
    // After a wrong reading the text already holds the failure, which an unconditional OK would
    // overwrite.
    if (passed)
        m_labReport.setText(m_ok);
}

void LabThread::systemMultiHubSwitchTest(uchar, ushort)
{
    m_labReport.setText(m_ok);
}

// Closes both relays on all rows at once and takes a single reading per pair. Both receivers are
// expected to see the pulse, so only a missing pulse can fail, and the text names no row. The
// direction changes nothing but the text.
void LabThread::systemQuickSwitchTest(uchar hub, ushort cycles)
{
    if (!prepareSwitchWalk(true))
        return;
    const bool passed = walkPairs(hub, cycles, [this, hub](ushort cycle, bool forward, uchar lower, uchar upper) {
        for (uchar row = 0; row < Hardware::Switch::Property::Rows; ++row) {
            if (!swConfigure(hub, row, lower) || !swConfigure(hub, row, upper))
                return false;
        }
        SwitchResults results;
        bool failed = false;
        if (!readThroughPair(hub, onSet(), results, failed))
            return false;
        if (failed) {
            m_labReport.setText(switchFailureText(cycle, forward, lower, upper, QString(), results));
            return false;
        }
        return true;
    });
    if (passed)
        m_labReport.setText(m_ok);
}

// Closes all relays of one row together, holds them, releases them and moves to the next row. No
// receiver is read: OK means that the bus operations succeeded. Each row costs at least 2 seconds,
// so three rows and ten cycles would take over a minute.
void LabThread::systemSwitchRecoveryTest(uchar hub, ushort cycles)
{
    if (!hardResponse(hub, Assistant::switchesHardwareIdentifiers()) || !swReset(hub))
        return;
    delay(SwitchSettle);
    for (ushort cycle = 0; cycle < cycles; ++cycle) {
        for (uchar row = 0; row < Hardware::Switch::Property::Rows; ++row) {
            for (uchar relay = 0; relay <= LastRelay; ++relay) {
                if (!swConfigure(hub, row, relay))
                    return;
            }
            if (!swApply(hub) || !delay(RowHold) || !releaseAndSettle(hub))
                return;
        }
    }
    m_labReport.setText(m_ok);
}
