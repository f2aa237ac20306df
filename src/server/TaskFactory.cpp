/*
 * Creates the empty task object that belongs to a code received on the channel. The caller owns it
 * and fills it with fromByteArray() before use.
 */
#include "server/TaskFactory.h"

#include "messages/CancelTask.h"
#include "messages/CommandTask.h"
#include "messages/EriTask.h"
#include "messages/FindTask.h"
#include "messages/HiddenTask.h"
#include "messages/HubsTask.h"
#include "messages/InitializeTask.h"
#include "messages/LabTask.h"
#include "messages/ResistanceTask.h"
#include "messages/SensorsTask.h"
#include "messages/SettingsTask.h"
#include "messages/SpTask.h"

namespace TaskFactory {

std::unique_ptr<Task> createTask(quint8 taskCode)
{
    switch (taskCode) {
    // These numbers come from the client, so changing one breaks every client that sends it.
    case 192: return std::make_unique<CancelTask>();
    case 193: return std::make_unique<CommandTask>();
    case 194: return std::make_unique<EriTask>();
    case 196: return std::make_unique<FindTask>();
    case 197: return std::make_unique<HubsTask>();
    case 198: return std::make_unique<InitializeTask>();
    case 199: return std::make_unique<LabTask>();
    case 200: return std::make_unique<ResistanceTask>();
    case 201: return std::make_unique<SensorsTask>();
    case 202: return std::make_unique<SettingsTask>();
    case 203: return std::make_unique<SpTask>();
    case 204: return std::make_unique<HiddenTask>();
    // Reached by 195, by 0 to 191 and by 205 to 255; the server then logs the code and drops the
    // frame.
    default: return nullptr;
    }
}

} // namespace TaskFactory
