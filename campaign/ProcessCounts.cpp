#include "ProcessCounts.h"

#include <QDir>

namespace ProcessCounts {

namespace {

int entries(const char* path)
{
    const QDir directory(QString::fromLatin1(path));
    if (!directory.exists())
        return -1;
    // The listing's own descriptor is open while it is read: not counted.
    const int count = directory.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size();
    return QLatin1String(path) == QLatin1String("/proc/self/fd") ? count - 1 : count;
}

} // namespace

int threads()
{
    return entries("/proc/self/task");
}

int openDescriptors()
{
    return entries("/proc/self/fd");
}

} // namespace ProcessCounts
