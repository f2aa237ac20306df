/*
 * Checks and runs one laboratory task, whose test number selects both the parameters to check and
 * the test method to call. validateTask and runTest each switch on that number, so a test needs a
 * case in both, and its checks must cover what its method relies on. The remaining methods are
 * steps from which test methods are chained: each returns false as soon as an operation fails, so
 * a chain joined with && stops there. Steps that change switches, rate, voltage or controller
 * include their own settling wait, and a caller need not add one.
 */
#include "procedures/service/LabThread.h"

#include "bus/Assistant.h"
#include "bus/ReceiversData.h"
#include "messages/HubElectrode.h"
#include "messages/Hubs.h"
#include "model/Errors.h"
#include "model/Hardware.h"
#include "model/NoteBook.h"
#include "model/Settings.h"
#include "model/ToolBoard.h"

namespace {

// Milliseconds from the start of a pulse to the start of its burst, so that the samples miss the
// rising edge.
constexpr unsigned short PulseSettle = 40;
// Milliseconds after the discharge, before a following step may use the output again.
constexpr unsigned short DischargeSettle = 20;

QString hex2(unsigned int value)
{
    // Pads to at least two digits and cuts nothing: 5 gives "05", 0xEF gives "ef" and 0x1EF would
    // give "1ef".
    return QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0'));
}

} // namespace

LabThread::LabThread(const LabTask& labTask, QObject* parent)
    : UsualThread(parent)
    , m_labTask(labTask)
    , m_ok(QLatin1String("OK"))
    // In the language installed when the task is accepted.
    , m_fail(tr("FAIL"))
{
    // The report carries the task's identifier from construction on, before any test has written
    // its text.
    m_labReport.setIdentifier(m_labTask.identifier());
}

void LabThread::run()
{
    // A test's outcome is its report text or its error text.
    runTask(m_labReport, [this] {
        runTest();
        // Not a verdict on the unit under test: the test methods return nothing and simply give up
        // at a failed operation.
        return true;
    });
}

// Relies on validateTask for the ranges of all parameters passed on here. An unknown number does
// nothing and leaves the report without text, which is why validateTask refuses it.
void LabThread::runTest()
{
    const LabTask& t = m_labTask;
    switch (t.test()) {
    case 1: moduleReceiverGarlandTest(); break;
    case 2: moduleReceiverTest(t.hardwareIdentifier(), t.samples(), t.hz500(), t.convert()); break;
    case 3: moduleSwitchTest(t.hub(), t.hardwareIdentifier(), t.rowsRelays(), t.rows()); break;
    case 4: moduleToggleTest(t.hub(), t.hardwareIdentifier(), t.cycles()); break;
    case 5: moduleTransmitterControllerTest(t.pulse(), t.pause(), t.cycles()); break;
    case 6: moduleTransmitterTest(t.pulse(), t.pause(), t.voltageIndex(), t.cycles()); break;
    case 7: systemCableInsulationTest(t.hub(), t.firstRelay(), t.lastRelay(), t.samples(), t.voltageIndex()); break;
    case 8: systemCableIntegrityTest(t.hub()); break;
    case 9: systemFullSwitchTest(t.hub(), t.cycles()); break;
    case 10: systemMultiHubSwitchTest(t.hub(), t.cycles()); break;
    case 11: systemPanelConnectorsTest(t.hub(), t.firstRelay(), t.lastRelay()); break;
    case 12: systemQuickSwitchTest(t.hub(), t.cycles()); break;
    case 13: systemReceiverCalibrationTest(t.samples(), t.voltageIndex()); break;
    case 14: systemReceiverPolarityTest(); break;
    case 15: systemSwitchRecoveryTest(t.hub(), t.cycles()); break;
    case 16: systemTransmitterControllerTest(t.pulse(), t.pause(), t.cycles()); break;
    case 17: systemTransmitterTest(t.pulse(), t.pause(), t.voltageIndex(), t.cycles()); break;
    default: break;
    }
}

// Returns false in every case, so that a check can be written as "condition || refuse(...)" or
// "return refuse(...)" and set the error text on the way out.
bool LabThread::refuse(const QString& diagnostic)
{
    m_error = Hardware::ServerSide::Error::InvalidTask() + QStringLiteral("\n") + diagnostic;
    return false;
}

// The named checks below are lambdas that run when a case calls them, so a parameter that a test
// does not use is not judged. Each case joins its checks with &&, hence the first one to fail
// writes the error text and the later ones are not evaluated.
bool LabThread::validateTask()
{
    const LabTask& t = m_labTask;
    const int test = t.test();
    const QString prefix = QStringLiteral("LabThread::validateTask, test == %1").arg(test);
    // Puts the test number before the reason: test 9 with no cycles yields
    // "LabThread::validateTask, test == 9, 0 == cycles".
    const auto fails = [this, &prefix](const QString& rest) { return refuse(prefix + QStringLiteral(", ") + rest); };

    // Passes while the tool board is off. The system tests, 7 to 17, ask for this; the module
    // tests, 1 to 6, run in either state.
    const auto toolBoard = [&fails] {
        return !ToolBoard::on() || fails(QStringLiteral("ToolBoard::on()"));
    };
    const auto hub = [&t, &fails] {
        return Assistant::validateHub(t.hub())
               || fails(QStringLiteral("hub == %1, !Assistant::validateHub(hub)").arg(uint(t.hub())));
    };
    const auto cycles = [&t, &fails] { return t.cycles() != 0 || fails(QStringLiteral("0 == cycles")); };
    // Accepts 1 up to and including MaxSamples.
    const auto samples = [&t, &fails] {
        return (t.samples() != 0 && t.samples() <= Hardware::Receiver::Property::MaxSamples)
               || fails(QStringLiteral("samples == %1, 0 == samples || samples > "
                                       "Hardware::Receiver::Property::MaxSamples")
                            .arg(uint(t.samples())));
    };
    const auto voltageIndex = [&t, &fails] {
        return Assistant::validateVoltageIndex(t.voltageIndex())
               || fails(QStringLiteral("voltageIndex == %1, !Assistant::validateVoltageIndex(voltageIndex)")
                            .arg(uint(t.voltageIndex())));
    };
    const auto firstRelay = [&t, &fails] {
        return Assistant::validateSwitchRelay(t.firstRelay())
               || fails(QStringLiteral("firstRelay == %1, "
                                       "!Assistant::validateSwitchRelay(static_cast<quint8>(firstRelay))")
                            .arg(uint(t.firstRelay())));
    };
    const auto lastRelay = [&t, &fails] {
        return Assistant::validateSwitchRelay(t.lastRelay())
               || fails(QStringLiteral("lastRelay == %1, "
                                       "!Assistant::validateSwitchRelay(static_cast<quint8>(lastRelay))")
                            .arg(uint(t.lastRelay())));
    };
    // The order is strict: relays 3 and 4 pass, 3 and 3 do not, so the range holds at least two
    // relays.
    const auto relayOrder = [&t, &fails] {
        return t.firstRelay() < t.lastRelay()
               || fails(QStringLiteral("firstRelay == %1, lastRelay == %2, firstRelay >= lastRelay")
                            .arg(uint(t.firstRelay()))
                            .arg(uint(t.lastRelay())));
    };
    const auto pulse = [&t, &fails] {
        return t.pulse() >= Hardware::Transmitter::Property::StartTime
               || fails(QStringLiteral("pulse == %1, pulse < Hardware::Transmitter::Property::StartTime")
                            .arg(uint(t.pulse())));
    };
    const auto pause = [&t, &fails] {
        return t.pause() >= Hardware::Transmitter::Property::MinPause
               || fails(QStringLiteral("pause == %1, pause < Hardware::Transmitter::Property::MinPause")
                            .arg(uint(t.pause())));
    };
    // Depends on the hardware description and not on the task: where the controller is
    // unavailable, tests 5 and 16 are refused whatever their parameters.
    const auto controller = [&fails] {
        return Hardware::TransmitterController::Property::Available
               || fails(QStringLiteral("!Hardware::TransmitterController::Property::Available"));
    };
    // Takes the value as an argument because test 3 checks rows from two lists, the row and relay
    // pairs and the plain rows. Rows count from 0, so the value Rows itself is refused.
    const auto row = [&fails](uchar value) {
        return value < Hardware::Switch::Property::Rows
               || fails(QStringLiteral("row == %1, row >= Hardware::Switch::Property::Rows").arg(uint(value)));
    };

    switch (test) {
    case 1:
        // Test 1 takes no parameters from the task.
        return true;
    case 2:
        if (!Assistant::validateReceiverHardwareIdentifier(t.hardwareIdentifier()))
            return fails(QStringLiteral("hardwareIdentifier == 0x%1, "
                                        "!Assistant::validateReceiverHardwareIdentifier(hardwareIdentifier))")
                             .arg(hex2(t.hardwareIdentifier())));
        return samples();
    case 3: {
        if (!hub())
            return false;
        const uchar identifier = t.hardwareIdentifier();
        if (!Assistant::validateSwitchHardwareIdentifier(identifier))
            return fails(QStringLiteral("hardwareIdentifier == 0x%1, "
                                        "!Assistant::validateSwitchHardwareIdentifier(hardwareIdentifier))")
                             .arg(hex2(identifier)));
        // Either list may be empty, but a task with both empty would switch nothing.
        if (t.rowsRelays().isEmpty() && t.rows().isEmpty())
            return fails(QStringLiteral("rowsRelays.isEmpty() && rows.isEmpty()"));
        // Each pair is (row, relay). The relay is checked against the block that the identifier
        // names, not against the whole relay range.
        for (const QPair<uchar, uchar>& rowRelay : t.rowsRelays()) {
            if (!row(rowRelay.first))
                return false;
            if (!Assistant::validateSwitchHardwareIdentifierRelay(identifier, rowRelay.second))
                return fails(QStringLiteral("hardwareIdentifier == 0x%1, relay == %2, "
                                            "!Assistant::validateSwitchHardwareIdentifierRelay(hardwareIdentifier, "
                                            "relay)")
                                 .arg(hex2(identifier))
                                 .arg(uint(rowRelay.second)));
        }
        // The block indexes the Offs table, so this has to follow the identifier check above.
        // Plain rows need a block whose Offs entry is set; a task with pairs alone passes for
        // either value of the entry.
        const uchar block = Assistant::switchHardwareIdentifierToBlock(identifier);
        if (!t.rows().isEmpty() && !Hardware::Switch::Property::Offs[block])
            return fails(QStringLiteral("block == 0x%1, !rows.isEmpty() && !Hardware::Switch::Property::Offs[block]")
                             .arg(uint(block)));
        for (const uchar value : t.rows()) {
            if (!row(value))
                return false;
        }
        return true;
    }
    // The identifier decides which family of unit is toggled, and with it which hubs are allowed:
    // switches exist on every valid hub, the other families on hub 0.
    case 4: {
        if (!hub() || !cycles())
            return false;
        const uchar identifier = t.hardwareIdentifier();
        // For example, identifier 1, the transmitter, passes with hub 0 and is refused with hub 2.
        const auto mainUnitOnly = [&t, &fails, identifier] {
            return t.hub() == 0
                   || fails(QStringLiteral("hardwareIdentifier == 0x%1, hub == %2, hub != 0")
                                .arg(hex2(identifier))
                                .arg(uint(t.hub())));
        };
        if (Assistant::validateReceiverHardwareIdentifier(identifier) || identifier == TransmitterIdentifier)
            return mainUnitOnly();
        if (Assistant::validateSwitchHardwareIdentifier(identifier))
            return true;
        // The hub is checked before the availability, so a controller task for hub 3 is refused
        // for its hub even where no controller is available.
        if (identifier == TransmitterControllerIdentifier) {
            if (!mainUnitOnly())
                return false;
            return Hardware::TransmitterController::Property::Available
                   || fails(QStringLiteral("hardwareIdentifier == 0x%1, "
                                           "!Hardware::TransmitterController::Property::Available")
                                .arg(hex2(identifier)));
        }
        // The identifier belongs to none of the families above.
        return fails(QStringLiteral("hardwareIdentifier == 0x%1,").arg(hex2(identifier)));
    }
    case 5:
        return controller();
    case 16:
        return toolBoard() && controller();
    case 6:
        return pulse() && pause() && voltageIndex() && cycles();
    // The same checks as for test 6, its module counterpart, with the tool board in front.
    case 17:
        return toolBoard() && pulse() && pause() && voltageIndex() && cycles();
    case 7:
        // The order decides which fault is reported: with no samples and a bad last relay, the
        // text names the samples. relayOrder comes last so that it compares two relays already
        // known to be valid.
        return toolBoard() && hub() && firstRelay() && samples() && voltageIndex() && lastRelay() && relayOrder();
    case 8:
        return toolBoard() && hub();
    case 9:
    case 10:
    case 12:
    case 15:
        return toolBoard() && hub() && cycles();
    case 11:
        return toolBoard() && hub() && firstRelay() && lastRelay() && relayOrder();
    case 13:
        return toolBoard() && samples() && voltageIndex();
    case 14:
        return toolBoard();
    default:
        // An unknown number gets the prefix alone, for example "LabThread::validateTask, test ==
        // 18".
        return refuse(prefix);
    }
}

bool LabThread::response()
{
    // The counter is wider than the hub number it is cast to, so the loop would still end with 256
    // hubs, where an 8-bit counter would wrap to 0. With no hubs the result is true.
    for (unsigned int hub = 0; hub < Hubs::instance()->hubs(); ++hub) {
        const unsigned char number = static_cast<unsigned char>(hub);
        if (!hardResponse(number, Assistant::hardwareIdentifiers(number)))
            return false;
    }
    return true;
}

bool LabThread::reset()
{
    for (unsigned int hub = 0; hub < Hubs::instance()->hubs(); ++hub) {
        if (!swReset(static_cast<unsigned char>(hub)))
            return false;
    }
    // One wait serves all hubs, since it starts after the last reset: three hubs cost three resets
    // and 10 ms, not 30.
    return delay(SwitchSettle);
}

// Relays must have been configured first; this puts them into effect. The wait is skipped when
// applying fails, and its own result is passed on, so a false from delay ends the caller's chain
// too.
bool LabThread::applyAndSettle(unsigned char hub)
{
    return swApply(hub) && delay(SwitchSettle);
}

bool LabThread::releaseAndSettle(unsigned char hub)
{
    return swReset(hub) && delay(SwitchSettle);
}

// The status, an output of rxRate, counts once the call has succeeded: set, it costs the 100 ms
// wait; clear, the step returns true at once.
bool LabThread::rateAndSettle(const QSet<unsigned char>& receivers)
{
    bool status = false;
    return rxRate(receivers, Settings::instance()->sixtySamplesPerSecond(), status) && (!status || delay(RateSettle));
}

// Follows the pattern of rateAndSettle with the shorter wait, so setting the voltage again in
// every cycle costs no wait while the status stays clear.
bool LabThread::setVoltageAndSettle(unsigned short voltageIndex)
{
    bool status = false;
    return txSet(voltageIndex, status) && (!status || delay(StatusSettle));
}

bool LabThread::switchControllerAndSettle(bool on)
{
    bool status = false;
    return tcSet(on, status) && (!status || delay(StatusSettle));
}

// Expects relays and voltage to be set already. The order matters: the burst is fetched before
// txStop, so that the output still drives while samples are taken, and the discharge follows the
// stop. The timeout grows with the work asked for, as it is derived from the sample count. Besides
// the burst, a reading costs 40 + 20 = 60 ms in waits.
bool LabThread::pulseReading(ReceiversData& data, unsigned short samples, bool positive)
{
    return (positive ? txPositive() : txNegative()) && delay(PulseSettle) && rxStart(samples)
           && rxGet(data, Assistant::measurementTimeout(samples), true) && txStop() && txDischarge()
           && delay(DischargeSettle);
}

// Has to be called before the pair is energised, or a fault report would name the pair before it.
// The first relay is shown as A, the second as B.
void LabThread::setPairNote(unsigned char hub, unsigned char first, unsigned char second, bool extended)
{
    // Both names go into a single arg call, which fills %1 and %2 together, so text inserted for
    // the first cannot be taken for a placeholder of the second.
    NoteBook::instance()->setNote(QStringLiteral("A - B: %1 - %2")
                                      .arg(HubElectrode(hub, first).toString(extended),
                                           HubElectrode(hub, second).toString(extended)));
}
