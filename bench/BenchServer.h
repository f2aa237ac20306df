#pragma once

#include <QtGlobal>

#include <memory>

struct BenchOptions;
class Info;
class Server;
class SimulatedInstrument;

// The task server on the simulated instrument (answering at once), and on
// request the identity block, each on a free port of its own. With
// --without-server neither is started, and the server is not listening.
class BenchServer
{
public:
    explicit BenchServer(const BenchOptions& options, bool withIdentityBlock = false);
    ~BenchServer();

    bool isListening() const;
    quint16 port() const;
    quint16 identityPort() const;

    // The instrument comes into being with the task core, on the first
    // connection; runs the event loop until then. Null on time-out.
    SimulatedInstrument* waitForInstrument(int timeout = 10000);
    SimulatedInstrument* instrument() const { return m_instrument; }

private:
    std::unique_ptr<Server> m_server;
    std::unique_ptr<Info> m_info;
    SimulatedInstrument* m_instrument = nullptr;
};
