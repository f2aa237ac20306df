#pragma once

#include "messages/TaskReport.h"

// A request from the client.
class Task : public TaskReport
{
public:
    // What the short tasks return from timeout().
    static const int m_finiteTimeout = 5000;

    ~Task() override;

    // Time limit in milliseconds; 0 means none.
    virtual int timeout() const;
};
