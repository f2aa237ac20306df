#include "ProcessCounts.h"

#include <QDir>

namespace ProcessCounts {

namespace {

QString listing(qint64 pid, const char* name)
{
    return pid == 0 ? QStringLiteral("/proc/self/%1").arg(QLatin1String(name))
                    : QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(name));
}

int entries(const QString& path)
{
    const QDir directory(path);
    if (!directory.exists())
        return -1;
    return directory.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size();
}

} // namespace

int threads(qint64 pid)
{
    return entries(listing(pid, "task"));
}

int openDescriptors(qint64 pid)
{
    const int count = entries(listing(pid, "fd"));
    // This process's own listing holds the descriptor it is read through:
    // not counted. Another process's listing opens nothing in that process.
    return pid == 0 && count > 0 ? count - 1 : count;
}

} // namespace ProcessCounts
