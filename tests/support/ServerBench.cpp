/*
 * Runs a server on a simulated CAN device and drives it through a socket client. After start()
 * succeeds, perform() picks answers out of the client's frame list by identifier, and
 * waitUntilIdle() repeats perform() with a probe. Waits poll through QTest::qWait, which keeps
 * events flowing.
 */
#include "support/ServerBench.h"

#include "SimulatedInstrument.h"
#include "messages/HubsTask.h"
#include "messages/TaskCode.h"
#include "server/Server.h"

#include <QElapsedTimer>
#include <QTest>

ServerBench::ServerBench() = default;

ServerBench::~ServerBench()
{
    m_client.reset();
    // The task core waits for its threads as it goes.
    m_server.reset();
}

bool ServerBench::start()
{
    m_server = std::make_unique<Server>(
        nullptr,
        [this]() -> QCanBusDevice* {
            m_instrument = new SimulatedInstrument;
            return m_instrument;
        },
        0);
    if (m_server->serverPort() == 0)
        return false;
    m_client = std::make_unique<ChannelClient>();
    if (!m_client->connectTo(m_server->serverPort()))
        return false;
    QElapsedTimer clock;
    clock.start();
    // The factory lambda sets m_instrument when it is called, so a connected client alone does not
    // prove the instrument exists.
    while (m_instrument == nullptr && clock.elapsed() < 10000)
        QTest::qWait(5);
    return m_instrument != nullptr;
}

bool ServerBench::perform(const Task& task, ReceivedFrame* answer, int timeout)
{
    // The answer is the frame that carries the task's identifier; whatever
    // else arrives meanwhile stays for the test to look at.
    auto answerIndex = [this, &task] {
        const QList<ReceivedFrame>& frames = m_client->frames();
        for (int i = 0; i < frames.size(); ++i) {
            if (frames.at(i).identifier() == task.identifier())
                return i;
        }
        return -1;
    };
    m_client->send(task);
    QElapsedTimer clock;
    clock.start();
    while (answerIndex() < 0 && clock.elapsed() < timeout)
        QTest::qWait(5);
    // Searching again catches a frame that arrived during the last wait.
    const int index = answerIndex();
    if (index < 0)
        return false;
    *answer = m_client->frames().takeAt(index);
    return true;
}

bool ServerBench::waitUntilIdle(int timeout)
{
    QElapsedTimer clock;
    clock.start();
    HubsTask probe;
    probe.setIdentifier(0xFFFFFFFE);
    probe.setHubs(1);
    while (clock.elapsed() < timeout) {
        ReceivedFrame answer;
        // Each probe gets the full timeout, so with 30000 a probe sent at 29 s can end near 59 s.
        if (!perform(probe, &answer, timeout))
            return false;
        // A refusal carries the probe's identifier under another code, so it leads to a retry.
        if (answer.code == TaskCode::Hubs)
            return true;
        QTest::qWait(20);
    }
    return false;
}
