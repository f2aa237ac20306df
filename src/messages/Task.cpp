/*
 * Gives tasks no time limit unless a subclass overrides timeout().
 */
#include "messages/Task.h"

const int Task::m_finiteTimeout;

Task::~Task() = default;

int Task::timeout() const
{
    return 0;
}
