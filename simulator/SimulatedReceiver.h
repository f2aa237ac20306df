#pragma once

#include "SamplePacing.h"
#include "SimulatedUnit.h"

#include <functional>

class SimulatedEnvironment;
struct SimulatedCircuit;

// Receiver of the main unit (hardware identifier 4: output current, 5 to 7:
// input voltage of channels 0 to 2). When it is on, a broadcast RStart makes
// it take that many samples at its rate and send each as an RSample message
// (0x4A, signed 24-bit big-endian reading); RStop ends the burst. Its 32-bit
// register holds the calibration word, the float bits of its factor.
//
//   RSet [on]        -> ReRSet   []
//   RRate [rate]     -> ReRRate  [status]    0: 50/s, 1: 60/s, 2: 500/s
//   RSwap [on]       -> ReRSwap  []          input polarity swapped
//   RRead            -> ReRRead  [word, 4 bytes]
//   RWrite [4 bytes] -> ReRWrite []
//   RStart [n hi, lo] to 0xFF    -> n x RSample
//   RStop to 0xFF                -> burst ends
class SimulatedReceiver : public SimulatedUnit
{
public:
    // The reading for sample index (0 up) of a burst.
    using SampleSource = std::function<qint32(quint16 index)>;

    enum Rate : quint8 { Rate50 = 0, Rate60 = 1, Rate500 = 2 };

    static constexpr quint16 DefaultFirmware = 0x0410;
    static constexpr qint32 DefaultSample = 1000;
    static constexpr qint32 MinSample = -8388608;
    static constexpr qint32 MaxSample = 8388607;

    explicit SimulatedReceiver(quint8 hardwareIdentifier);

    bool on() const { return m_on; }
    quint8 rate() const { return m_rate; }
    int samplesPerSecond() const;
    bool swapped() const { return m_swapped; }

    quint32 registerWord() const { return m_registerWord; }
    void setRegisterWord(quint32 word);
    // The register read as the float whose bits it holds.
    float calibrationFactor() const;
    void setCalibrationFactor(float factor);

    // The status byte of every ReRRate.
    quint8 rateStatus() const { return m_rateStatus; }
    void setRateStatus(quint8 status);

    // Readings of the next bursts; an empty source gives DefaultSample.
    void setSamples(const SampleSource& source);
    // A zero error of the converter, in counts: added to every reading the
    // receiver takes itself, after its polarity swap; samples a test gave go
    // out as given.
    qint32 offset() const { return m_offset; }
    void setOffset(qint32 counts);
    // Sends that many samples more (negative: fewer) than a burst asks for.
    int sampleSurplus() const { return m_sampleSurplus; }
    void setSampleSurplus(int surplus);

    // RStart at the given instant (ns on the instrument's clock); ignored
    // while the receiver is off.
    void start(quint16 samples, qint64 at);
    void stop();
    bool sampling() const { return m_sent < m_burstLength; }
    // The samples of the running (or last) burst, surplus included, and how
    // many of them went out.
    int burstLength() const { return m_burstLength; }
    int samplesSent() const { return m_sent; }
    // Taken by then and not yet sent.
    int samplesDue(qint64 now, SamplePacing pacing) const;
    // The next sample of the burst; only while sampling(). Samples a test gave
    // win; otherwise the environment, when there is one, decides the reading
    // (negated while swapped, in counts of the calibration factor, plus the
    // offset).
    SimulatedMessage takeSample(SimulatedEnvironment* environment = nullptr,
                                const SimulatedCircuit* circuit = nullptr);
    // The reading of a measured value: value / factor, rounded, negated while
    // swapped; not clamped.
    qint32 countsOf(double value) const;

    // The RSample message of a reading, clamped to 24 bits.
    SimulatedMessage sampleMessage(qint32 reading) const;

    void powerUp() override;

protected:
    std::optional<SimulatedMessage> execute(const SimulatedCommand& command) override;

private:
    bool m_on = false;
    quint8 m_rate = Rate50;
    bool m_swapped = false;
    quint32 m_registerWord;
    quint8 m_rateStatus = 0;
    SampleSource m_samples;
    qint32 m_offset = 0;
    int m_sampleSurplus = 0;
    int m_burstLength = 0;
    int m_sent = 0;
    qint64 m_burstStart = 0;
};
