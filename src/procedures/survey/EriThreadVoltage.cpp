/*
 * Finds the working voltage for the load and supplies the pulse steps that makeCycles also uses.
 * makeTxSet measures the load with one positive and one negative pulse at the lowest index, then
 * lowers the wanted voltage until the current and power limits hold, and sets the matching index.
 * The pulse steps choose between the transmitter and its controller by the tamrix setting, so
 * their callers need not distinguish the two. acceptResistance guards both the test pulses and the
 * later half-cycles.
 */
#include "procedures/survey/EriThread.h"

#include "bus/Assistant.h"
#include "bus/ReceiversData.h"
#include "model/Errors.h"
#include "model/Functions.h"
#include "model/Hardware.h"
#include "model/Settings.h"

#include <QtGlobal>

#include <cmath>

namespace {

// The wait between the start of a test pulse and its single sample.
constexpr unsigned short PulseSettle = 40;
constexpr unsigned short DischargeSettle = 20;
// The transmitter's current limit, mA.
constexpr float MaxCurrent = 1000.0f;

} // namespace

bool EriThread::txtc(unsigned short voltageIndex)
{
    // With tamrix set no index is sent, and the step counts as done.
    return Settings::instance()->tamrix() ? true : tctx(voltageIndex);
}

bool EriThread::positive()
{
    return Settings::instance()->tamrix() ? tcPositive() : txPositive();
}

bool EriThread::negative()
{
    return Settings::instance()->tamrix() ? tcNegative() : txNegative();
}

bool EriThread::stop()
{
    return Settings::instance()->tamrix() ? tcStop() : txStop();
}

bool EriThread::discharge()
{
    // With tamrix set there is no discharge command; true lets the callers' chains go on.
    return Settings::instance()->tamrix() ? true : txDischarge();
}

// Not a number passes every limit and would let the full voltage drive an
// unknown load, so it counts as an open circuit too.
bool EriThread::acceptResistance(float resistance, const char* step, const QString& shown)
{
    // An infinite resistance is caught by the limit test. Both callers pass a magnitude, so what
    // reaches the second test is not a number, which is why its text can say nan outright.
    QString diagnostic;
    if (resistance > Hardware::Transmitter::Limit::MaxResistance)
        diagnostic = QStringLiteral("EriThread::%1, resistance == %2, "
                                    "resistance > Hardware::Transmitter::Limit::MaxResistance")
                         .arg(QLatin1String(step), shown);
    else if (!qIsFinite(resistance))
        diagnostic = QStringLiteral("EriThread::%1, resistance == nan, !qIsFinite(resistance)").arg(QLatin1String(step));
    else
        return true;
    // Three lines: the error, the failed condition with its value, and the positions of A and B.
    m_error = Hardware::ServerSide::Error::OpenCircuit() + QStringLiteral("\n") + diagnostic + QStringLiteral("\n")
              + note();
    return false;
}

bool EriThread::testPulse(bool positivePulse, ReceiversData& sample, unsigned short timeOut)
{
    // The sample is read while the pulse still drives. The discharge and the wait after it let the
    // next pulse start from rest.
    return (positivePulse ? positive() : negative()) && delay(PulseSettle) && rxStart(1) && rxGet(sample, timeOut, true)
           && stop() && discharge() && delay(DischargeSettle);
}

bool EriThread::makeTxSet(unsigned short& voltageIndex)
{
    const QSet<unsigned char>& currentReceiver = Assistant::outputCurrentVoltageReceiversHardwareIdentifiers();
    // These receivers stay on after the test, because makeCycles reads them too and makeRxSet adds
    // just the channels' receivers.
    if (!rxSet(currentReceiver, true))
        return false;
    // With tamrix set there are no test pulses, so the resistance is first checked in makeCycles.
    if (Settings::instance()->tamrix())
        return txtc(voltageIndex);

    const unsigned char receiver = Hardware::Receiver::OutputCurrent::Property::HardwareIdentifier;
    ReceiversData base(receiver, 1);
    ReceiversData plus(receiver, 1);
    ReceiversData minus(receiver, 1);
    const unsigned short testIndex = Hardware::Transmitter::Property::MinVoltageIndex;
    voltageIndex = testIndex;
    const unsigned short timeOut = Assistant::measurementTimeout(1);
    // The base reading is taken before any pulse and gives the receiver's offset.
    if (!txtc(testIndex) || !rxStart(1) || !rxGet(base, timeOut, true) || !testPulse(true, plus, timeOut)
        || !testPulse(false, minus, timeOut))
        return false;

    const float b = Functions::average(base.receiverData(receiver));
    const float p = Functions::average(plus.receiverData(receiver));
    const float m = Functions::average(minus.receiverData(receiver));
    // Removing the offset makes both polarities comparable: base 2, plus 102 and minus -97 give
    // 100 and 99, so 100 is used. The larger current means the smaller resistance, which makes the
    // limits below stricter.
    const float current = qMax(std::fabs(p - b), std::fabs(m - b));
    const float voltage = Assistant::voltageIndexToVoltage(testIndex);
    const float resistance = std::fabs(voltage / current);
    if (!acceptResistance(resistance, "makeVoltageIndex", QString::number(double(resistance), 'g', 6)))
        return false;

    float outputVoltage = Settings::instance()->outputVoltage();
    const float maximumOutputPower = Settings::instance()->maximumOutputPower();
    float outputCurrent = outputVoltage / resistance;
    // 400000 mV over 100 ohms would drive 4000 mA, so the voltage drops to 100000 mV, which gives
    // 1000 mA.
    if (outputCurrent > MaxCurrent) {
        outputVoltage = resistance * MaxCurrent;
        outputCurrent = MaxCurrent;
    }
    if (outputVoltage * outputCurrent > maximumOutputPower) {
        // Power is voltage squared over resistance, solved here for the voltage. With 100 ohms and
        // a limit of 25000000 microwatts it becomes 50000 mV, or 500 mA. This step lowers the
        // voltage further, so the current limit still holds.
        const float product = maximumOutputPower * resistance;
        outputVoltage = static_cast<float>(std::sqrt(static_cast<double>(product)));
    }

    // Halves upward; the bounds are tested before the conversion, which a
    // value out of range would make undefined.
    const float rounded = outputVoltage * float(Hardware::Transmitter::Property::MaxVoltageIndex)
                              / Hardware::Transmitter::Limit::MaxVoltage
                          + 0.5f;
    // Written as a negated comparison so that a value that is not a number also ends at the lowest
    // index.
    if (!(rounded >= float(Hardware::Transmitter::Property::MinVoltageIndex + 1)))
        voltageIndex = Hardware::Transmitter::Property::MinVoltageIndex;
    else if (rounded >= float(Hardware::Transmitter::Property::MaxVoltageIndex + 1))
        voltageIndex = Hardware::Transmitter::Property::MaxVoltageIndex;
    else
        voltageIndex = static_cast<unsigned short>(rounded);
    // makeCycles does not send the index again, so the one set here serves all its half-cycles.
    return tctx(voltageIndex);
}

QSet<unsigned char> EriThread::channelReceivers() const
{
    QSet<unsigned char> receivers;
    const Channels& channels = m_eriTask.channelsMnHubsElectrodes();
    // makeRxSet and makeCycles both take their receivers from here, so those switched on are also
    // those read.
    for (auto channel = channels.cbegin(); channel != channels.cend(); ++channel)
        receivers.insert(receiverOfChannel(channel.key()));
    return receivers;
}

bool EriThread::makeRxSet()
{
    return rxSet(channelReceivers(), true);
}
