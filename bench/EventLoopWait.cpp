/*
 * Waits by running a local event loop, so that sockets, timers and queued calls of the calling
 * thread go on being served.
 */
#include "EventLoopWait.h"

#include <QEventLoop>
#include <QTimer>

namespace EventLoopWait {

bool until(const std::function<bool()>& condition, int timeout)
{
    // A condition that already holds returns at once, without handling any events.
    if (condition())
        return true;
    QEventLoop loop;
    QTimer look;
    look.setTimerType(Qt::PreciseTimer);
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (condition())
            loop.quit();
    });
    look.start(1);
    // Tied to the loop, so it lapses when the wait ends early.
    QTimer::singleShot(timeout, &loop, &QEventLoop::quit);
    loop.exec();
    return condition();
}

void forMilliseconds(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace EventLoopWait
