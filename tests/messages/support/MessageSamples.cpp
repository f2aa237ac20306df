/*
 * Builds one table of message examples and hands it to the tests. Each entry pairs a class name
 * with two factories: blank gives a default-constructed message, filled gives one on which that
 * entry's setters have run. Task entries come straight from sample(); report entries pass through
 * reportSample(), which adds an identifier and records. The table is made on the first call of
 * messageSamples() and shared from then on, and messageSample() picks an entry by name. hex() is
 * independent of the table and turns readable digits into bytes.
 */
#include "MessageSamples.h"

#include "messages/CancelReport.h"
#include "messages/CancelTask.h"
#include "messages/CommandReport.h"
#include "messages/CommandTask.h"
#include "messages/EriReport.h"
#include "messages/EriTask.h"
#include "messages/ErrorReport.h"
#include "messages/FindReport.h"
#include "messages/FindTask.h"
#include "messages/HiddenReport.h"
#include "messages/HiddenTask.h"
#include "messages/HubsReport.h"
#include "messages/HubsTask.h"
#include "messages/InitializeReport.h"
#include "messages/InitializeTask.h"
#include "messages/LabReport.h"
#include "messages/LabTask.h"
#include "messages/ResistanceReport.h"
#include "messages/ResistanceTask.h"
#include "messages/SensorsReport.h"
#include "messages/SensorsTask.h"
#include "messages/SettingsReport.h"
#include "messages/SettingsTask.h"
#include "messages/SpReport.h"
#include "messages/SpTask.h"

#include <QtTest>

namespace {

using ElectrodePair = QPair<HubElectrode, HubElectrode>;

// The second line holds a character outside ASCII, written as UTF-8 bytes, so report text has to
// survive as Unicode.
const QStringList Records{QStringLiteral("line one"), QString::fromUtf8("l\xC3\xADnea dos")};

// Message must be named at the call, as in sample<FindTask>, because a lambda does not let the
// compiler deduce the std::function parameter. The filler is kept by copy inside the factory, so
// filled() can be called again and again and builds a fresh message each time.
template <typename Message>
MessageSample sample(const char* name, std::function<void(Message&)> fill)
{
    // The caller owns what either factory returns and deletes it through the TaskReport pointer.
    return {QString::fromLatin1(name), [] { return std::unique_ptr<TaskReport>(new Message); },
            [fill] {
                auto message = std::make_unique<Message>();
                fill(*message);
                // Converting to the base pointer here fixes the lambda's return type to the one
                // MessageSample expects.
                return std::unique_ptr<TaskReport>(std::move(message));
            }};
}

// Wraps the filler for a report: identifier and common records go in first, the entry's own values
// after them, so an entry could still replace either. An entry with an empty filler, such as
// CancelReport, therefore still differs from its blank form.
template <typename Message>
MessageSample reportSample(const char* name, quint32 identifier, std::function<void(Message&)> fill)
{
    return sample<Message>(name, [identifier, fill](Message& report) {
        report.setIdentifier(identifier);
        report.setRecords(Records);
        fill(report);
    });
}

QVector<MessageSample> buildSamples()
{
    QVector<MessageSample> samples;
    samples << sample<CancelTask>("CancelTask", [](CancelTask& task) { task.setIdentifier(0x01020304); });
    samples << sample<CommandTask>("CommandTask", [](CommandTask& task) {
        task.setIdentifier(11);
        task.setCommand("rxRate");
        // The length 4 is needed because of the zero byte; without it the array would end after 01
        // 02.
        task.setParameters(QByteArray("\x01\x02\x00\xFF", 4));
        task.setPause(250);
    });
    samples << sample<EriTask>("EriTask", [](EriTask& task) {
        task.setIdentifier(12);
        task.setAbHubsElectrodes({HubElectrode(1, 2), HubElectrode(3, 33)});
        // Channels 0 and 2 leave a gap, so a decoder that renumbered channels by position would
        // give 0 and 1 and encode to other bytes.
        task.setChannelsMnHubsElectrodes({{0, {HubElectrode(0, 1), HubElectrode(0, 2)}},
                                          {2, {HubElectrode(1, 5), HubElectrode(2, 6)}}});
        task.setPassAbElectrodes(true);
    });
    samples << sample<FindTask>("FindTask", [](FindTask& task) {
        task.setIdentifier(13);
        task.setHub(3);
    });
    samples << sample<HubsTask>("HubsTask", [](HubsTask& task) {
        task.setIdentifier(14);
        task.setHubs(2);
    });
    samples << sample<InitializeTask>("InitializeTask", [](InitializeTask& task) {
        task.setIdentifier(15);
        task.setLocale(2);
        task.setResetAssignedFactors(true);
        task.setHardwareIdentifiersAssignedFactors({{5, 1.5f}, {7, -0.25f}});
    });
    samples << sample<LabTask>("LabTask", [](LabTask& task) {
        task.setIdentifier(16);
        task.setTest(17);
        task.setRowsRelays({{0, 1}, {2, 33}});
        task.setRows({1, 2});
        task.setHub(1);
        task.setHardwareIdentifier(0xEF);
        task.setFirstRelay(3);
        task.setLastRelay(30);
        task.setCycles(10);
        task.setPulse(500);
        task.setPause(250);
        task.setSamples(64);
        // 2047 does not fit into one byte; cut to eight bits it would come back as 255.
        task.setVoltageIndex(2047);
        task.setConvert(true);
        task.setHz500(true);
    });
    samples << sample<ResistanceTask>("ResistanceTask", [](ResistanceTask& task) {
        task.setIdentifier(17);
        task.setHubElectrode(HubElectrode(1, 17));
    });
    samples << sample<SensorsTask>("SensorsTask", [](SensorsTask& task) { task.setIdentifier(18); });
    samples << sample<SettingsTask>("SettingsTask", [](SettingsTask& task) {
        task.setIdentifier(19);
        task.setCoefficientOfVariation(0.5f);
        task.setMaximumOutputPower(5.0e7f);
        task.setMaximumStackings(10);
        task.setMinimumStackings(2);
        task.setOutputVoltage(2500.5f);
        // Pause and pulse values differ (30 and 50, 2 and 16), so reading them in swapped order
        // shows up when the message is encoded again.
        task.setPauseDelay(30);
        task.setPauseSamples(2);
        task.setPulseDelay(50);
        task.setPulseSamples(16);
        task.setSelfPotentialSamples(7);
        task.setSixtySamplesPerSecond(true);
        task.setTamrix(true);
    });
    samples << sample<SpTask>("SpTask", [](SpTask& task) {
        task.setIdentifier(20);
        task.setChannelsMnHubsElectrodes({{1, {HubElectrode(0, 3), HubElectrode(0, 4)}}});
    });
    samples << sample<HiddenTask>("HiddenTask", [](HiddenTask& task) {
        task.setIdentifier(21);
        task.setOpen(true);
        task.setAElectrode(4);
        task.setBElectrode(9);
        task.setPulseDuration(1000);
        task.setSamples(32);
        task.setOutputVoltage(12.5f);
        task.setTargetResistance(150.25f);
    });

    samples << reportSample<CancelReport>("CancelReport", 31, [](CancelReport&) {});
    samples << reportSample<CommandReport>("CommandReport", 32,
                                           [](CommandReport& report) { report.setResult(QStringLiteral("done")); });
    samples << reportSample<EriReport>("EriReport", 33, [](EriReport& report) {
        // The lists below agree with these counts: two cycles, each with three pulse samples and
        // one pause sample.
        report.setCycles(2);
        report.setPulseSamples(3);
        report.setPauseSamples(1);
        // 0xFFFFFFFF is the largest 32-bit time stamp, so the full unsigned range has to pass.
        report.setPulseSamplesBeginningsTimeStamps({100, 0xFFFFFFFFu});
        report.setPauseSamplesBeginningsTimeStamps({200, 400});
        report.setOutputCurrentPulseSamples({{1.0f, 2.0f, 3.0f}, {-1.0f, -2.0f, -3.0f}});
        report.setOutputCurrentPauseSamples({{0.5f}, {-0.5f}});
        report.setOutputVoltagePulseSamples({{100.0f, 101.0f, 102.0f}, {-100.0f, -101.0f, -102.0f}});
        report.setOutputVoltagePauseSamples({{0.25f}, {-0.25f}});
        // Channel 2 has an empty second list, which must come back as an empty list and not
        // vanish.
        report.setChannelsInputVoltagePulseSamples({{0, {{10.0f, 11.0f, 12.0f}, {-10.0f, -11.0f, -12.0f}}},
                                                    {2, {{20.0f, 21.0f, 22.0f}, {}}}});
        report.setChannelsInputVoltagePauseSamples({{1, {{0.125f}, {-0.125f}}}});
    });
    samples << reportSample<ErrorReport>("ErrorReport", 34, [](ErrorReport& report) {
        report.setErrorString(QStringLiteral("Invalid task\nSomeThread::validateTask"));
    });
    samples << reportSample<FindReport>("FindReport", 35, [](FindReport& report) {
        // The two bytes of 0x0203 differ, so a swapped byte order would show as 0x0302.
        report.setDevicesNamesStatesFirmwares({{QStringLiteral("[1] Supply manager"), {true, 0x0203}},
                                               {QStringLiteral("[1] Transmitter"), {false, 0}}});
    });
    samples << reportSample<HubsReport>("HubsReport", 36, [](HubsReport&) {});
    samples << reportSample<InitializeReport>("InitializeReport", 37, [](InitializeReport& report) {
        report.setResult(QString::fromUtf8("factors \xE2\x9C\x93"));
    });
    samples << reportSample<LabReport>("LabReport", 38, [](LabReport& report) {
        report.setSamples({1.5f, -2.25f});
        report.setText(QStringLiteral("OK"));
    });
    samples << reportSample<ResistanceReport>("ResistanceReport", 39,
                                              [](ResistanceReport& report) { report.setResistance(1234.5f); });
    samples << reportSample<SensorsReport>("SensorsReport", 40, [](SensorsReport& report) {
        SensorsData mainUnit;
        mainUnit.setExternalSupplyVoltage(12000.0f);
        mainUnit.setInternalSupplyVoltage(11500.0f);
        mainUnit.setCircuitBreaker(true);
        mainUnit.setBatteryCharge(true);
        // This record sets one value where mainUnit sets four, so the two carry sensor sets of
        // different size.
        SensorsData hub;
        hub.setInternalSupplyVoltage(11000.0f);
        report.setHubsSensorsData({{0, mainUnit}, {1, hub}});
    });
    samples << reportSample<SettingsReport>("SettingsReport", 41, [](SettingsReport&) {});
    samples << reportSample<SpReport>("SpReport", 42, [](SpReport& report) {
        report.setSamples(3);
        report.setChannelsInputVoltageSamples({{0, {1.0f, 2.0f, 3.0f}}, {2, {-1.0f}}});
    });
    samples << reportSample<HiddenReport>("HiddenReport", 43,
                                          [](HiddenReport& report) { report.setResistance(99.75f); });
    return samples;
}

} // namespace

// The local static is built once, on first use, and lives until the program ends, so references to
// its entries stay valid. Being const, it is never changed after that.
const QVector<MessageSample>& messageSamples()
{
    static const QVector<MessageSample> samples = buildSamples();
    return samples;
}

// Searches in table order for an exact, case-sensitive match. An unknown name ends the program
// through qFatal, which is why no return follows the loop.
const MessageSample& messageSample(const QString& name)
{
    for (const MessageSample& sample : messageSamples()) {
        if (sample.name == name)
            return sample;
    }
    qFatal("no message sample named %s", qPrintable(name));
}

// Spacing may fall anywhere between digits: "00000003 0041 00" gives the seven bytes 00 00 00 03
// 00 41 00. It uses no namespace-scope object, so static initializers in other files may call it.
QByteArray hex(const char* text)
{
    QByteArray digits(text);
    digits.replace(' ', QByteArray()).replace('|', QByteArray());
    return QByteArray::fromHex(digits);
}
