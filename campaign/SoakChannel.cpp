/*
 * Drives the task channel from one thread with blocking reads, matching incoming frames to the
 * tasks sent. Each send adds an entry to m_waited, and every read goes through readOne(), which
 * hands the frame to take() to mark its entry answered and tally errors. The idle callback runs
 * between short reads; when it returns false, m_stopped is set and the current wait gives up.
 * connectTo() has to succeed first, since it creates the client that the other calls use.
 */
#include "SoakChannel.h"

#include "ErrorPlace.h"

#include "messages/ErrorReport.h"
#include "messages/HubsTask.h"
#include "messages/TaskCode.h"
#include "server/ChannelFrame.h"

#include <QElapsedTimer>
#include <QThread>

#include <algorithm>

namespace {

// How long a read blocks before `idle` runs again.
constexpr int Slice = 200;
constexpr int ProbePause = 20;

} // namespace

SoakChannel::SoakChannel(Idle idle)
    : m_idle(std::move(idle))
{
    m_waited.reserve(8);
}

bool SoakChannel::connectTo(quint16 port, int timeout)
{
    QElapsedTimer clock;
    clock.start();
    // Each attempt gets a fresh client, and at least one attempt is made even with a timeout of 0.
    do {
        m_client = std::make_unique<BlockingChannelClient>();
        if (m_client->connectTo(port))
            return true;
        if (!m_idle()) {
            m_stopped = true;
            return false;
        }
        QThread::msleep(Slice);
    } while (clock.elapsed() < timeout);
    return false;
}

bool SoakChannel::send(const Task& task, Answer answer)
{
    return sendWaited(task, answer, false);
}

bool SoakChannel::sendWaited(const Task& task, Answer answer, bool probe)
{
    Waited waited;
    waited.identifier = task.identifier();
    waited.answer = answer;
    waited.probe = probe;
    m_waited.append(waited);
    return m_client->write(ChannelFrame::encode(task.code(), task.toByteArray()));
}

bool SoakChannel::awaitAnswers(int timeout)
{
    QElapsedTimer clock;
    clock.start();
    while (!allDueAnswered()) {
        const qint64 left = timeout - clock.elapsed();
        if (left <= 0 || !readOne(int(left))) {
            const auto missing = std::find_if(m_waited.cbegin(), m_waited.cend(), [](const Waited& waited) {
                return waited.answer == Answer::Due && !waited.answered;
            });
            m_unanswered = missing == m_waited.cend() ? 0 : missing->identifier;
            return false;
        }
    }
    // Entries marked Maybe go too, answered or not, so an answer to one of them that arrives later
    // counts as stray.
    m_waited.clear();
    return true;
}

bool SoakChannel::pause(int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    for (qint64 left = milliseconds; left > 0; left = milliseconds - clock.elapsed()) {
        // A false result is normal here, as it also means that no frame came in time; only a stop
        // ends the pause early. A frame taken after 5 of 20 ms leaves a further read of up to 15
        // ms.
        if (!readOne(int(left)) && m_stopped)
            return false;
    }
    return true;
}

bool SoakChannel::waitUntilIdle(int timeout)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeout) {
        HubsTask probe;
        probe.setIdentifier(nextIdentifier());
        probe.setHubs(1);
        if (!sendWaited(probe, Answer::Due, true))
            return false;
        // The index stays valid during the reads below, because take() changes entries but neither
        // adds nor removes any.
        const int index = m_waited.size() - 1;
        while (!m_waited.at(index).answered) {
            const qint64 left = timeout - clock.elapsed();
            if (left <= 0 || !readOne(int(left))) {
                m_unanswered = probe.identifier();
                return false;
            }
        }
        // An answer with any other code, such as an error report, means the probe was not carried
        // out, and a new one follows after the pause.
        const bool carriedOut = m_waited.at(index).code == TaskCode::Hubs;
        m_waited.removeAt(index);
        if (carriedOut)
            return true;
        if (!pause(ProbePause))
            return false;
    }
    return false;
}

int SoakChannel::takeNewErrors()
{
    const int errors = m_newErrors;
    m_newErrors = 0;
    return errors;
}

bool SoakChannel::readOne(int timeout)
{
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        if (!m_idle()) {
            m_stopped = true;
            return false;
        }
        const qint64 left = timeout - clock.elapsed();
        if (left <= 0)
            return false;
        // The slice bounds how long the idle callback has to wait: a timeout of 450 ms is read in
        // steps of at most 200, 200 and about 50 ms.
        ReceivedFrame frame;
        if (m_client->readFrame(&frame, int(std::min<qint64>(left, Slice)))) {
            take(frame);
            return true;
        }
    }
}

void SoakChannel::take(const ReceivedFrame& frame)
{
    const quint32 identifier = frame.identifier();
    // Answered entries are passed over, so a second answer to the same task counts as stray.
    const auto waited = std::find_if(m_waited.begin(), m_waited.end(), [identifier](const Waited& candidate) {
        return candidate.identifier == identifier && !candidate.answered;
    });
    const bool stray = waited == m_waited.end();
    if (stray) {
        ++m_strayFrames;
    } else {
        waited->answered = true;
        waited->code = frame.code;
    }
    if (frame.code != TaskCode::Error)
        return;
    ErrorReport report;
    report.fromByteArray(frame.body);
    const QString place = errorPlace(report.errorString());
    // A probe refused by the task core is the client waiting, not the mix.
    if (!stray && waited->probe && place.contains(QLatin1String("\nCore::performTask")))
        return;
    // Stray error reports are counted here as well. takeNewErrors() resets only the first counter,
    // so the other two keep the totals.
    ++m_newErrors;
    ++m_errorReports;
    ++m_errorPlaces[place];
}

bool SoakChannel::allDueAnswered()
{
    // With nothing waited for this is true, and awaitAnswers() then returns at once without
    // reading.
    return std::all_of(m_waited.cbegin(), m_waited.cend(), [](const Waited& waited) {
        return waited.answer == Answer::Maybe || waited.answered;
    });
}
