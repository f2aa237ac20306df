/*
 * Replaces Qt's message handler for the lifetime of an object and counts warnings instead of
 * printing them. The handler has no object to work on, so count and texts are file-wide, guarded
 * by one mutex and reset by each constructor. Only one counter may live at a time, since a second
 * would save this handler as its own predecessor.
 */
#include "WarningCounter.h"

#include <QtGlobal>

#include <mutex>

namespace {

// Warnings may come from any thread; the handler is a plain function.
std::mutex s_mutex;
int s_count = 0;
QString s_first;
QString s_last;
QtMessageHandler s_previous = nullptr;

void countWarning(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // Other message types go on to the earlier handler without the mutex being held.
    if (type != QtWarningMsg) {
        if (s_previous != nullptr)
            s_previous(type, context, message);
        return;
    }
    const std::lock_guard<std::mutex> locker(s_mutex);
    if (s_count == 0)
        s_first = message;
    s_last = message;
    ++s_count;
}

} // namespace

WarningCounter::WarningCounter()
{
    const std::lock_guard<std::mutex> locker(s_mutex);
    s_count = 0;
    s_first.clear();
    s_last.clear();
    s_previous = qInstallMessageHandler(countWarning);
}

WarningCounter::~WarningCounter()
{
    qInstallMessageHandler(s_previous);
}

int WarningCounter::count() const
{
    const std::lock_guard<std::mutex> locker(s_mutex);
    return s_count;
}

QString WarningCounter::first() const
{
    const std::lock_guard<std::mutex> locker(s_mutex);
    return s_first;
}

QString WarningCounter::last() const
{
    const std::lock_guard<std::mutex> locker(s_mutex);
    return s_last;
}
