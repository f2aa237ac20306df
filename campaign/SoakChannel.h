#pragma once

#include "BlockingChannelClient.h"

#include <QMap>
#include <QString>
#include <QVector>
#include <QtGlobal>

#include <functional>
#include <memory>

class Task;

// The long run's client of the task channel, as a client program talks to
// the server: it reads one frame at a time and keeps only the few tasks it
// still waits for, so nothing of it grows with the run. While it waits it
// calls `idle` at least every few hundred milliseconds; a false from it ends
// every wait (the run is stopped).
class SoakChannel
{
public:
    using Idle = std::function<bool()>;

    // Due: the task must be answered. Maybe: the server may leave it
    // unanswered (a cancelled task, a displaced sensor-status task) or its
    // answer may come after the next task's.
    enum class Answer { Due, Maybe };

    explicit SoakChannel(Idle idle);

    // Tries until the server listens or the time is up.
    bool connectTo(quint16 port, int timeout);

    quint32 nextIdentifier() { return m_identifier++; }
    bool send(const Task& task, Answer answer = Answer::Due);

    // Reads until every Due task has its answer, then forgets the tasks
    // waited for; false when one has none within `timeout` ms.
    bool awaitAnswers(int timeout);
    // Reads whatever comes for the time.
    bool pause(int milliseconds);
    // Sends hub-count tasks until one is carried out rather than refused
    // by the recovery sequence.
    bool waitUntilIdle(int timeout);

    bool stopped() const { return m_stopped; }
    // The first Due task the last failed wait had no answer for.
    quint32 unanswered() const { return m_unanswered; }
    // Error reports since the last call.
    int takeNewErrors();

    int errorReports() const { return m_errorReports; }
    // Error reports by their errorPlace(), with how often each came.
    const QMap<QString, int>& errorPlaces() const { return m_errorPlaces; }
    // Frames for no task waited for: a late answer after a cancel or a
    // displacement, a report after the answer.
    int strayFrames() const { return m_strayFrames; }

private:
    struct Waited
    {
        quint32 identifier = 0;
        Answer answer = Answer::Due;
        bool probe = false;
        bool answered = false;
        quint8 code = 0;
    };

    bool sendWaited(const Task& task, Answer answer, bool probe);
    // Reads one frame within the time; false on time-out or stop.
    bool readOne(int timeout);
    void take(const ReceivedFrame& frame);
    bool allDueAnswered();

    Idle m_idle;
    std::unique_ptr<BlockingChannelClient> m_client;
    QVector<Waited> m_waited;
    quint32 m_identifier = 1;
    quint32 m_unanswered = 0;
    bool m_stopped = false;
    int m_newErrors = 0;
    int m_errorReports = 0;
    int m_strayFrames = 0;
    QMap<QString, int> m_errorPlaces;
};
