#pragma once

#include <QtGlobal>

#include <memory>

class Report;

// The report object for a task code, as a client builds it to decode an
// answer; null for a code that no report carries.
namespace ReportFactory {

std::unique_ptr<Report> createReport(quint8 taskCode);

} // namespace ReportFactory
