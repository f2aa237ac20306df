/*
 * Starts the servers a benchmark talks to and keeps a plain pointer to the simulated instrument,
 * which the server's factory callback fills in. The pointer stays null until that callback runs,
 * so callers connect a client first and then wait for the instrument.
 */
#include "BenchServer.h"

#include "BenchOptions.h"
#include "EventLoopWait.h"
#include "SimulatedInstrument.h"
#include "model/Hardware.h"
#include "server/Info.h"
#include "server/Server.h"

BenchServer::BenchServer(const BenchOptions& options, bool withIdentityBlock)
{
    if (options.withoutServer)
        return;
    m_server = std::make_unique<Server>(
        nullptr,
        [this]() -> QCanBusDevice* {
            m_instrument = new SimulatedInstrument;
            m_instrument->setSamplePacing(SamplePacing::AllAtOnce);
            return m_instrument;
        },
        0);
    if (withIdentityBlock)
        m_info = std::make_unique<Info>(Hardware::ServerSide::Property::Name, nullptr, 0);
}

BenchServer::~BenchServer()
{
    // The task core waits for its threads as it goes.
    m_server.reset();
    m_info.reset();
}

bool BenchServer::isListening() const
{
    // The identity block counts only if it was asked for; a port of 0 stands for not listening.
    return m_server && m_server->serverPort() != 0 && (!m_info || m_info->serverPort() != 0);
}

quint16 BenchServer::port() const
{
    return m_server ? m_server->serverPort() : 0;
}

quint16 BenchServer::identityPort() const
{
    return m_info ? m_info->serverPort() : 0;
}

SimulatedInstrument* BenchServer::waitForInstrument(int timeout)
{
    EventLoopWait::until([this] { return m_instrument != nullptr; }, timeout);
    return m_instrument;
}
