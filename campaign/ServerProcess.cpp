#include "ServerProcess.h"

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

constexpr int StopTimeout = 5000;

} // namespace

ServerProcess::ServerProcess(QObject* parent)
    : QProcess(parent)
{
    setProcessChannelMode(QProcess::ForwardedChannels);
}

ServerProcess::~ServerProcess()
{
    stop();
}

bool ServerProcess::startProgram(const QString& program, const QStringList& arguments)
{
    start(program, arguments);
    return waitForStarted();
}

bool ServerProcess::isRunning()
{
    // The state follows the child's end only once the event loop or a wait
    // has seen it.
    return state() == QProcess::Running && !waitForFinished(0);
}

void ServerProcess::stop()
{
    if (state() == QProcess::NotRunning)
        return;
    terminate();
    if (!waitForFinished(StopTimeout)) {
        kill();
        waitForFinished(StopTimeout);
    }
}

// Runs in the child between fork and exec.
void ServerProcess::setupChildProcess()
{
    // Its own process group: a Ctrl-C at the terminal reaches only the
    // parent, which then stops the child itself.
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGTERM);
}
