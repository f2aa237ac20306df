/*
 * Takes one burst of samples from the receivers of the requested channels and files it by channel
 * in the report. validateTask() must succeed first, because the later steps index tables with the
 * channel numbers and merge neighbouring channels without checking them again. run() then drives
 * measure(), which uses the base class to test the supplies, clear receivers and switches and
 * connect the electrodes, calls makeSp() for the burst and clears everything again.
 */
#include "procedures/survey/SpThread.h"

#include "bus/Assistant.h"
#include "bus/ReceiversData.h"
#include "model/Hardware.h"
#include "model/Settings.h"
#include "model/ToolBoard.h"

SpThread::SpThread(const SpTask& spTask, QObject* parent)
    : SurveyThread(parent)
    , m_spTask(spTask)
{
    m_spReport.setIdentifier(m_spTask.identifier());
}

bool SpThread::validateTask()
{
    if (ToolBoard::on())
        return refuse(QStringLiteral("SpThread::validateTask, ToolBoard::on()"));

    const Channels& channels = m_spTask.channelsMnHubsElectrodes();
    // An empty map would pass the loop and the chain check below and lead to a burst on no
    // receiver at all.
    if (channels.isEmpty())
        return refuse(QStringLiteral("SpThread::validateTask, channelsMnHubsElectrodes.isEmpty()"));

    for (auto channel = channels.cbegin(); channel != channels.cend(); ++channel) {
        const uint k = channel.key();
        const HubElectrode& m = channel.value().first;
        const HubElectrode& n = channel.value().second;
        // Comes before the other checks because receiverOfChannel() uses the number as an array
        // index without testing it.
        if (k >= Hardware::Receiver::InputVoltage::Property::Channels)
            return refuse(QStringLiteral("SpThread::validateTask, channel == %1, "
                                         "channel >= Hardware::Receiver::InputVoltage::Property::Channels")
                              .arg(k));
        if (!Assistant::validateHub(m.hub()))
            return refuse(QStringLiteral("SpThread::validateTask, channel == %1, mHub == %2, "
                                         "!Assistant::validateHub(mHub)")
                              .arg(k)
                              .arg(uint(m.hub())));
        if (!Assistant::validateSwitchRelay(m.electrode()))
            return refuse(QStringLiteral("SpThread::validateTask, channel == %1, mElectrode == %2, "
                                         "!Assistant::validateSwitchRelay(mElectrode)")
                              .arg(k)
                              .arg(uint(m.electrode())));
        if (!Assistant::validateHub(n.hub()))
            return refuse(QStringLiteral("SpThread::validateTask, channel == %1, nHub == %2, "
                                         "!Assistant::validateHub(nHub)")
                              .arg(k)
                              .arg(uint(n.hub())));
        if (!Assistant::validateSwitchRelay(n.electrode()))
            return refuse(QStringLiteral("SpThread::validateTask, channel == %1, nElectrode == %2, "
                                         "!Assistant::validateSwitchRelay(nElectrode)")
                              .arg(k)
                              .arg(uint(n.electrode())));
        // Only the relay numbers: M and N on one relay of two hubs are refused too.
        if (m.electrode() == n.electrode())
            return refuse(QStringLiteral("SpThread::validateTask, channel == %1, mElectrode == %2, "
                                         "mElectrode == nElectrode")
                              .arg(k)
                              .arg(uint(m.electrode())));
    }
    // Runs after the loop, when each electrode is known to be valid by itself. It compares
    // neighbours: channel 0 as (1:1, 1:2) goes with channel 1 as (1:2, 1:3), but not with channel
    // 1 as (1:4, 1:3).
    return validateElectrodeChain(channels);
}

void SpThread::run()
{
    runTask(m_spReport, [this] { return measure(); });
}

bool SpThread::measure()
{
    // The order matters: supplies are tested before anything is switched, and makeInitAll()
    // removes earlier connections and receiver swaps before the new ones are made. The first
    // failure skips the remaining steps.
    if (!makeCheck() || !makeInitAll() || !connectPotentialElectrodes(m_spTask.channelsMnHubsElectrodes())
        || !makeSp())
        return false;
    // Whatever it fails with stays, so a filled report still ends as an error.
    makeInitAll();
    return true;
}

// Goes from channels to receivers for the bus calls and back to channels for the report. The
// report is filled only after the whole burst has been read, so a failed burst leaves no partial
// samples in it.
bool SpThread::makeSp()
{
    // Read once, so the buffer, the burst, the timeout and the report all use the same count even
    // if the settings are replaced meanwhile.
    const quint16 samples = Settings::instance()->selfPotentialSamples();
    QSet<unsigned char> receivers;
    const Channels& channels = m_spTask.channelsMnHubsElectrodes();
    for (auto channel = channels.cbegin(); channel != channels.cend(); ++channel)
        receivers.insert(receiverOfChannel(channel.key()));

    ReceiversData data(receivers, samples);
    // makeInitAll() left the receivers off, so the ones needed are switched on before the burst is
    // started and read.
    if (!rxSet(receivers, true) || !rxStart(samples) || !rxGet(data, Assistant::measurementTimeout(samples), true))
        return false;

    // The set of receivers has no fixed order; the map sorts the samples by channel. With channels
    // 0 and 2 the receivers are 5 and 7, and their data is filed under 0 and 2 again.
    QMap<unsigned char, QVector<float>> channelsSamples;
    for (const unsigned char receiver : receivers)
        channelsSamples.insert(Assistant::inputVoltageReceiverHardwareIdentifierToChannel(receiver),
                               data.receiverData(receiver));
    m_spReport.setSamples(samples);
    m_spReport.setChannelsInputVoltageSamples(channelsSamples);
    return true;
}
