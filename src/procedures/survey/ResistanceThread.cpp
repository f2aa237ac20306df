/*
 * Estimates an electrode's contact resistance by measuring it against several neighbours and
 * keeping the smallest result. validateTask() checks hub and electrode, pairsOf() turns the
 * electrode into relay pairs, and measure() prepares receivers and output once before calling
 * measurePair() for each pair. The voltage is computed from the index and only the current is
 * measured, so the index set in measure() and the one used in measurePair() must stay the same.
 */
#include "procedures/survey/ResistanceThread.h"

#include "bus/Assistant.h"
#include "bus/ReceiversData.h"
#include "messages/Hubs.h"
#include "model/Functions.h"
#include "model/Hardware.h"
#include "model/NoteBook.h"
#include "model/ToolBoard.h"

#include <cmath>
#include <limits>

namespace {

constexpr unsigned char OutputCurrentReceiver = Hardware::Receiver::OutputCurrent::Property::HardwareIdentifier;
constexpr unsigned short PulseSamples = 2;
constexpr unsigned short SwitchSettle = 10;

} // namespace

ResistanceThread::ResistanceThread(const ResistanceTask& resistanceTask, QObject* parent)
    : SurveyThread(parent)
    , m_resistanceTask(resistanceTask)
{
    m_resistanceReport.setIdentifier(m_resistanceTask.identifier());
}

ResistanceThread::Pairs ResistanceThread::pairsOf(quint8 electrode)
{
    // Electrodes 2 to 31, apart from 31's neighbour 32, need no special list: 5 gives (4, 5) and
    // (5, 6). The ends do, because the default would wrap 0 - 1 to 255 and pair 33 with 34,
    // outside the electrode range.
    switch (electrode) {
    case 0: return {{0, 1}, {0, 16}, {0, 17}, {0, 32}};
    case 1: return {{1, 2}, {1, 3}};
    case 32: return {{31, 32}, {30, 32}};
    case 33: return {{1, 33}, {16, 33}, {17, 33}, {32, 33}};
    default: return {{quint8(electrode - 1), electrode}, {electrode, quint8(electrode + 1)}};
    }
}

bool ResistanceThread::validateTask()
{
    if (ToolBoard::on())
        return refuse(QStringLiteral("ResistanceThread::validateTask, ToolBoard::on()"));
    const HubElectrode& hubElectrode = m_resistanceTask.hubElectrode();
    if (!Assistant::validateHub(hubElectrode.hub()))
        return refuse(QStringLiteral("ResistanceThread::validateTask, hub == %1, !Assistant::validateHub(hub)")
                          .arg(uint(hubElectrode.hub())));
    if (!Assistant::validateSwitchRelay(hubElectrode.electrode()))
        return refuse(QStringLiteral("ResistanceThread::validateTask, electrode == %1, "
                                     "!Assistant::validateSwitchRelay(electrode)")
                          .arg(uint(hubElectrode.electrode())));
    return true;
}

void ResistanceThread::run()
{
    runTask(m_resistanceReport, [this] { return measure(); });
}

bool ResistanceThread::measure()
{
    const quint8 hub = m_resistanceTask.hubElectrode().hub();
    const Pairs pairs = pairsOf(m_resistanceTask.hubElectrode().electrode());

    if (!makeCheck())
        return false;
    if (!rxSet(Assistant::inputVoltageReceiversHardwareIdentifiers(), false)
        || !rxSet(Assistant::outputCurrentVoltageReceiversHardwareIdentifiers(), true)
        || !setSampleRate(Assistant::outputCurrentVoltageReceiversHardwareIdentifiers()) || !reset()
        || !tctx(Hardware::Transmitter::Property::MinVoltageIndex))
        return false;

    // Stays the largest finite float when no pair drives a current, which
    // clients read as no contact.
    float minimum = std::numeric_limits<float>::max();
    // One failed pair ends the whole task, and the minimum found so far is not reported.
    for (const auto& pair : pairs) {
        float resistance = 0.0f;
        if (!measurePair(hub, pair.first, pair.second, resistance))
            return false;
        // A resistance that is not a number fails this test and never
        // becomes the minimum.
        if (resistance < minimum)
            minimum = resistance;
    }
    // Pairs giving 12, infinity and 8 report 8.
    m_resistanceReport.setResistance(minimum);
    return true;
}

bool ResistanceThread::measurePair(quint8 hub, quint8 a, quint8 b, float& resistance)
{
    const bool extended = Hubs::instance()->extended();
    NoteBook::instance()->setNote(QStringLiteral("A - B: %1 - %2")
                                      .arg(HubElectrode(hub, a).toString(extended),
                                           HubElectrode(hub, b).toString(extended)));
    ReceiversData positive(OutputCurrentReceiver, PulseSamples);
    ReceiversData negative(OutputCurrentReceiver, PulseSamples);
    // Each pair is configured on a reset switch: measure() resets before the first one, and the
    // swReset() below clears the way for the next.
    if (!swConfigure(hub, 0, a) || !swConfigure(hub, 0, b) || !swApply(hub))
        return false;
    delay(SwitchSettle);
    if (!halfCycle(true, PulseSamples, positive) || !halfCycle(false, PulseSamples, negative) || !swReset(hub))
        return false;
    delay(SwitchSettle);

    // Half the difference removes a constant offset: averages of 52 and -48 give 50.
    const float current = (Functions::average(positive.receiverData(OutputCurrentReceiver))
                           - Functions::average(negative.receiverData(OutputCurrentReceiver)))
                          * 0.5f;
    const float voltage = Assistant::voltageIndexToVoltage(Hardware::Transmitter::Property::MinVoltageIndex);
    // The magnitude is taken because the current's sign depends on its direction; zero current
    // gives infinity, which measure() passes over.
    resistance = std::fabs(voltage / current);
    return true;
}
