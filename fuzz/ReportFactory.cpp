/*
 * Turns a task code into a newly built report of the matching class through a single stateless
 * switch, so two calls with the same code give two independent objects, as the encode-and-reread
 * check in the report fuzz target needs.
 */
#include "ReportFactory.h"

#include "messages/CancelReport.h"
#include "messages/CommandReport.h"
#include "messages/EriReport.h"
#include "messages/ErrorReport.h"
#include "messages/FindReport.h"
#include "messages/HiddenReport.h"
#include "messages/HubsReport.h"
#include "messages/InitializeReport.h"
#include "messages/LabReport.h"
#include "messages/ResistanceReport.h"
#include "messages/SensorsReport.h"
#include "messages/SettingsReport.h"
#include "messages/SpReport.h"
#include "messages/TaskCode.h"

namespace ReportFactory {

std::unique_ptr<Report> createReport(quint8 taskCode)
{
    switch (taskCode) {
    case TaskCode::Cancel: return std::make_unique<CancelReport>();
    case TaskCode::Command: return std::make_unique<CommandReport>();
    case TaskCode::Eri: return std::make_unique<EriReport>();
    // Error is a code for reports alone: BodyInput lists it among no task classes, yet its report
    // range runs through it.
    case TaskCode::Error: return std::make_unique<ErrorReport>();
    case TaskCode::Find: return std::make_unique<FindReport>();
    case TaskCode::Hubs: return std::make_unique<HubsReport>();
    case TaskCode::Initialize: return std::make_unique<InitializeReport>();
    case TaskCode::Lab: return std::make_unique<LabReport>();
    case TaskCode::Resistance: return std::make_unique<ResistanceReport>();
    case TaskCode::Sensors: return std::make_unique<SensorsReport>();
    case TaskCode::Settings: return std::make_unique<SettingsReport>();
    case TaskCode::Sp: return std::make_unique<SpReport>();
    case TaskCode::Hidden: return std::make_unique<HiddenReport>();
    // The report fuzz target dereferences the result without a null test, so each code
    // BodyInput::reportCode can yield, from Cancel to Hidden, needs a case above.
    default: return nullptr;
    }
}

} // namespace ReportFactory
