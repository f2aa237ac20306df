/*
 * Turns measured values into 24-bit sample messages and paces them over a burst, while commands
 * change the power, rate, polarity and calibration used. A burst is two counters: start() sets its
 * length and instant, samplesDue() compares the time with what was sent, and takeSample() builds
 * one message and advances. Switching off, stop() and powerUp() all end it by pulling the length
 * down to the sent count.
 */
#include "SimulatedReceiver.h"

#include "SimulatedEnvironment.h"
#include "SimulatedPayload.h"
#include "model/Hardware.h"

#include <cmath>
#include <cstring>

namespace Command = Hardware::Receiver::Command;
namespace Message = Hardware::Receiver::Message;

namespace {
constexpr qint64 NanosecondsPerSecond = 1000000000;

// Copies the bits instead of converting the number: 1.0f gives 0x3F800000, not 1.
quint32 floatBits(float value)
{
    quint32 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}
} // namespace

SimulatedReceiver::SimulatedReceiver(quint8 hardwareIdentifier)
    : SimulatedUnit(0, hardwareIdentifier, DefaultFirmware), m_registerWord(floatBits(1.0f))
{
}

int SimulatedReceiver::samplesPerSecond() const
{
    switch (m_rate) {
    case Rate60:
        return 60;
    case Rate500:
        return 500;
    default:
        return 50;
    }
}

void SimulatedReceiver::setRegisterWord(quint32 word)
{
    m_registerWord = word;
}

float SimulatedReceiver::calibrationFactor() const
{
    float factor = 0;
    std::memcpy(&factor, &m_registerWord, sizeof factor);
    return factor;
}

void SimulatedReceiver::setCalibrationFactor(float factor)
{
    m_registerWord = floatBits(factor);
}

void SimulatedReceiver::setRateStatus(quint8 status)
{
    m_rateStatus = status;
}

void SimulatedReceiver::setSamples(const SampleSource& source)
{
    m_samples = source;
}

void SimulatedReceiver::setOffset(qint32 counts)
{
    m_offset = counts;
}

void SimulatedReceiver::setSampleSurplus(int surplus)
{
    m_sampleSurplus = surplus;
}

void SimulatedReceiver::start(quint16 samples, qint64 at)
{
    // While off, the counters of the last burst stay as they were.
    if (!m_on)
        return;
    // A surplus of -5 on a burst of 3 gives length 0, so nothing is ever due.
    m_burstLength = qMax(0, int(samples) + m_sampleSurplus);
    m_sent = 0;
    m_burstStart = at;
}

void SimulatedReceiver::stop()
{
    // Afterwards burstLength() tells how many samples went out, not how many were asked for.
    m_burstLength = m_sent;
}

int SimulatedReceiver::samplesDue(qint64 now, SamplePacing pacing) const
{
    if (!sampling())
        return 0;
    int taken = m_burstLength;
    if (pacing == SamplePacing::AtRate) {
        // Sample k (from 1) is ready k periods after the start.
        const qint64 elapsed = qMax<qint64>(0, now - m_burstStart);
        // Multiplying before dividing keeps fractions of a second: at 500/s, 5 ms is 2.5 periods,
        // so 2 samples are taken.
        taken = int(qMin<qint64>(m_burstLength, elapsed * samplesPerSecond() / NanosecondsPerSecond));
    }
    return qMax(0, taken - m_sent);
}

SimulatedMessage SimulatedReceiver::takeSample(SimulatedEnvironment* environment, const SimulatedCircuit* circuit)
{
    // Taken before the increment, so the first index is 0; it wraps after 65535 if a surplus makes
    // the burst longer.
    const quint16 index = quint16(m_sent);
    ++m_sent;
    if (m_samples)
        return sampleMessage(m_samples(index));
    const qint32 counts =
        environment && circuit ? countsOf(environment->reading(hardwareIdentifier(), *circuit)) : DefaultSample;
    // Wide enough that no offset wraps; sampleMessage clamps to 24 bits.
    return sampleMessage(qint32(qBound<qint64>(MinSample, qint64(counts) + m_offset, MaxSample)));
}

qint32 SimulatedReceiver::countsOf(double value) const
{
    const double factor = double(calibrationFactor());
    // RWrite can store any bit pattern, so the factor may be zero, infinite or NaN; such a reading
    // becomes 0 counts.
    if (!std::isfinite(value) || !std::isfinite(factor) || factor == 0.0)
        return 0;
    // With factor 0.5, a value of 10.2 gives 20 counts, or -20 while swapped.
    double counts = std::round((m_swapped ? -value : value) / factor);
    // Beyond 24 bits the reading saturates; sampleMessage clamps it there.
    counts = qBound(double(MinSample) - 1.0, counts, double(MaxSample) + 1.0);
    return qint32(counts);
}

SimulatedMessage SimulatedReceiver::sampleMessage(qint32 reading) const
{
    SimulatedMessage sample;
    sample.frameIdentifier = frameIdentifier();
    sample.code = Message::RSample;
    sample.hasCommandIdentifier = false;
    sample.data = SimulatedPayload::bigEndian24(qBound(MinSample, reading, MaxSample));
    return sample;
}

// The register word, rate status, sample source, offset and surplus survive a power cycle.
void SimulatedReceiver::powerUp()
{
    m_on = false;
    m_rate = Rate50;
    m_swapped = false;
    stop();
}

// A wrong argument count or unknown code changes nothing and yields no reply; checking the count
// first also keeps the byte reads in range.
std::optional<SimulatedMessage> SimulatedReceiver::execute(const SimulatedCommand& command)
{
    const int arguments = command.arguments.size();
    switch (command.code) {
    case Command::RSet:
        if (arguments != 1)
            break;
        m_on = SimulatedPayload::byteAt(command.arguments, 0) != 0;
        if (!m_on)
            stop();
        return reply(Message::ReRSet, command);
    case Command::RRate: {
        if (arguments != 1)
            break;
        const quint8 rate = SimulatedPayload::byteAt(command.arguments, 0);
        if (rate > Rate500)
            break;
        // A running burst is recounted from its start at the new rate: one second in, going from
        // 50/s to 500/s raises the samples taken from 50 to 500, if the burst is that long.
        m_rate = rate;
        return reply(Message::ReRRate, command, QByteArray(1, char(m_rateStatus)));
    }
    case Command::RSwap:
        if (arguments != 1)
            break;
        m_swapped = SimulatedPayload::byteAt(command.arguments, 0) != 0;
        return reply(Message::ReRSwap, command);
    case Command::RRead:
        if (arguments != 0)
            break;
        return reply(Message::ReRRead, command, SimulatedPayload::bigEndian32(m_registerWord));
    case Command::RWrite:
        if (arguments != 4)
            break;
        m_registerWord = SimulatedPayload::readBigEndian32(command.arguments, 0);
        return reply(Message::ReRWrite, command);
    default:
        break;
    }
    return std::nullopt;
}
