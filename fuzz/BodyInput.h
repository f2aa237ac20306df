#pragma once

#include "messages/TaskCode.h"

#include <QtGlobal>

// A body target's input: byte 0 chooses the message class, the rest is the
// body. Every byte value chooses some class, so no input is wasted.
namespace BodyInput {

constexpr quint8 TaskCodes[] = {TaskCode::Cancel,     TaskCode::Command,    TaskCode::Eri,
                                TaskCode::Find,       TaskCode::Hubs,       TaskCode::Initialize,
                                TaskCode::Lab,        TaskCode::Resistance, TaskCode::Sensors,
                                TaskCode::Settings,   TaskCode::Sp,         TaskCode::Hidden};
constexpr int TaskClasses = int(sizeof(TaskCodes) / sizeof(TaskCodes[0]));
// Every code from Cancel to Hidden has a report, Error included.
constexpr int ReportClasses = TaskCode::Hidden - TaskCode::Cancel + 1;

inline quint8 taskCode(quint8 selector)
{
    return TaskCodes[selector % TaskClasses];
}

inline quint8 reportCode(quint8 selector)
{
    return quint8(TaskCode::Cancel + selector % ReportClasses);
}

inline quint8 taskSelector(quint8 taskCode)
{
    for (int i = 0; i < TaskClasses; ++i) {
        if (TaskCodes[i] == taskCode)
            return quint8(i);
    }
    return 0;
}

inline quint8 reportSelector(quint8 taskCode)
{
    return quint8(taskCode - TaskCode::Cancel);
}

} // namespace BodyInput
