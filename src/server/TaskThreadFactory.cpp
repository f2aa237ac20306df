#include "server/TaskThreadFactory.h"

#include "messages/FindTask.h"
#include "messages/HubsTask.h"
#include "messages/InitializeTask.h"
#include "messages/SensorsTask.h"
#include "messages/SettingsTask.h"
#include "messages/TaskCode.h"
#include "procedures/survey/FindThread.h"
#include "procedures/survey/HubsThread.h"
#include "procedures/survey/InitializeThread.h"
#include "procedures/survey/SensorsThread.h"
#include "procedures/survey/SettingsThread.h"

namespace TaskThreadFactory {

UsualThread* createThread(const Task& task, QObject* parent)
{
    switch (task.code()) {
    case TaskCode::Find: return new FindThread(static_cast<const FindTask&>(task), parent);
    case TaskCode::Hubs: return new HubsThread(static_cast<const HubsTask&>(task), parent);
    case TaskCode::Initialize: return new InitializeThread(static_cast<const InitializeTask&>(task), parent);
    case TaskCode::Sensors: return new SensorsThread(static_cast<const SensorsTask&>(task), parent);
    case TaskCode::Settings: return new SettingsThread(static_cast<const SettingsTask&>(task), parent);
    default: return nullptr;
    }
}

} // namespace TaskThreadFactory
