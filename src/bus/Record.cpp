/*
 * Keeps a copy of the frame for one log entry; canBusFrame() refers to that copy, valid while the
 * record lives.
 */
#include "bus/Record.h"

Record::Record(unsigned int timeStamp, const QCanBusFrame& canBusFrame, bool output)
    : m_timeStamp(timeStamp)
    , m_canBusFrame(canBusFrame)
    , m_output(output)
{
}

unsigned int Record::timeStamp() const
{
    return m_timeStamp;
}

const QCanBusFrame& Record::canBusFrame() const
{
    return m_canBusFrame;
}

bool Record::output() const
{
    return m_output;
}
