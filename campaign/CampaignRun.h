#pragma once

#include "FaultPlan.h"

#include <QList>
#include <QString>

#include <memory>
#include <vector>

class ChannelClient;
class FieldBench;
class Task;
struct ReceivedFrame;

// Runs the campaign's tasks one after the other on one server, each with the
// fault of its plan, and checks after each what the server must have done:
// the answers the client got, the units switched off once the recovery
// sequence ran, no frame of a disposed task after the recovery began, the
// next task accepted and no task thread left behind.
class CampaignRun
{
public:
    explicit CampaignRun(FieldBench& bench);
    ~CampaignRun();

    // Runs a first task and notes the threads the process has once it has
    // ended; false when it was not answered.
    bool noteIdleThreads();

    // What the tasks so far came to, for the summary.
    struct Tally
    {
        int faultsFired = 0;
        int recoveries = 0;
        int reports = 0;
        int errorReports = 0;
        int unanswered = 0;
    };
    const Tally& tally() const { return m_tally; }

    // Empty when every check held; else what failed.
    QString run(int number, const FaultPlan& plan, const Task& task, const Task* displacer);

private:
    struct Window;

    QString waitUntilAccepted(Window& window);
    QString waitForThreads();
    QString checkAnswers(const Window& window) const;
    void count(const Window& window);
    QString checkUnits(const Window& window) const;
    QList<ReceivedFrame> answers() const;
    void dropClient(Window& window, bool reconnect);
    void connectClient();

    FieldBench& m_bench;
    ChannelClient* m_client;
    std::unique_ptr<ChannelClient> m_ownClient;
    // Clients dropped during the current task; their frames still count.
    std::vector<std::unique_ptr<ChannelClient>> m_dropped;
    // Every client that was connected during the current task, oldest first.
    std::vector<ChannelClient*> m_windowClients;
    quint32 m_probeIdentifier = 0xF0000000;
    quint32 m_lastProbe = 0;
    int m_idleThreads = -1;
    Tally m_tally;
};
