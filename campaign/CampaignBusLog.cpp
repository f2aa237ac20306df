/*
 * Reads a task's written frames for recovery sequences. The constructor goes through the log once
 * and notes where each run begins and where the last recovery frame lies; the queries then work
 * from these indexes. Frames are told apart by content alone: a recovery frame carries a marker in
 * its second payload byte, and whatever is neither that nor the recovery's own receiver stop
 * counts as a task's.
 */
#include "CampaignBusLog.h"

#include "SimulatedInstrument.h"
#include "model/Hardware.h"

#include <QStringList>

namespace {

constexpr quint8 RecoveryCommandIdentifier = 0xFF;

// An empty payload reads as code 0.
quint8 codeOf(const QCanBusFrame& frame)
{
    return frame.payload().isEmpty() ? 0 : quint8(frame.payload().at(0));
}

bool isRecoveryTransmitterStop(const QCanBusFrame& frame)
{
    return CampaignBusLog::isRecoveryFrame(frame) && codeOf(frame) == Hardware::Transmitter::Command::TStop;
}

} // namespace

CampaignBusLog::CampaignBusLog(const QVector<QCanBusFrame>& written)
    : m_written(written)
{
    // With stop, stop, another recovery frame, a task's frame and a stop again, the runs start at
    // 0 and 4, and the last recovery frame is 4.
    for (int i = 0; i < m_written.size(); ++i) {
        if (!isRecoveryFrame(m_written.at(i)))
            continue;
        m_lastRecoveryFrame = i;
        // A run's retries of the stop follow each other.
        if (isRecoveryTransmitterStop(m_written.at(i)) && (i == 0 || !isRecoveryTransmitterStop(m_written.at(i - 1))))
            m_runStarts.append(i);
    }
}

bool CampaignBusLog::isRecoveryFrame(const QCanBusFrame& frame)
{
    const QByteArray payload = frame.payload();
    return frame.frameId() != SimulatedInstrument::AllReceivers && payload.size() >= 2
           && quint8(payload.at(1)) == RecoveryCommandIdentifier;
}

QString CampaignBusLog::shown(const QCanBusFrame& frame)
{
    // Identifier 0x12 with the payload bytes 01 and FF is shown as "012#01ff".
    return QStringLiteral("%1#%2").arg(frame.frameId(), 3, 16, QLatin1Char('0')).arg(QString::fromLatin1(frame.payload().toHex()));
}

bool CampaignBusLog::isRecoveryStop(int index) const
{
    // This broadcast is a single byte with no room for the marker, so the frame before it decides
    // whose it is.
    const QCanBusFrame& frame = m_written.at(index);
    return frame.frameId() == SimulatedInstrument::AllReceivers && frame.payload().size() == 1
           && codeOf(frame) == Hardware::Receiver::Command::RStop && index > 0 && isRecoveryFrame(m_written.at(index - 1));
}

bool CampaignBusLog::taskWroteAfterRecovery() const
{
    if (m_lastRecoveryFrame < 0)
        return false;
    for (int i = m_lastRecoveryFrame + 1; i < m_written.size(); ++i) {
        if (!isRecoveryStop(i))
            return true;
    }
    return false;
}

QString CampaignBusLog::disposedFrame(bool strict) const
{
    if (m_runStarts.isEmpty())
        return QString();
    for (int run = 0; run < m_runStarts.size(); ++run) {
        // A run ends with its last recovery frame before the next run.
        const int next = run + 1 < m_runStarts.size() ? m_runStarts.at(run + 1) : m_written.size();
        int end = m_runStarts.at(run);
        // With recovery frames at 0, 1 and 2 and the next run at 5, the end is 2: a task's frame
        // at 3 is accepted, as the run was over.
        for (int i = m_runStarts.at(run); i < next; ++i) {
            if (isRecoveryFrame(m_written.at(i)))
                end = i;
        }
        // The first run's check now reaches to the end of the log and takes in later runs too, so
        // one pass is enough.
        if (strict)
            end = m_written.size() - 1;
        for (int i = m_runStarts.at(run); i <= end; ++i) {
            if (!isRecoveryFrame(m_written.at(i)) && !isRecoveryStop(i))
                return QStringLiteral("%1 (frame %2 of %3, the recovery began at frame %4)")
                    .arg(shown(m_written.at(i)))
                    .arg(i + 1)
                    .arg(m_written.size())
                    .arg(m_runStarts.at(run) + 1);
        }
        if (strict)
            break;
    }
    return QString();
}
