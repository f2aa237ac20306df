#include "procedures/service/LabThread.h"

#include "bus/Assistant.h"
#include "bus/ReceiversData.h"
#include "model/Functions.h"
#include "model/Hardware.h"

#include <QVector>

// The transmitter test drives alternating cycles into whatever load the
// output carries and reports the means of what it measured; it judges
// nothing, so its text always begins with "OK". The controller's test never
// passes validation in this model.

namespace {

constexpr unsigned char OutputCurrentReceiver = Hardware::Receiver::OutputCurrent::Property::HardwareIdentifier;

QString fixed(float value)
{
    return QString::number(double(value), 'f', 3);
}

} // namespace

void LabThread::systemTransmitterControllerTest(ushort, ushort, ushort)
{
    m_error = notBuilt("systemTransmitterControllerTest");
}

void LabThread::systemTransmitterTest(ushort pulse, ushort pause, ushort voltageIndex, ushort cycles)
{
    const QSet<unsigned char> current = {OutputCurrentReceiver};
    if (!hardResponse(MainUnit, TransmitterIdentifier) || !hardResponse(MainUnit, current))
        return;
    // An input receiver that does not answer is simply left as it is.
    QSet<unsigned char> responders;
    if (!softResponse(MainUnit, Assistant::inputVoltageReceiversHardwareIdentifiers(), responders))
        return;
    if (!responders.isEmpty() && !rxSet(responders, false))
        return;
    if (!rxSet(current, true) || !rateAndSettle(current))
        return;

    QVector<float> currents(cycles, 0.0f);
    QVector<float> voltages(cycles, 0.0f);
    QVector<float> powers(cycles, 0.0f);
    QVector<float> resistances(cycles, 0.0f);
    // The sample is taken at the end of the pulse.
    const unsigned short wait =
        static_cast<unsigned short>(pulse - static_cast<unsigned int>(Assistant::measurementPeriod()));
    const unsigned short timeOut = Assistant::measurementTimeout(1);
    const auto half = [this, wait, timeOut, pause](ReceiversData& data, bool positive) {
        return (positive ? txPositive() : txNegative()) && delay(wait) && rxStart(1) && rxGet(data, timeOut, true)
               && txStop() && txDischarge() && delay(pause);
    };
    const float voltage = Assistant::voltageIndexToVoltage(voltageIndex);

    for (int cycle = 0; cycle < cycles; ++cycle) {
        ReceiversData plus(current, 1);
        ReceiversData minus(current, 1);
        if (!setVoltageAndSettle(voltageIndex) || !half(plus, true) || !half(minus, false))
            return;
        const float amperage = (Functions::average(plus.receiverData(OutputCurrentReceiver))
                                - Functions::average(minus.receiverData(OutputCurrentReceiver)))
                               * 0.5f;
        // The same nominal voltage in both halves.
        const float output = (voltage + voltage) * 0.5f;
        currents[cycle] = amperage;
        voltages[cycle] = output;
        powers[cycle] = amperage * output;
        resistances[cycle] = output / amperage;
    }

    m_labReport.setText(QStringLiteral("%1\n%2: %3 %4\n%5: %6 %7\n%8: %9 %10\n%11: %12 %13")
                            .arg(m_ok, tr("Output current"), fixed(Functions::average(currents)), tr("mA"),
                                 tr("Output voltage"), fixed(Functions::average(voltages) / 1000.0f), tr("V"),
                                 tr("Output power"), fixed(Functions::average(powers) / 1000000.0f))
                            .arg(tr("W"), tr("Resistance"), fixed(Functions::average(resistances)), tr("Ohm")));
}
