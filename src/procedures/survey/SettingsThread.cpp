/*
 * Vets a set of measurement settings and copies it into the shared Settings object. validateTask()
 * looks at the values one after another and stops at the first bad one, where refuse() leaves the
 * text in m_error. run() passes store() to runTask() together with the report, and store() copies
 * the values without testing them again. The ranges therefore hold in Settings only if
 * validateTask() has returned true before the thread is started.
 */
#include "procedures/survey/SettingsThread.h"

#include "model/Errors.h"
#include "model/Hardware.h"
#include "model/Settings.h"
#include "model/ToolBoard.h"

#include <QtGlobal>

namespace {

// The resistivity measurement counts its half-cycles in 8 bits and makes two
// more half-cycles than it stacks, so 255 half-cycles allow 253 stackings.
constexpr unsigned int MaxHalfCycles = 255;
// The result, 253, still fits a quint8, but so do 254 and 255, so a task can carry a count that is
// too high and validateTask() has to compare against this.
constexpr quint8 MaxStackings = MaxHalfCycles - 2;

// Six significant digits hide the float rounding: 0.1f prints as 0.1. A value just above a limit
// can therefore print as the limit itself. Values that are not finite come out as words such as
// "nan" or "inf", which keeps their diagnostics readable.
QString number(float value)
{
    return QString::number(double(value), 'g', 6);
}

} // namespace

SettingsThread::SettingsThread(const SettingsTask& settingsTask, QObject* parent)
    : UsualThread(parent)
    , m_settingsTask(settingsTask)
{
    // Set once here, so the report carries the identifier of its task whichever way the thread
    // ends.
    m_settingsReport.setIdentifier(m_settingsTask.identifier());
}

// Returns false in every case, so a check can refuse and leave validateTask() in one statement.
// m_error is overwritten, not extended: the general text stands on its first line and the failed
// condition on the second.
bool SettingsThread::refuse(const QString& diagnostic)
{
    m_error = Hardware::ServerSide::Error::InvalidTask() + QStringLiteral("\n") + diagnostic;
    return false;
}

// The comparisons alone would let a value that is not a number through (it
// fails every one of them), so each float is first required to be finite.
bool SettingsThread::validateTask()
{
    const SettingsTask& task = m_settingsTask;

    // Tested before any value, so while the tool board is on even a faultless set of settings is
    // refused.
    if (ToolBoard::on())
        return refuse(QStringLiteral("SettingsThread::validateTask, ToolBoard::on()"));

    const float coefficientOfVariation = task.coefficientOfVariation();
    // There is no upper limit below for this value, so positive infinity would pass as well if
    // this test were missing.
    if (!qIsFinite(coefficientOfVariation))
        return refuse(QStringLiteral("SettingsThread::validateTask, coefficientOfVariation == %1, "
                                     "!qIsFinite(coefficientOfVariation)")
                          .arg(number(coefficientOfVariation)));
    // Zero is refused along with the negative values; any finite value above zero is accepted,
    // however large.
    if (coefficientOfVariation <= 0.0f)
        return refuse(QStringLiteral("SettingsThread::validateTask, coefficientOfVariation == %1, "
                                     "coefficientOfVariation <= 0.0f")
                          .arg(number(coefficientOfVariation)));

    const float maximumOutputPower = task.maximumOutputPower();
    if (!qIsFinite(maximumOutputPower))
        return refuse(QStringLiteral("SettingsThread::validateTask, maximumOutputPower == %1, "
                                     "!qIsFinite(maximumOutputPower)")
                          .arg(number(maximumOutputPower)));
    // The range is open at zero and closed at the top: MaxPower itself is accepted.
    if (maximumOutputPower <= 0.0f || maximumOutputPower > Hardware::Transmitter::Limit::MaxPower)
        return refuse(QStringLiteral("SettingsThread::validateTask, maximumOutputPower == %1, "
                                     "maximumOutputPower <= 0.0f || "
                                     "maximumOutputPower > Hardware::Transmitter::Limit::MaxPower")
                          .arg(number(maximumOutputPower)));

    // The maximum is checked before the minimum because the minimum is then compared with it.
    const quint8 maximumStackings = task.maximumStackings();
    if (0 == maximumStackings)
        return refuse(QStringLiteral("SettingsThread::validateTask, 0 == maximumStackings"));
    // 253 passes and 254 is refused.
    if (maximumStackings > MaxStackings)
        return refuse(QStringLiteral("SettingsThread::validateTask, maximumStackings == %1, maximumStackings > %2")
                          .arg(uint(maximumStackings))
                          .arg(uint(MaxStackings)));

    const quint8 minimumStackings = task.minimumStackings();
    if (0 == minimumStackings)
        return refuse(QStringLiteral("SettingsThread::validateTask, 0 == minimumStackings"));
    // Equal counts are allowed: 3 and 3 pass, 5 with a maximum of 3 does not. As the maximum is
    // already known to be at most MaxStackings, this also bounds the minimum.
    if (minimumStackings > maximumStackings)
        return refuse(QStringLiteral("SettingsThread::validateTask, minimumStackings == %1, maximumStackings == %2, "
                                     "minimumStackings > maximumStackings")
                          .arg(uint(minimumStackings))
                          .arg(uint(maximumStackings)));

    const float outputVoltage = task.outputVoltage();
    if (!qIsFinite(outputVoltage))
        return refuse(QStringLiteral("SettingsThread::validateTask, outputVoltage == %1, !qIsFinite(outputVoltage)")
                          .arg(number(outputVoltage)));
    // As with the power, zero is refused and the limit itself is accepted.
    if (outputVoltage <= 0.0f || outputVoltage > Hardware::Transmitter::Limit::MaxVoltage)
        return refuse(QStringLiteral("SettingsThread::validateTask, outputVoltage == %1, "
                                     "outputVoltage <= 0.0f || "
                                     "outputVoltage > Hardware::Transmitter::Limit::MaxVoltage")
                          .arg(number(outputVoltage)));

    // Only a lower bound is tested; a delay equal to MinPause passes.
    if (task.pauseDelay() < Hardware::Transmitter::Property::MinPause)
        return refuse(QStringLiteral("SettingsThread::validateTask, pauseDelay == %1, "
                                     "pauseDelay < Hardware::Transmitter::Property::MinPause")
                          .arg(uint(task.pauseDelay())));

    // Zero is accepted here, unlike for the pulse and self-potential samples below: a pause may go
    // without samples.
    if (task.pauseSamples() > Hardware::Receiver::Property::MaxSamples)
        return refuse(QStringLiteral("SettingsThread::validateTask, pauseSamples == %1, "
                                     "pauseSamples > Hardware::Receiver::Property::MaxSamples")
                          .arg(uint(task.pauseSamples())));

    if (task.pulseDelay() < Hardware::Transmitter::Property::StartTime)
        return refuse(QStringLiteral("SettingsThread::validateTask, pulseDelay == %1, "
                                     "pulseDelay < Hardware::Transmitter::Property::StartTime")
                          .arg(uint(task.pulseDelay())));

    // At least one sample is required, and MaxSamples itself is still accepted.
    if (0 == task.pulseSamples() || task.pulseSamples() > Hardware::Receiver::Property::MaxSamples)
        return refuse(QStringLiteral("SettingsThread::validateTask, pulseSamples == %1, "
                                     "0 == pulseSamples || pulseSamples > Hardware::Receiver::Property::MaxSamples")
                          .arg(uint(task.pulseSamples())));

    // SpThread reads this value back from Settings as the length of its burst, so a zero would ask
    // it for a burst without samples.
    if (0 == task.selfPotentialSamples() || task.selfPotentialSamples() > Hardware::Receiver::Property::MaxSamples)
        return refuse(QStringLiteral("SettingsThread::validateTask, selfPotentialSamples == %1, "
                                     "0 == selfPotentialSamples || "
                                     "selfPotentialSamples > Hardware::Receiver::Property::MaxSamples")
                          .arg(uint(task.selfPotentialSamples())));

    // Only a request for the option is refused; a task with tamrix false passes whether or not the
    // controller is available.
    if (task.tamrix() && !Hardware::TransmitterController::Property::Available)
        return refuse(QStringLiteral("SettingsThread::validateTask, tamrix && "
                                     "!Hardware::TransmitterController::Property::Available"));

    return true;
}

void SettingsThread::run()
{
    // The lambda uses this object's members, so the thread object has to outlive the run.
    runTask(m_settingsReport, [this] { return store(); });
}

// Has no way to fail, so the true it returns only tells runTask() that the step is done. A value
// added to the task needs its setter here and, if it has a range, its check in validateTask().
bool SettingsThread::store()
{
    Settings* settings = Settings::instance();
    settings->setCoefficientOfVariation(m_settingsTask.coefficientOfVariation());
    settings->setMaximumOutputPower(m_settingsTask.maximumOutputPower());
    settings->setMaximumStackings(m_settingsTask.maximumStackings());
    settings->setMinimumStackings(m_settingsTask.minimumStackings());
    settings->setOutputVoltage(m_settingsTask.outputVoltage());
    settings->setPauseDelay(m_settingsTask.pauseDelay());
    settings->setPauseSamples(m_settingsTask.pauseSamples());
    settings->setPulseDelay(m_settingsTask.pulseDelay());
    settings->setPulseSamples(m_settingsTask.pulseSamples());
    settings->setSelfPotentialSamples(m_settingsTask.selfPotentialSamples());
    // Stored without a check in validateTask(). The receivers learn of it when a survey thread
    // next runs setSampleRate().
    settings->setSixtySamplesPerSecond(m_settingsTask.sixtySamplesPerSecond());
    settings->setTamrix(m_settingsTask.tamrix());
    return true;
}
