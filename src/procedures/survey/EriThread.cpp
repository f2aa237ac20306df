/*
 * Validates one measurement task and runs it. validateTask stops at the first rule the task breaks
 * and passes a diagnostic with the offending values to refuse. run hands runTask the report
 * together with measure, which chains the hardware steps so that the first failing one ends the
 * measurement. The voltage index passes by reference through makeTxSet and then by value into
 * makeCycles, which fills the report. The map from receiver to channel is shared by all threads of
 * this class.
 */
#include "procedures/survey/EriThread.h"

#include "bus/Assistant.h"
#include "model/Errors.h"
#include "model/Hardware.h"
#include "model/NoteBook.h"
#include "model/ToolBoard.h"

namespace {

// Both current electrodes share this row; the potential electrodes are connected separately at the
// end of makeSwRx.
constexpr unsigned char CurrentRow = 0;

} // namespace

QMap<unsigned char, unsigned char> EriThread::m_inputVoltageReceiversHardwareIdentifiersChannels;

// Built on the main thread, before any thread of its kind runs, so the table
// is only ever read once it is filled.
EriThread::EriThread(const EriTask& eriTask, QObject* parent)
    : SurveyThread(parent)
    , m_eriTask(eriTask)
{
    m_eriReport.setIdentifier(m_eriTask.identifier());
    // The map is static, so the emptiness test leaves the filling to the first object and later
    // ones find it ready. A receiver's position in the hardware list is its channel: the first
    // entry gets channel 0, the second channel 1.
    if (m_inputVoltageReceiversHardwareIdentifiersChannels.isEmpty()) {
        const auto& receivers = Hardware::Receiver::InputVoltage::Property::HardwareIdentifiers;
        for (unsigned char channel = 0; channel < receivers.size(); ++channel)
            m_inputVoltageReceiversHardwareIdentifiersChannels.insert(receivers[channel], channel);
    }
}

EriThread::~EriThread() = default;

void EriThread::run()
{
    // The report holds just its identifier at this point; makeCycles adds the rest after its last
    // half-cycle.
    runTask(m_eriReport, [this] { return measure(); });
}

bool EriThread::measure()
{
    // A starting value that makeTxSet replaces with the working index; with tamrix set it stays as
    // it is here.
    unsigned short voltageIndex = Hardware::Transmitter::Property::MinVoltageIndex;
    // The order matters: the test pulses in makeTxSet need A and B already connected by makeSwRx,
    // and makeCycles needs both the index from makeTxSet and the receivers switched on by
    // makeRxSet.
    if (!makeCheck() || !makeInitAll() || !makeSwRx() || !makeTxSet(voltageIndex) || !makeRxSet()
        || !makeCycles(voltageIndex))
        return false;
    // Its text, if it fails, turns the filled report into an error.
    makeInitAll();
    return true;
}

bool EriThread::validateTask()
{
    if (ToolBoard::on())
        return refuse(QStringLiteral("EriThread::validateTask, ToolBoard::on()"));

    // Hubs and relays are range-checked before they are compared, so the comparisons further down
    // deal with valid positions.
    const HubElectrode& a = m_eriTask.abHubsElectrodes().first;
    const HubElectrode& b = m_eriTask.abHubsElectrodes().second;
    if (!Assistant::validateHub(a.hub()))
        return refuse(QStringLiteral("EriThread::validateTask, aHub == %1, !Assistant::validateHub(aHub)")
                          .arg(uint(a.hub())));
    if (!Assistant::validateHub(b.hub()))
        return refuse(QStringLiteral("EriThread::validateTask, bHub == %1, !Assistant::validateHub(bHub)")
                          .arg(uint(b.hub())));
    if (!Assistant::validateSwitchRelay(a.electrode()))
        return refuse(QStringLiteral("EriThread::validateTask, aElectrode == %1, "
                                     "!Assistant::validateSwitchRelay(aElectrode)")
                          .arg(uint(a.electrode())));
    if (!Assistant::validateSwitchRelay(b.electrode()))
        return refuse(QStringLiteral("EriThread::validateTask, bElectrode == %1, "
                                     "!Assistant::validateSwitchRelay(bElectrode)")
                          .arg(uint(b.electrode())));
    // On one hub A must lie below B, which also rules out A and B being the same electrode: 3 and
    // 7 pass, 7 and 3 or 5 and 5 are refused. On two different hubs any order passes, such as 1:9
    // with 2:4.
    if (a.hub() == b.hub() && a.electrode() >= b.electrode())
        return refuse(QStringLiteral("EriThread::validateTask, aHub == %1, aElectrode == %2, bElectrode == %3, "
                                     "aHub == bHub && aElectrode >= bElectrode")
                          .arg(uint(a.hub()))
                          .arg(uint(a.electrode()))
                          .arg(uint(b.electrode())));

    const Channels& channels = m_eriTask.channelsMnHubsElectrodes();
    // At least one channel is required, so the loop below runs and makeCycles has a potential to
    // measure.
    if (channels.isEmpty())
        return refuse(QStringLiteral("EriThread::validateTask, channelsMnHubsElectrodes.isEmpty()"));

    // An electrode that is another one (same hub and relay), by their roles.
    auto sameLine = [](unsigned char channel, const char* role, const HubElectrode& electrode, const char* other) {
        // QString::arg replaces every occurrence of a marker, so one role fills all the %2 places.
        // Channel 0 with M at 1:5 equal to A ends in "mHub == 1, mElectrode == 5, mHub == aHub &&
        // mElectrode == aElectrode".
        return QStringLiteral("EriThread::validateTask, channel == %1, %2Hub == %3, %2Electrode == %4, "
                              "%2Hub == %5Hub && %2Electrode == %5Electrode")
            .arg(uint(channel))
            .arg(QLatin1String(role))
            .arg(uint(electrode.hub()))
            .arg(uint(electrode.electrode()))
            .arg(QLatin1String(other));
    };
    for (auto entry = channels.cbegin(); entry != channels.cend(); ++entry) {
        const unsigned char channel = entry.key();
        const HubElectrode& m = entry.value().first;
        const HubElectrode& n = entry.value().second;
        // The key is unsigned, so the upper bound is enough. channelReceivers later turns this
        // number into a receiver.
        if (channel >= Hardware::Receiver::InputVoltage::Property::Channels)
            return refuse(QStringLiteral("EriThread::validateTask, channel == %1, "
                                         "channel >= Hardware::Receiver::InputVoltage::Property::Channels")
                              .arg(uint(channel)));
        if (!Assistant::validateHub(m.hub()))
            return refuse(QStringLiteral("EriThread::validateTask, channel == %1, mHub == %2, "
                                         "!Assistant::validateHub(mHub)")
                              .arg(uint(channel))
                              .arg(uint(m.hub())));
        if (!Assistant::validateHub(n.hub()))
            return refuse(QStringLiteral("EriThread::validateTask, channel == %1, nHub == %2, "
                                         "!Assistant::validateHub(nHub)")
                              .arg(uint(channel))
                              .arg(uint(n.hub())));
        if (!Assistant::validateSwitchRelay(m.electrode()))
            return refuse(QStringLiteral("EriThread::validateTask, channel == %1, mElectrode == %2, "
                                         "!Assistant::validateSwitchRelay(mElectrode)")
                              .arg(uint(channel))
                              .arg(uint(m.electrode())));
        if (!Assistant::validateSwitchRelay(n.electrode()))
            return refuse(QStringLiteral("EriThread::validateTask, channel == %1, nElectrode == %2, "
                                         "!Assistant::validateSwitchRelay(nElectrode)")
                              .arg(uint(channel))
                              .arg(uint(n.electrode())));
        // Within a channel, M and N must differ from each other and from A and B. Unlike A and B,
        // they need no ascending order in these tests.
        if (m == n)
            return refuse(sameLine(channel, "m", m, "n"));
        if (m == a)
            return refuse(sameLine(channel, "m", m, "a"));
        if (m == b)
            return refuse(sameLine(channel, "m", m, "b"));
        if (n == a)
            return refuse(sameLine(channel, "n", n, "a"));
        if (n == b)
            return refuse(sameLine(channel, "n", n, "b"));
    }
    // Comes last, as it takes all the channels together, after each one has passed its own tests.
    return validateElectrodeChain(channels);
}

QString EriThread::note() const
{
    const HubElectrode& a = m_eriTask.abHubsElectrodes().first;
    const HubElectrode& b = m_eriTask.abHubsElectrodes().second;
    // With A at 1:3 and B at 2:7 this reads "A - B: 1:3 - 2:7". acceptResistance appends the same
    // text to its open circuit error.
    return QStringLiteral("A - B: %1:%2 - %3:%4")
        .arg(uint(a.hub()))
        .arg(uint(a.electrode()))
        .arg(uint(b.hub()))
        .arg(uint(b.electrode()));
}

bool EriThread::makeSwRx()
{
    // Also when A and B stay as they are: a fault names them.
    NoteBook::instance()->setNote(note());
    // With the flag set, the relays of A and B are not touched and just the potential electrodes
    // are connected.
    if (!m_eriTask.passAbElectrodes()) {
        const HubElectrode& a = m_eriTask.abHubsElectrodes().first;
        const HubElectrode& b = m_eriTask.abHubsElectrodes().second;
        if (!swConfigure(a.hub(), CurrentRow, a.electrode()) || !swConfigure(b.hub(), CurrentRow, b.electrode()))
            return false;
        // With A at 1:3 and B at 2:7, swBNOff goes to hub 1 and swAMOff to hub 2, after both
        // electrodes are configured. On a shared hub neither is called, because the same row then
        // carries both electrodes.
        if (a.hub() != b.hub() && (!swBNOff(a.hub(), CurrentRow) || !swAMOff(b.hub(), CurrentRow)))
            return false;
    }
    return connectPotentialElectrodes(m_eriTask.channelsMnHubsElectrodes());
}
