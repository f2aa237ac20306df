/*
 * Makes random tasks for driving a server, in forms it should carry out and, for a small share, in
 * forms it should refuse. make() first draws whether the task is to be refused, hands that to the
 * builder of the kind and puts the identifier on the result. The builders keep their values within
 * limits that belong together and break one rule for a refusal. The caller's generator is the only
 * state of the drawing, so equal seeds and an equal order of calls give equal tasks. A fixed set
 * of settings, as a task or written straight into this process, undoes what drawn settings tasks
 * change.
 */
#include "TaskMix.h"

#include "messages/CommandTask.h"
#include "messages/EriTask.h"
#include "messages/FindTask.h"
#include "messages/HiddenTask.h"
#include "messages/HubElectrode.h"
#include "messages/HubsTask.h"
#include "messages/InitializeTask.h"
#include "messages/LabTask.h"
#include "messages/ResistanceTask.h"
#include "messages/SensorsTask.h"
#include "messages/SettingsTask.h"
#include "messages/SpTask.h"
#include "model/Hardware.h"
#include "model/Settings.h"

#include <QByteArray>
#include <QVector>

#include <algorithm>
#include <numeric>

namespace TaskMix {

namespace {

// Relays are numbered 0 to 33, so this is also the first number that doesn't exist; resistance()
// uses it for its refusal.
constexpr int Relays = 34;
// One task in twenty.
constexpr double RefusedShare = 0.05;

using ChannelElectrodes = QMap<unsigned char, QPair<HubElectrode, HubElectrode>>;

// Distinct relays of the main unit in random order.
QVector<quint8> distinctRelays(std::mt19937& random, int count)
{
    // Shuffles all the numbers and keeps the first ones, so no relay comes twice and nothing needs
    // to be drawn again. count must not exceed Relays: resize() would fill up with zeros and so
    // repeat relay 0.
    QVector<quint8> relays(Relays);
    std::iota(relays.begin(), relays.end(), quint8(0));
    std::shuffle(relays.begin(), relays.end(), random);
    relays.resize(count);
    return relays;
}

// Channels 0 up on the relays after the `skip` ones, each channel's N the
// next one's M, as the receivers' inputs are chained.
ChannelElectrodes channels(const QVector<quint8>& relays, int skip, int count)
{
    // Needs skip + count + 1 relays, one more than the channels. With relays 3, 8, 12, 20, a skip
    // of 1 and 2 channels, channel 0 gets 8 and 12 and channel 1 gets 12 and 20.
    ChannelElectrodes electrodes;
    for (int channel = 0; channel < count; ++channel)
        electrodes.insert(uchar(channel), qMakePair(HubElectrode(0, relays.at(skip + channel)),
                                                    HubElectrode(0, relays.at(skip + channel + 1))));
    return electrodes;
}

std::unique_ptr<Task> eri(std::mt19937& random, bool refused)
{
    auto task = std::make_unique<EriTask>();
    // One to three channels need count + 1 relays between them, and A and B one each, hence the 3
    // + count below.
    const int count = draw(random, 1, 3);
    // A below the channels' relays and B above them, as on a survey line.
    QVector<quint8> relays = distinctRelays(random, 3 + count);
    std::sort(relays.begin(), relays.end());
    // Relays 3, 8, 12, 20, 31 for two channels give B = 31 and leave A = 3 in front with 8, 12, 20
    // for the channels. This relies on the sorting, and taking B out leaves channels() exactly the
    // relays it needs.
    const quint8 b = relays.takeLast();
    // B below A is refused.
    task->setAbHubsElectrodes(refused ? qMakePair(HubElectrode(0, b), HubElectrode(0, relays.at(0)))
                                      : qMakePair(HubElectrode(0, relays.at(0)), HubElectrode(0, b)));
    // Skips A, which is still the first entry.
    task->setChannelsMnHubsElectrodes(channels(relays, 1, count));
    task->setPassAbElectrodes(chance(random, 0.2));
    return task;
}

std::unique_ptr<Task> sp(std::mt19937& random, bool refused)
{
    auto task = std::make_unique<SpTask>();
    const int count = draw(random, 1, 3);
    // No A and B here, so nothing is skipped and one relay more than the channels is enough.
    ChannelElectrodes electrodes = channels(distinctRelays(random, 1 + count), 0, count);
    // Adds a channel 7 with the electrodes of channel 0, where the drawn ones go no further than
    // channel 2. There is at least one channel, so first() has an entry to return.
    if (refused)
        electrodes.insert(uchar(7), electrodes.first());
    task->setChannelsMnHubsElectrodes(electrodes);
    return task;
}

std::unique_ptr<Task> resistance(std::mt19937& random, bool refused)
{
    auto task = std::make_unique<ResistanceTask>();
    // A refused task asks for relay 34, one past the last.
    task->setHubElectrode(HubElectrode(0, quint8(refused ? Relays : draw(random, 0, Relays - 1))));
    return task;
}

std::unique_ptr<Task> hidden(std::mt19937& random, bool refused)
{
    auto task = std::make_unique<HiddenTask>();
    const QVector<quint8> relays = distinctRelays(random, 2);
    task->setOpen(chance(random, 0.3));
    task->setAElectrode(relays.at(0));
    // A and B on the same relay make the refused form; otherwise they differ, because
    // distinctRelays() repeats none.
    task->setBElectrode(refused ? relays.at(0) : relays.at(1));
    task->setPulseDuration(quint16(draw(random, 40, 100)));
    task->setSamples(quint16(draw(random, 1, 4)));
    task->setOutputVoltage(float(draw(random, 1000, 20000)));
    task->setTargetResistance(1.0e6f);
    return task;
}

std::unique_ptr<Task> settings(std::mt19937& random, bool refused)
{
    auto task = std::make_unique<SettingsTask>();
    // Drawn ahead of the other values because the minimum is drawn from 1 up to it, which keeps
    // the minimum from exceeding the maximum.
    const quint8 maximum = quint8(draw(random, 1, 4));
    // 0.01 to 0.20 in steps of a hundredth.
    task->setCoefficientOfVariation(float(draw(random, 1, 20)) / 100.0f);
    // The full limit, a half, a third or a quarter of it.
    task->setMaximumOutputPower(Hardware::Transmitter::Limit::MaxPower / float(draw(random, 1, 4)));
    task->setMaximumStackings(maximum);
    // A minimum of 0 is what makes the task refused; the other values stay within their ranges.
    task->setMinimumStackings(refused ? 0 : quint8(draw(random, 1, maximum)));
    task->setOutputVoltage(float(draw(random, 50, 500)));
    // Counts up from the hardware's lower limit, as the pulse delay below does from its start
    // time, so a draw of 0 sits right on it.
    task->setPauseDelay(quint16(Hardware::Transmitter::Property::MinPause + draw(random, 0, 20)));
    task->setPauseSamples(quint16(draw(random, 0, 2)));
    task->setPulseDelay(quint16(Hardware::Transmitter::Property::StartTime + draw(random, 0, 20)));
    task->setPulseSamples(quint16(draw(random, 1, 6)));
    task->setSelfPotentialSamples(quint16(draw(random, 1, 5)));
    task->setSixtySamplesPerSecond(chance(random, 0.3));
    task->setTamrix(false);
    return task;
}

std::unique_ptr<Task> command(std::mt19937& random, bool refused)
{
    // Words with blocks of the sizes they take: units set, read, started
    // and stopped; what a successful command leaves on is the next
    // recovery's to switch off.
    static const QVector<QPair<const char*, const char*>> commands = {
        {"hardResponse", "0001"}, {"softResponse", "0004"}, {"info", "0002"},      {"smSupplyVoltage", "00"},
        {"txSet", "00cc"},        {"txPositive", ""},       {"txNegative", ""},    {"txDischarge", ""},
        {"txStop", ""},           {"txRead", ""},           {"swConfigure", "000105"}, {"swApply", "00"},
        {"swReset", "00"},        {"rxRate", "0500"},       {"rxSet", "0501"},     {"rxStart", "0002"},
        {"rxStop", ""},
    };
    auto task = std::make_unique<CommandTask>();
    // All entries are equally likely. The second text is hexadecimal, two characters to a byte, so
    // "000105" becomes a block of three bytes, or of four when the task is to be refused.
    const auto& chosen = commands.at(draw(random, 0, commands.size() - 1));
    task->setCommand(QByteArray(chosen.first));
    // A block one byte too long is refused.
    task->setParameters(QByteArray::fromHex(chosen.second) + (refused ? QByteArray(1, '\0') : QByteArray()));
    task->setPause(quint16(draw(random, 0, 20)));
    return task;
}

std::unique_ptr<Task> lab(std::mt19937& random, bool refused)
{
    // 5 and 16 need the transmitter controller this model lacks: refused.
    static const QVector<int> tests = {1, 2, 3, 4, 6, 9, 10, 12, 15};
    // Either of the two refused tests is taken half the time.
    const int test = refused ? (chance(random, 0.5) ? 5 : 16) : tests.at(draw(random, 0, tests.size() - 1));
    auto task = std::make_unique<LabTask>();
    task->setTest(test);
    task->setHub(0);
    // Test 2 goes to identifiers 4 to 7 and test 3 to 2 or 3, the rest to 1. It has to be set
    // before the next line, which reads it back.
    task->setHardwareIdentifier(quint8(test == 2 ? draw(random, 4, 7) : test == 3 ? draw(random, 2, 3) : 1));
    // For test 3, identifier 2 covers relays 0 to 16 and identifier 3 relays 17 to 33: a draw of 5
    // with identifier 3 gives 5 + 17 * 1 = 22. Other tests use relay 5.
    const quint8 relay = quint8(test == 3 ? draw(random, 0, 16) + 17 * (task->hardwareIdentifier() - 2) : 5);
    task->setRowsRelays({qMakePair(uchar(draw(random, 0, 2)), uchar(relay))});
    task->setCycles(1);
    task->setSamples(quint16(draw(random, 1, 4)));
    task->setHz500(chance(random, 0.3));
    task->setConvert(chance(random, 0.5));
    task->setPulse(40);
    task->setPause(20);
    task->setVoltageIndex(quint16(draw(random, 102, 400)));
    task->setFirstRelay(0);
    task->setLastRelay(1);
    return task;
}

} // namespace

// A value outside the enumeration gives an empty string.
QString nameOf(Kind kind)
{
    switch (kind) {
    case Kind::Eri: return QStringLiteral("Eri");
    case Kind::Sp: return QStringLiteral("Sp");
    case Kind::Resistance: return QStringLiteral("Resistance");
    case Kind::Hidden: return QStringLiteral("Hidden");
    case Kind::Settings: return QStringLiteral("Settings");
    case Kind::Hubs: return QStringLiteral("Hubs");
    case Kind::Find: return QStringLiteral("Find");
    case Kind::Sensors: return QStringLiteral("Sensors");
    case Kind::Command: return QStringLiteral("Command");
    case Kind::Lab: return QStringLiteral("Lab");
    }
    return QString();
}

// Takes indexes from 0 up and starts over after the last kind, so KindCount gives the first one
// again and a plain counter can walk through the kinds.
Kind kindAt(int index)
{
    return Kind(index % KindCount);
}

// The caller owns the task. A kind added to the enumeration needs a case here, since the
// identifier is set on whatever the switch has made.
std::unique_ptr<Task> make(Kind kind, quint32 identifier, std::mt19937& random)
{
    // Drawn for every kind, also for Sensors, which has no refused form and ignores it.
    const bool refused = chance(random, RefusedShare);
    std::unique_ptr<Task> task;
    switch (kind) {
    case Kind::Eri: task = eri(random, refused); break;
    case Kind::Sp: task = sp(random, refused); break;
    case Kind::Resistance: task = resistance(random, refused); break;
    case Kind::Hidden: task = hidden(random, refused); break;
    case Kind::Settings: task = settings(random, refused); break;
    // Asks for one hub, or for two when it is to be refused; Find below likewise takes hub 0, or 1
    // for a refusal.
    case Kind::Hubs: {
        auto hubs = std::make_unique<HubsTask>();
        hubs->setHubs(refused ? 2 : 1);
        task = std::move(hubs);
        break;
    }
    case Kind::Find: {
        auto find = std::make_unique<FindTask>();
        find->setHub(refused ? 1 : 0);
        task = std::move(find);
        break;
    }
    case Kind::Sensors: task = std::make_unique<SensorsTask>(); break;
    case Kind::Command: task = command(random, refused); break;
    case Kind::Lab: task = lab(random, refused); break;
    }
    // Set here for all kinds, as the builders leave it alone.
    task->setIdentifier(identifier);
    return task;
}

// Writes into the Settings of the calling process and sends nothing. A server in another process
// is reached with the task from restoringSettings() instead.
void restoreSettings()
{
    // Takes the values from that task so that they stand in one place; the identifier plays no
    // part here.
    const std::unique_ptr<SettingsTask> values = restoringSettings(0);
    Settings* settings = Settings::instance();
    settings->setCoefficientOfVariation(values->coefficientOfVariation());
    settings->setMaximumOutputPower(values->maximumOutputPower());
    settings->setMaximumStackings(values->maximumStackings());
    settings->setMinimumStackings(values->minimumStackings());
    settings->setOutputVoltage(values->outputVoltage());
    settings->setPauseDelay(values->pauseDelay());
    settings->setPauseSamples(values->pauseSamples());
    settings->setPulseDelay(values->pulseDelay());
    settings->setPulseSamples(values->pulseSamples());
    settings->setSelfPotentialSamples(values->selfPotentialSamples());
    settings->setSixtySamplesPerSecond(values->sixtySamplesPerSecond());
    settings->setTamrix(values->tamrix());
}

// Sets the same fields that settings() draws. A field added there belongs here and in
// restoreSettings() too, or a drawn value would outlast the restoring.
std::unique_ptr<SettingsTask> restoringSettings(quint32 identifier)
{
    auto task = std::make_unique<SettingsTask>();
    task->setCoefficientOfVariation(0.1f);
    task->setMaximumOutputPower(Hardware::Transmitter::Limit::MaxPower);
    task->setMaximumStackings(4);
    task->setMinimumStackings(2);
    task->setOutputVoltage(100.0f);
    task->setPauseDelay(Hardware::Transmitter::Property::MinPause);
    task->setPauseSamples(1);
    task->setPulseDelay(Hardware::Transmitter::Property::StartTime);
    task->setPulseSamples(4);
    task->setSelfPotentialSamples(3);
    task->setSixtySamplesPerSecond(false);
    task->setTamrix(false);
    task->setIdentifier(identifier);
    return task;
}

// The locale is passed on unchecked; 0 is the one the soak goes back to after trying another.
std::unique_ptr<Task> initialization(quint32 identifier, quint8 locale)
{
    auto task = std::make_unique<InitializeTask>();
    task->setLocale(locale);
    task->setResetAssignedFactors(false);
    task->setIdentifier(identifier);
    return task;
}

// Both ends can come up, so draw(random, 0, 2) gives 0, 1 or 2. low must not be above high, which
// is why callers pass size() - 1 as the upper end of a list.
int draw(std::mt19937& random, int low, int high)
{
    return std::uniform_int_distribution<int>(low, high)(random);
}

// The probability is a share from 0 to 1: 0.3 comes out true about three times in ten.
bool chance(std::mt19937& random, double probability)
{
    return std::bernoulli_distribution(probability)(random);
}

} // namespace TaskMix
