/*
 * Gathers the sample frames of one burst and scales the raw readings. rxGet polls the CAN frame
 * buffer, drops frames that are not receiver samples and passes each remaining reading, through
 * rxConvert if asked, to the ReceiversData, whose full() decides when the burst is complete. The
 * loop otherwise ends on the deadline or on a failed conversion, both with an error text set.
 */
#include "bus/UsualThread.h"

#include "bus/Assistant.h"
#include "bus/PayloadBytes.h"
#include "bus/ReceiversData.h"
#include "model/DeviceInfo.h"
#include "model/Errors.h"
#include "model/Factors.h"
#include "model/Hardware.h"

#include <QElapsedTimer>

namespace {
constexpr unsigned char MainUnit = 0;
// Named in the time-out text when nothing at all arrived.
constexpr unsigned char NoReceiver = 255;
// One message byte followed by a signed 24-bit sample.
constexpr int SamplePayloadSize = 4;
constexpr float InputVoltageLimit = 20000.0f;

QString hex2(unsigned char value)
{
    return QStringLiteral("%1").arg(uint(value), 2, 16, QLatin1Char('0'));
}
} // namespace

bool UsualThread::rxGet(ReceiversData& data, unsigned short timeOut, bool convert)
{
    // Handed to full() and named in the time-out text; it stays 255 when no frame ever got as far
    // as that check.
    unsigned char receiver = NoReceiver;
    QElapsedTimer time;
    time.start();
    for (;;) {
        waitForCanBusFrames(1);
        // Tested before the buffer is read, so frames that arrive during a wait ending at or past
        // timeOut are not collected. A timeOut of 0 fails on the first pass.
        if (time.elapsed() >= qint64(timeOut))
            break;
        const QList<QCanBusFrame> frames = canBusFrameBuffer();
        if (frames.isEmpty())
            continue;
        for (const QCanBusFrame& frame : frames) {
            // The low byte of the frame identifier names the sender; 0x1205 would give 0x05.
            const unsigned char hardwareIdentifier = static_cast<unsigned char>(frame.frameId() & 0xFFu);
            const QByteArray payload = frame.payload();
            // The size test stands before the message byte is read, so an empty payload is dropped
            // without being indexed.
            if (!Assistant::validateReceiverHardwareIdentifier(hardwareIdentifier)
                || payload.size() != SamplePayloadSize
                || PayloadBytes::byteAt(payload, 0) != Hardware::Receiver::Message::RSample)
                continue;
            const qint32 sample = PayloadBytes::readSigned24(payload, 1);
            // Exact, since a float holds every 24-bit signed integer.
            float value = float(sample);
            if (convert && !rxConvert(hardwareIdentifier, sample, value))
                return false;
            data.addReceiverDatum(hardwareIdentifier, value);
        }
        // Checked once per batch: surplus frames fetched together with the last one needed are
        // still added.
        if (data.full(receiver))
            return true;
    }
    m_error = Hardware::ServerSide::Error::CanNotReceiveFrame() + QStringLiteral("\n")
              + QStringLiteral("UsualThread::rxGet, t == %1, time.elapsed() >= t").arg(uint(timeOut))
              + QStringLiteral("\n")
              + QStringLiteral("[0x%1|0x%2.0xXX.0xXX.0xXX]")
                    .arg(hex2(receiver), hex2(Hardware::Receiver::Message::RSample));
    return false;
}

bool UsualThread::rxConvert(unsigned char hardwareIdentifier, int sample, float& value)
{
    float factor = 0.0f;
    if (!Factors::instance()->hardwareIdentifierFactor(hardwareIdentifier, factor)) {
        m_error = Hardware::ServerSide::Error::InitializationError() + QStringLiteral("\n")
                  + QStringLiteral("UsualThread::rxConvert, hardwareIdentifier == 0x%1, "
                                   "!Factors::instance()->hardwareIdentifierFactor(hardwareIdentifier, factor)")
                        .arg(hex2(hardwareIdentifier))
                  + QStringLiteral("\n") + Hardware::DeviceInfo::longName(MainUnit, hardwareIdentifier);
        return false;
    }
    // Only input voltage receivers are limited. Sample 50000 with factor 0.5 gives 25000, which
    // becomes 20000 there and stays 25000 for other receivers.
    float converted = float(sample) * factor;
    if (Assistant::validateInputVoltageReceiverHardwareIdentifier(hardwareIdentifier)) {
        // Beyond the input range of the channels.
        if (converted > InputVoltageLimit)
            converted = InputVoltageLimit;
        else if (converted <= -InputVoltageLimit)
            converted = -InputVoltageLimit;
    }
    value = converted;
    return true;
}
