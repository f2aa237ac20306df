#pragma once

#include <QtGlobal>

class QObject;
class Task;
class UsualThread;

namespace TaskThreadFactory {

// The task thread that carries out the task, built with a copy of it and the
// given parent; null for a code that has no procedure.
UsualThread* createThread(const Task& task, QObject* parent);

} // namespace TaskThreadFactory
