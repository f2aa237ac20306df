/*
 * Drives half-cycles of alternating polarity and reads all receivers in each one. Every pulse is
 * averaged per receiver, and from the third half-cycle on the last three averages are combined
 * into one stacked value. The loop ends when the least steady receiver is within the allowed
 * coefficient of variation, or when the maximum number of stackings is reached. Limits on power,
 * resistance and polarity can end it earlier with an error. The raw samples, not the stacked
 * values, then go into the report.
 */
#include "procedures/survey/EriThread.h"

#include "bus/Assistant.h"
#include "bus/ReceiversData.h"
#include "model/Errors.h"
#include "model/Functions.h"
#include "model/Hardware.h"
#include "model/Settings.h"

#include <QElapsedTimer>
#include <QList>
#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The wait after a discharge that follows pause samples; without pause samples the pause delay
// takes its place.
constexpr unsigned short DischargeSettle = 20;
// The half-cycle index and the report's count of half-cycles are 8-bit, and
// a measurement makes two half-cycles more than it stacks.
constexpr unsigned int MaxHalfCycles = 255;
// 253 stackings make 255 half-cycles, whose highest index is 254.
constexpr quint8 MaxStackings = MaxHalfCycles - 2;

// One measured receiver's pulse averages and stacked values.
struct Series
{
    unsigned char receiver = 0;
    QVector<float> averages;
    // Two entries shorter than averages, since the first stacked value needs averages 0, 1 and 2.
    QVector<float> stacked;
};

} // namespace

// Takes milliseconds since the clock in makeCycles was started. The result is true in every case,
// so makeCycles does not look at it.
bool EriThread::addTimeStamp(QVector<unsigned int>& timeStamps, unsigned int timeStamp)
{
    timeStamps.append(timeStamp);
    return true;
}

bool EriThread::makeCycles(unsigned short voltageIndex)
{
    // Read once: a settings task during the measurement does not change it.
    const Settings* settings = Settings::instance();
    const float coefficientOfVariation = settings->coefficientOfVariation();
    const bool tamrix = settings->tamrix();
    const quint8 minimumStackings = settings->minimumStackings();
    // The settings task accepts no more; a larger value would wrap the index.
    const quint8 maximumStackings = qMin(settings->maximumStackings(), MaxStackings);
    const unsigned short pulseDelay = settings->pulseDelay();
    const unsigned short pauseDelay = settings->pauseDelay();
    const unsigned short pulseSamples = settings->pulseSamples();
    const unsigned short pauseSamples = settings->pauseSamples();

    const unsigned short pulseTimeOut = Assistant::measurementTimeout(pulseSamples);
    const unsigned short pauseTimeOut = Assistant::measurementTimeout(pauseSamples);
    const unsigned char currentReceiver = Hardware::Receiver::OutputCurrent::Property::HardwareIdentifier;
    // The output receivers are read together with the channels' receivers, so current and
    // potentials come from the same pulse.
    const QSet<unsigned char> receivers =
        channelReceivers() + Assistant::outputCurrentVoltageReceiversHardwareIdentifiers();

    // Everything a measurement of the most half-cycles needs, made before the
    // first pulse: inside the half-cycles only appends happen.
    const unsigned short halfCycles = static_cast<unsigned short>(maximumStackings + 2);
    QVector<unsigned int> pulseTimeStamps;
    QVector<unsigned int> pauseTimeStamps;
    pulseTimeStamps.reserve(halfCycles);
    pauseTimeStamps.reserve(halfCycles);
    // Each half-cycle keeps a set of its own, because the report needs the raw samples of all of
    // them after the loop.
    std::vector<ReceiversData> pulseSets;
    std::vector<ReceiversData> pauseSets;
    pulseSets.reserve(halfCycles);
    pauseSets.reserve(halfCycles);
    for (unsigned short set = 0; set < halfCycles; ++set) {
        pulseSets.emplace_back(receivers, pulseSamples);
        pauseSets.emplace_back(receivers, pauseSamples);
    }
    // In ascending receiver order, receiver 4 first.
    QList<unsigned char> ordered = receivers.values();
    std::sort(ordered.begin(), ordered.end());
    std::vector<Series> series(size_t(ordered.size()));
    for (int r = 0; r < ordered.size(); ++r) {
        series[size_t(r)].receiver = ordered.at(r);
        series[size_t(r)].averages.reserve(halfCycles);
        series[size_t(r)].stacked.reserve(halfCycles);
    }
    // Zero point of all time stamps, set before the first pulse; the first stamp therefore already
    // includes the pulse delay.
    QElapsedTimer clock;
    clock.start();

    const float voltage = Assistant::voltageIndexToVoltage(voltageIndex);
    quint8 i = 0;
    for (;; ++i) {
        // Even indices are positive and odd ones negative; the voltage signs in the report follow
        // the same rule.
        const bool negativeHalfCycle = (i & 1) != 0;
        if (!(negativeHalfCycle ? negative() : positive()))
            return false;
        delay(pulseDelay);
        // Stamped after the delay and just before sampling, so it marks the beginning of the
        // samples and not that of the pulse.
        addTimeStamp(pulseTimeStamps, static_cast<unsigned int>(clock.elapsed()));
        if (!rxStart(pulseSamples) || !rxGet(pulseSets[i], pulseTimeOut, true) || !stop())
            return false;
        // When the pause is sampled, discharge waits until the samples are read, so that it does
        // not disturb them.
        if (pauseSamples > 0) {
            delay(pauseDelay);
            addTimeStamp(pauseTimeStamps, static_cast<unsigned int>(clock.elapsed()));
            if (!rxStart(pauseSamples) || !rxGet(pauseSets[i], pauseTimeOut, true) || !discharge())
                return false;
            delay(DischargeSettle);
        } else {
            // Without pause samples the discharge follows the stop at once. A stamp is still
            // added, which keeps both time lists at one entry per half-cycle.
            if (!discharge())
                return false;
            addTimeStamp(pauseTimeStamps, static_cast<unsigned int>(clock.elapsed()));
            delay(pauseDelay);
        }
        for (Series& receiver : series)
            receiver.averages.append(Functions::average(pulseSets[i].receiverData(receiver.receiver)));
        // The first two half-cycles just supply averages; the first stacked value comes at index
        // 2, from a positive, a negative and a positive pulse.
        if (i < 2)
            continue;

        // A float holds whole milliseconds exactly up to 16777216, more than four and a half
        // hours.
        const float t0 = float(pulseTimeStamps.at(i - 2));
        const float t1 = float(pulseTimeStamps.at(i - 1));
        const float t2 = float(pulseTimeStamps.at(i));
        // Lies below zero so that a perfectly steady receiver, with a coefficient of 0, still
        // replaces it.
        float largest = -1.0f;
        float current = 0.0f;
        for (Series& receiver : series) {
            const QVector<float>& a = receiver.averages;
            // The window moves by one: index 2 uses averages 0 to 2, index 3 uses 1 to 3. The flag
            // gives the polarity of the newest of the three.
            const float stacked = Functions::magic(t0, t1, t2, a.at(i - 2), a.at(i - 1), a.at(i), negativeHalfCycle);
            receiver.stacked.append(stacked);
            // The limit checks below use this newest stacked current, not a mean over all
            // stackings.
            if (receiver.receiver == currentReceiver)
                current = stacked;
            // Not a number never wins; infinity does.
            const float coefficient = Functions::coefficientOfVariation(receiver.stacked);
            if (coefficient > largest)
                largest = coefficient;
        }

        // Millivolts times milliamperes give microwatts: 200 mA at 100000 mV is 20000000, or 20 W.
        // The magnitude is compared, so the sign of the current does not matter.
        if (tamrix) {
            const float outputPower = std::fabs(current * voltage);
            if (outputPower > Hardware::Tamrix::Limit::MaxPower) {
                m_error = Hardware::ServerSide::Error::TooHighOutputPower() + QStringLiteral("\n")
                          + QStringLiteral("EriThread::makeCycles, outputPower == %1, "
                                           "outputPower > Hardware::Tamrix::Limit::MaxPower")
                                .arg(QString::number(double(outputPower), 'f', 0));
                return false;
            }
        }
        // Millivolts over milliamperes give ohms: 100000 mV at 200 mA is 500. A current of zero
        // gives infinity, which acceptResistance refuses. The test repeats for every stacking, so
        // a contact lost midway also ends the measurement.
        const float resistance = std::fabs(voltage / current);
        if (!acceptResistance(resistance, "makeCycles", QString::number(double(resistance), 'f', 1)))
            return false;
        // Polarity is judged once, on the first stacked value. It follows the resistance test, so
        // a missing current is reported as an open circuit and not as a wrong connection.
        if (i == 2 && (current < 0.0f || voltage < 0.0f)) {
            m_error = Hardware::ServerSide::Error::WrongTransmitterConnection() + QStringLiteral("\n")
                      + QStringLiteral("EriThread::makeCycles, outputCurrent == %1, outputVoltage == %2, "
                                       "outputCurrent < 0.0f || outputVoltage < 0.0f")
                            .arg(QString::number(double(current), 'f', 3), QString::number(double(voltage), 'f', 1));
            return false;
        }

        // At index i there are i - 1 stacked values, so a minimum of 4 is first met at index 5,
        // after six half-cycles.
        if (i >= minimumStackings + 1 && largest <= coefficientOfVariation)
            break;
        // Reaching the maximum is no error: the report is filled even if the spread is still too
        // large. A maximum of 10 ends at index 11.
        if (i == maximumStackings + 1)
            break;
    }

    // Leaving by break skips the increment, so i is still the last half-cycle: 11 gives 12. The
    // largest possible count, 255, still fits the 8-bit field of the report.
    const int made = i + 1;
    const unsigned short reportedPauseSamples = pauseSamples > 0 ? pauseSamples : 1;
    QList<QVector<float>> outputVoltagePulseSamples;
    QList<QVector<float>> outputVoltagePauseSamples;
    QList<QVector<float>> outputCurrentPulseSamples;
    QList<QVector<float>> outputCurrentPauseSamples;
    QMap<unsigned char, QList<QVector<float>>> channelsPulseSamples;
    QMap<unsigned char, QList<QVector<float>>> channelsPauseSamples;
    for (int j = 0; j < made; ++j) {
        const size_t set = size_t(j);
        // The output voltage is nominal, not measured: the value for the index, repeated for each
        // sample, positive for even half-cycles and negative for odd ones.
        outputVoltagePulseSamples.append(QVector<float>(pulseSamples, j % 2 == 0 ? voltage : -voltage));
        outputVoltagePauseSamples.append(QVector<float>(reportedPauseSamples, 0.0f));
        outputCurrentPulseSamples.append(pulseSets[set].receiverData(currentReceiver));
        outputCurrentPauseSamples.append(pauseSets[set].receiverData(currentReceiver));
        for (const Series& receiver : series) {
            // The output receivers are missing from this map and are skipped here; the current has
            // its own lists above.
            const auto channel = m_inputVoltageReceiversHardwareIdentifiersChannels.constFind(receiver.receiver);
            if (channel == m_inputVoltageReceiversHardwareIdentifiersChannels.cend())
                continue;
            // The index operator creates a channel's list on first use. Appending in loop order
            // keeps the entries in step with the time stamps.
            channelsPulseSamples[channel.value()].append(pulseSets[set].receiverData(receiver.receiver));
            channelsPauseSamples[channel.value()].append(pauseSets[set].receiverData(receiver.receiver));
        }
    }
    // The report is filled from here on, after the last step that can fail, so a failed
    // measurement leaves no partial cycles in it.
    m_eriReport.setCycles(quint8(made));
    m_eriReport.setPulseSamples(pulseSamples);
    m_eriReport.setPauseSamples(reportedPauseSamples);
    m_eriReport.setPulseSamplesBeginningsTimeStamps(pulseTimeStamps);
    m_eriReport.setPauseSamplesBeginningsTimeStamps(pauseTimeStamps);
    m_eriReport.setOutputVoltagePulseSamples(outputVoltagePulseSamples);
    m_eriReport.setOutputVoltagePauseSamples(outputVoltagePauseSamples);
    m_eriReport.setOutputCurrentPulseSamples(outputCurrentPulseSamples);
    m_eriReport.setOutputCurrentPauseSamples(outputCurrentPauseSamples);
    m_eriReport.setChannelsInputVoltagePulseSamples(channelsPulseSamples);
    m_eriReport.setChannelsInputVoltagePauseSamples(channelsPauseSamples);
    return true;
}
