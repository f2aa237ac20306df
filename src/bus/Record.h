#pragma once

#include <QCanBusFrame>

// One frame of the frame log: when it passed, the frame itself and whether the
// server wrote it or received it.
class Record
{
public:
    Record(unsigned int timeStamp, const QCanBusFrame& canBusFrame, bool output);

    // Milliseconds since the task started.
    unsigned int timeStamp() const;
    const QCanBusFrame& canBusFrame() const;
    // True for a frame written to the bus, false for a received one.
    bool output() const;

private:
    unsigned int m_timeStamp;
    QCanBusFrame m_canBusFrame;
    bool m_output;
};
