#pragma once

#include <QCanBusFrame>
#include <QVector>
#include <QtGlobal>

// One frame that crossed the simulated bus.
struct RecordedFrame
{
    enum class Direction {
        // Handed to writeFrame() by the server, accepted or not.
        Written,
        // Delivered to the server as received.
        Delivered
    };

    // Milliseconds since the instrument was built.
    qint64 time = 0;
    Direction direction = Direction::Written;
    QCanBusFrame frame;
    // For a written frame: whether writeFrame() returned true.
    bool accepted = true;
};

// The instrument's log of everything written to it and delivered by it,
// oldest first. A simulated program may run for days, so the oldest tenth
// goes whenever the log outgrows its capacity.
class FrameRecorder
{
public:
    static constexpr int Capacity = 100000;

    void record(qint64 time, RecordedFrame::Direction direction, const QCanBusFrame& frame, bool accepted = true);
    // A program whose log nothing reads keeps none (tests and the fault
    // campaign read theirs).
    void setKeeping(bool keeping);
    bool keeping() const;
    void clear();

    const QVector<RecordedFrame>& records() const;

    QVector<QCanBusFrame> written() const;
    QVector<QCanBusFrame> delivered() const;
    // The data frames whose byte 0 is the code.
    QVector<QCanBusFrame> written(quint8 commandCode) const;
    QVector<QCanBusFrame> delivered(quint8 messageCode) const;

private:
    QVector<QCanBusFrame> frames(RecordedFrame::Direction direction, int code) const;

    QVector<RecordedFrame> m_records;
    bool m_keeping = true;
};
