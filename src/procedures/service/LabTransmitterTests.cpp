#include "procedures/service/LabThread.h"

#include "bus/Assistant.h"
#include "bus/ReceiversData.h"
#include "model/Functions.h"
#include "model/Hardware.h"

#include <QVector>

#include <functional>

// The transmitter tests drive alternating cycles into whatever load the
// output carries and report the means of what they measured; they judge
// nothing, so the text always begins with "OK". The controller's test never
// passes validation in this model.

namespace {

constexpr unsigned char MainUnit = 0;
constexpr unsigned char OutputCurrentReceiver = Hardware::Receiver::OutputCurrent::Property::HardwareIdentifier;

// What tells the two tests apart: the source that drives the load, the
// receivers that sample it and how a cycle's output voltage is known.
struct Source
{
    QSet<unsigned char> receivers;
    // The receivers' rate, with its settle.
    std::function<bool(const QSet<unsigned char>&)> rate;
    // First in every cycle, with its settle.
    std::function<bool()> set;
    std::function<bool(bool positive)> output;
    // After the sample of each half.
    std::function<bool()> stop;
    // mV, from the two halves' samples.
    std::function<float(const ReceiversData& plus, const ReceiversData& minus)> voltage;
};

// Per cycle: mA, mV, mV x mA, ohm.
struct Cycles
{
    QVector<float> currents;
    QVector<float> voltages;
    QVector<float> powers;
    QVector<float> resistances;
};

float mean(const ReceiversData& data, unsigned char receiver)
{
    return Functions::average(data.receiverData(receiver));
}

// From the receivers' presence to the end of the last cycle, after the
// source answered its Ping; false at the first failing operation.
bool driveCycles(UsualThread& thread, const Source& source, ushort pulse, ushort pause, ushort cycles,
                 Cycles& results)
{
    if (!thread.hardResponse(MainUnit, source.receivers))
        return false;
    // An input receiver that does not answer is simply left as it is.
    QSet<unsigned char> responders;
    if (!thread.softResponse(MainUnit, Assistant::inputVoltageReceiversHardwareIdentifiers(), responders))
        return false;
    if (!responders.isEmpty() && !thread.rxSet(responders, false))
        return false;
    if (!thread.rxSet(source.receivers, true) || !source.rate(source.receivers))
        return false;

    results.currents.fill(0.0f, cycles);
    results.voltages.fill(0.0f, cycles);
    results.powers.fill(0.0f, cycles);
    results.resistances.fill(0.0f, cycles);
    // The sample is taken at the end of the pulse.
    const unsigned short wait =
        static_cast<unsigned short>(pulse - static_cast<unsigned int>(Assistant::measurementPeriod()));
    const unsigned short timeOut = Assistant::measurementTimeout(1);
    const auto half = [&thread, &source, wait, timeOut, pause](ReceiversData& data, bool positive) {
        return source.output(positive) && thread.delay(wait) && thread.rxStart(1) && thread.rxGet(data, timeOut, true)
               && source.stop() && thread.delay(pause);
    };

    for (int cycle = 0; cycle < cycles; ++cycle) {
        ReceiversData plus(source.receivers, 1);
        ReceiversData minus(source.receivers, 1);
        if (!source.set() || !half(plus, true) || !half(minus, false))
            return false;
        const float amperage = (mean(plus, OutputCurrentReceiver) - mean(minus, OutputCurrentReceiver)) * 0.5f;
        const float output = source.voltage(plus, minus);
        results.currents[cycle] = amperage;
        results.voltages[cycle] = output;
        results.powers[cycle] = amperage * output;
        results.resistances[cycle] = output / amperage;
    }
    return true;
}

QString fixed(float value)
{
    return QString::number(double(value), 'f', 3);
}

QString meansText(const QString& ok, const Cycles& results)
{
    return QStringLiteral("%1\n%2: %3 %4\n%5: %6 %7\n%8: %9 %10\n%11: %12 %13")
        .arg(ok, LabThread::tr("Output current"), fixed(Functions::average(results.currents)), LabThread::tr("mA"),
             LabThread::tr("Output voltage"), fixed(Functions::average(results.voltages) / 1000.0f),
             LabThread::tr("V"), LabThread::tr("Output power"),
             fixed(Functions::average(results.powers) / 1000000.0f))
        .arg(LabThread::tr("W"), LabThread::tr("Resistance"), fixed(Functions::average(results.resistances)),
             LabThread::tr("Ohm"));
}

} // namespace

void LabThread::systemTransmitterControllerTest(ushort pulse, ushort pause, ushort cycles)
{
    Source source;
    // The controller reads the output voltage itself, under its own address;
    // the collection takes receivers' samples only, so here the first burst
    // never fills.
    source.receivers = {OutputCurrentReceiver, TransmitterControllerIdentifier};
    source.rate = [this](const QSet<unsigned char>& receivers) { return rateAndSettle(receivers); };
    source.set = [this] { return switchControllerAndSettle(true); };
    source.output = [this](bool positive) { return positive ? tcPositive() : tcNegative(); };
    // The external transmitter has no discharge of its own.
    source.stop = [this] { return tcStop(); };
    source.voltage = [](const ReceiversData& plus, const ReceiversData& minus) {
        return (mean(plus, TransmitterControllerIdentifier) - mean(minus, TransmitterControllerIdentifier)) * 0.5f;
    };

    Cycles results;
    if (!hardResponse(MainUnit, TransmitterControllerIdentifier)
        || !driveCycles(*this, source, pulse, pause, cycles, results) || !switchControllerAndSettle(false))
        return;
    m_labReport.setText(meansText(m_ok, results));
}

void LabThread::systemTransmitterTest(ushort pulse, ushort pause, ushort voltageIndex, ushort cycles)
{
    const float voltage = Assistant::voltageIndexToVoltage(voltageIndex);
    Source source;
    source.receivers = {OutputCurrentReceiver};
    source.rate = [this](const QSet<unsigned char>& receivers) { return rateAndSettle(receivers); };
    source.set = [this, voltageIndex] { return setVoltageAndSettle(voltageIndex); };
    source.output = [this](bool positive) { return positive ? txPositive() : txNegative(); };
    source.stop = [this] { return txStop() && txDischarge(); };
    // The same nominal voltage in both halves.
    source.voltage = [voltage](const ReceiversData&, const ReceiversData&) { return (voltage + voltage) * 0.5f; };

    Cycles results;
    if (!hardResponse(MainUnit, TransmitterIdentifier) || !driveCycles(*this, source, pulse, pause, cycles, results))
        return;
    m_labReport.setText(meansText(m_ok, results));
}
