// Report bodies as a client decodes them: byte 0 chooses the report class,
// the rest is the body.

#include "BodyInput.h"
#include "ReportFactory.h"
#include "StableEncoding.h"

#include "messages/Report.h"
#include "messages/SensorsReport.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

// A set is written in its iteration order, and that order follows the order
// in which its elements went in: a set read back from its own body can list
// the same numbers in another order. Rebuilding every set in ascending order
// gives equal sets one encoding; all else is still compared byte for byte.
void rebuildSets(TaskReport& message)
{
    if (message.code() != TaskCode::Sensors)
        return;
    auto& report = static_cast<SensorsReport&>(message);
    QMap<unsigned char, SensorsData> hubsSensorsData = report.hubsSensorsData();
    for (SensorsData& sensorsData : hubsSensorsData) {
        QList<unsigned char> numbers = sensorsData.sensors().values();
        std::sort(numbers.begin(), numbers.end());
        QSet<unsigned char> rebuilt;
        for (unsigned char number : numbers)
            rebuilt.insert(number);
        sensorsData.setSensors(rebuilt);
    }
    report.setHubsSensorsData(hubsSensorsData);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // A fixed seed keeps set iteration, and so every finding, reproducible.
    qSetGlobalQHashSeed(0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const quint8 taskCode = BodyInput::reportCode(data[0]);
    const QByteArray body(reinterpret_cast<const char*>(data + 1), int(size - 1));

    std::unique_ptr<Report> report = ReportFactory::createReport(taskCode);
    report->fromByteArray(body);
    std::unique_ptr<Report> fresh = ReportFactory::createReport(taskCode);
    requireStableEncoding(*report, *fresh, rebuildSets);
    return 0;
}
