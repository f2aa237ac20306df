/*
 * Chooses the worker thread class for a decoded task and constructs it with that task and the
 * given parent. The thread is not started here; that is left to the caller.
 */
#include "server/TaskThreadFactory.h"

#include "messages/CommandTask.h"
#include "messages/FindTask.h"
#include "messages/HiddenTask.h"
#include "messages/HubsTask.h"
#include "messages/InitializeTask.h"
#include "messages/ResistanceTask.h"
#include "messages/SensorsTask.h"
#include "messages/SettingsTask.h"
#include "messages/SpTask.h"
#include "messages/TaskCode.h"
#include "procedures/service/CommandThread.h"
#include "procedures/service/LabThread.h"
#include "procedures/survey/EriThread.h"
#include "procedures/survey/FindThread.h"
#include "procedures/survey/HiddenThread.h"
#include "procedures/survey/HubsThread.h"
#include "procedures/survey/InitializeThread.h"
#include "procedures/survey/ResistanceThread.h"
#include "procedures/survey/SensorsThread.h"
#include "procedures/survey/SettingsThread.h"
#include "procedures/survey/SpThread.h"

namespace TaskThreadFactory {

// A task from Server::handleFrame() is gone once that function returns, so a thread must not hold
// on to the reference beyond that.
UsualThread* createThread(const Task& task, QObject* parent)
{
    switch (task.code()) {
    // The casts are unchecked: code() must name the real class of the task, or the thread reads an
    // object of the wrong type. A new case has to pair code, thread and task class correctly.
    case TaskCode::Command: return new CommandThread(static_cast<const CommandTask&>(task), parent);
    case TaskCode::Eri: return new EriThread(static_cast<const EriTask&>(task), parent);
    case TaskCode::Find: return new FindThread(static_cast<const FindTask&>(task), parent);
    case TaskCode::Hidden: return new HiddenThread(static_cast<const HiddenTask&>(task), parent);
    case TaskCode::Hubs: return new HubsThread(static_cast<const HubsTask&>(task), parent);
    case TaskCode::Initialize: return new InitializeThread(static_cast<const InitializeTask&>(task), parent);
    case TaskCode::Lab: return new LabThread(static_cast<const LabTask&>(task), parent);
    case TaskCode::Resistance: return new ResistanceThread(static_cast<const ResistanceTask&>(task), parent);
    case TaskCode::Sensors: return new SensorsThread(static_cast<const SensorsTask&>(task), parent);
    case TaskCode::Settings: return new SettingsThread(static_cast<const SettingsTask&>(task), parent);
    case TaskCode::Sp: return new SpThread(static_cast<const SpTask&>(task), parent);
    // A code without a case, such as that of a cancel, gives null, so the result must be tested
    // before use.
    default: return nullptr;
    }
}

} // namespace TaskThreadFactory
