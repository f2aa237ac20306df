#pragma once

#include <QtGlobal>

#include <memory>

class Task;

namespace TaskFactory {

// The task object for a task code, default-constructed; null for a code that
// names no task (195 belongs to the error report alone).
std::unique_ptr<Task> createTask(quint8 taskCode);

} // namespace TaskFactory
