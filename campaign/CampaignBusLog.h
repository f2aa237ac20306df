#pragma once

#include <QCanBusFrame>
#include <QString>
#include <QVector>

// The frames the server wrote during one task of the campaign, read for the
// recovery sequence: where each run of it begins and whether a task thread
// wrote while it ran, or after it began.
class CampaignBusLog
{
public:
    explicit CampaignBusLog(const QVector<QCanBusFrame>& written);

    static bool isRecoveryFrame(const QCanBusFrame& frame);
    static QString shown(const QCanBusFrame& frame);

    bool recoveryRan() const { return !m_runStarts.isEmpty(); }
    // Whether a task thread's frame came after the last recovery frame.
    bool taskWroteAfterRecovery() const;

    // The first frame, if any, that a task thread wrote after the first
    // recovery run began (strict: nothing may follow) or, when a newer task
    // may have started once a run had ended, inside a run. Empty when none.
    QString disposedFrame(bool strict) const;

private:
    // A receiver stop broadcast right behind a recovery frame is the
    // recovery's own.
    bool isRecoveryStop(int index) const;

    QVector<QCanBusFrame> m_written;
    // Indexes of the transmitter stops that begin a run.
    QVector<int> m_runStarts;
    int m_lastRecoveryFrame = -1;
};
