// Task bodies as the server decodes them: byte 0 chooses the task class, the
// rest is the body.

#include "BodyInput.h"
#include "StableEncoding.h"

#include "messages/Task.h"
#include "server/TaskFactory.h"

#include <QByteArray>
#include <QHash>

#include <cstddef>
#include <cstdint>
#include <memory>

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
    const quint8 taskCode = BodyInput::taskCode(data[0]);
    const QByteArray body(reinterpret_cast<const char*>(data + 1), int(size - 1));

    std::unique_ptr<Task> task = TaskFactory::createTask(taskCode);
    task->fromByteArray(body);
    std::unique_ptr<Task> fresh = TaskFactory::createTask(taskCode);
    requireStableEncoding(*task, *fresh);
    return 0;
}
