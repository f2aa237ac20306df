#pragma once

#include "support/ChannelClient.h"

#include <QObject>

#include <memory>

class Server;
class SimulatedInstrument;

// The whole server on the simulated instrument, with one connected client:
// what the end-to-end tests talk to. The server listens on a free port of its
// own, so benches of several tests may run side by side.
class ServerBench
{
public:
    ServerBench();
    ~ServerBench();

    // Builds the server and connects the client; the task core (and with it
    // the instrument) comes into being with that first connection.
    bool start();

    Server& server() { return *m_server; }
    // Valid once start() returned true; owned by the task core.
    SimulatedInstrument& instrument() { return *m_instrument; }
    ChannelClient& client() { return *m_client; }

    // Sends the task and waits for its answer (the frame with its
    // identifier); false on time-out.
    bool perform(const Task& task, ReceivedFrame* answer, int timeout = 20000);
    // Waits until the instrument's recovery sequence has ended, i.e. a task
    // is no longer refused with "Running system recovery".
    bool waitUntilIdle(int timeout = 30000);

private:
    std::unique_ptr<Server> m_server;
    std::unique_ptr<ChannelClient> m_client;
    SimulatedInstrument* m_instrument = nullptr;
};
