/*
 * Appends bus frames to one log in call order and answers queries by scanning it from the front,
 * so results come oldest first and reach back only as far as trimming has left.
 */
#include "FrameRecorder.h"

#include "SimulatedPayload.h"

namespace {
// Lies outside the quint8 range, so no real code, 0 included, can be mistaken for it; this is why
// frames() takes an int.
constexpr int AnyCode = -1;
} // namespace

void FrameRecorder::record(qint64 time, RecordedFrame::Direction direction, const QCanBusFrame& frame, bool accepted)
{
    if (!m_keeping)
        return;
    m_records.append(RecordedFrame{time, direction, frame, accepted});
    // Trimming in blocks spares moving the whole log on each append: at 100001 records it removes
    // 10001 and leaves 90000.
    if (m_records.size() > Capacity)
        m_records.remove(0, m_records.size() - Capacity + Capacity / 10);
}

void FrameRecorder::setKeeping(bool keeping)
{
    m_keeping = keeping;
    // Turning keeping off also discards what was logged so far.
    if (!keeping)
        m_records = QVector<RecordedFrame>();
}

bool FrameRecorder::keeping() const
{
    return m_keeping;
}

void FrameRecorder::clear()
{
    m_records.clear();
}

const QVector<RecordedFrame>& FrameRecorder::records() const
{
    return m_records;
}

QVector<QCanBusFrame> FrameRecorder::written() const
{
    return frames(RecordedFrame::Direction::Written, AnyCode);
}

QVector<QCanBusFrame> FrameRecorder::delivered() const
{
    return frames(RecordedFrame::Direction::Delivered, AnyCode);
}

QVector<QCanBusFrame> FrameRecorder::written(quint8 commandCode) const
{
    return frames(RecordedFrame::Direction::Written, commandCode);
}

QVector<QCanBusFrame> FrameRecorder::delivered(quint8 messageCode) const
{
    return frames(RecordedFrame::Direction::Delivered, messageCode);
}

QVector<QCanBusFrame> FrameRecorder::frames(RecordedFrame::Direction direction, int code) const
{
    QVector<QCanBusFrame> found;
    for (const RecordedFrame& record : m_records) {
        // Refused writes are returned too, since accepted is not looked at here; callers who care
        // must read records().
        if (record.direction != direction)
            continue;
        if (code != AnyCode) {
            const QByteArray payload = record.frame.payload();
            // The empty check must precede the read of byte 0.
            if (record.frame.frameType() != QCanBusFrame::DataFrame || payload.isEmpty()
                || SimulatedPayload::byteAt(payload, 0) != code)
                continue;
        }
        found.append(record.frame);
    }
    return found;
}
