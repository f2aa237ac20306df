// The task-channel receiver as the server runs it, without sockets: bytes are
// appended in chunks, cut into frames at the delimiter, each frame's digest
// checked, its task code read and the task built from the body.
//
// Input: one control byte, then the bytes that control asks for, then the
// stream.
//   control & 0x03  number of chunks beyond the first; each takes its length
//                   (0 to 255) from one byte, the last chunk takes the rest
//   control & 0x80  flood: before the stream, a run of one filler byte that
//                   brings the buffer near its bound (two bytes: the filler,
//                   and how far below the bound the run ends)
// Every input is received twice: once as it is, and once taken as a task code
// and body that are framed correctly first, so that the digest check passes
// and the body decoders are reached.

#include "messages/Task.h"
#include "model/ServerSide.h"
#include "server/ChannelBuffer.h"
#include "server/ChannelFrame.h"
#include "server/TaskFactory.h"

#include <QByteArray>
#include <QHash>
#include <QVector>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

void fail(const char* what)
{
    std::fprintf(stderr, "fuzz_channel: %s\n", what);
    std::abort();
}

// The cutting rule at its plainest: search from the start every time, drop
// all but a possible delimiter start beyond the bound. ChannelBuffer saves
// the rescans and must cut the same frames.
class PlainBuffer
{
public:
    void append(const QByteArray& bytes) { m_bytes.append(bytes); }

    bool takeFrame(QByteArray* frame)
    {
        const QByteArray& delimiter = ServerSide::Property::Delimiter;
        const int position = m_bytes.indexOf(delimiter);
        if (position < 0)
            return false;
        *frame = m_bytes.left(position);
        m_bytes.remove(0, position + delimiter.size());
        return true;
    }

    void dropStaleBytes()
    {
        if (m_bytes.size() > ChannelBuffer::MaxSize)
            m_bytes = m_bytes.right(ServerSide::Property::Delimiter.size() - 1);
    }

    int size() const { return m_bytes.size(); }

private:
    QByteArray m_bytes;
};

struct Frame {
    bool digestMatches = false;
    quint8 taskCode = 0;
    QByteArray body;
};

// What Server::handleFrame does with one frame, with the task core left out.
Frame handleFrame(const QByteArray& bytes)
{
    Frame frame;
    QByteArray payload;
    frame.digestMatches = ChannelFrame::readPayload(bytes, &payload);
    if (!frame.digestMatches)
        return frame;
    ChannelFrame::readTask(payload, &frame.taskCode, &frame.body);
    std::unique_ptr<Task> task = TaskFactory::createTask(frame.taskCode);
    if (!task)
        return frame;
    task->fromByteArray(frame.body);
    if (task->code() != frame.taskCode)
        fail("task built for a code answers with another code");
    const QByteArray encoded = task->toByteArray();
    Q_UNUSED(encoded)
    return frame;
}

class Receiver
{
public:
    // One socket read, as Server::on_readyRead handles it.
    void receive(const QByteArray& bytes)
    {
        m_buffer.append(bytes);
        m_plain.append(bytes);
        QByteArray frame;
        while (m_buffer.takeFrame(&frame)) {
            QByteArray expected;
            if (!m_plain.takeFrame(&expected) || expected != frame)
                fail("frame differs from the one cut at the first delimiter");
            m_frames.append(handleFrame(frame));
        }
        if (m_plain.takeFrame(&frame))
            fail("frame left in the buffer");
        const int sizeBefore = m_buffer.size();
        const int dropped = m_buffer.dropStaleBytes();
        m_plain.dropStaleBytes();
        if (m_buffer.size() != m_plain.size() || sizeBefore - dropped != m_buffer.size())
            fail("stale bytes dropped wrongly");
        if (m_buffer.size() > ChannelBuffer::MaxSize)
            fail("buffer beyond its bound");
    }

    const QVector<Frame>& frames() const { return m_frames; }

private:
    ChannelBuffer m_buffer;
    PlainBuffer m_plain;
    QVector<Frame> m_frames;
};

struct Control {
    QVector<int> chunkLengths; // all chunks but the last
    bool flood = false;
    char filler = 0;
    int floodGap = 0;
};

// Reads the control byte and what it asks for; false when the input ends
// inside them.
bool readControl(const std::uint8_t*& data, std::size_t& size, Control* control)
{
    if (size == 0)
        return false;
    const std::uint8_t bits = *data++;
    --size;
    for (int i = 0; i < (bits & 0x03); ++i) {
        if (size == 0)
            return false;
        control->chunkLengths.append(*data++);
        --size;
    }
    control->flood = (bits & 0x80) != 0;
    if (control->flood) {
        if (size < 2)
            return false;
        control->filler = char(data[0]);
        control->floodGap = data[1];
        data += 2;
        size -= 2;
    }
    return true;
}

void receiveInChunks(Receiver& receiver, const QByteArray& stream, const Control& control)
{
    int position = 0;
    for (int length : control.chunkLengths) {
        const int chunk = qMin(length, stream.size() - position);
        receiver.receive(stream.mid(position, chunk));
        position += chunk;
    }
    receiver.receive(stream.mid(position));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // A fixed seed keeps set iteration, and so every finding, reproducible.
    qSetGlobalQHashSeed(0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Control control;
    if (!readControl(data, size, &control))
        return 0;
    const QByteArray stream(reinterpret_cast<const char*>(data), int(size));

    // As it comes.
    {
        Receiver receiver;
        if (control.flood)
            receiver.receive(QByteArray(ChannelBuffer::MaxSize - control.floodGap, control.filler));
        receiveInChunks(receiver, stream, control);
    }

    // As task code and body of a well-formed frame.
    if (!stream.isEmpty()) {
        const quint8 taskCode = quint8(stream.at(0));
        const QByteArray body = stream.mid(1);
        const QByteArray frame = ChannelFrame::encode(taskCode, body);
        Receiver receiver;
        receiveInChunks(receiver, frame, control);
        // A delimiter inside the payload or digest cuts the frame early; only
        // a frame that holds none but its own must come through whole.
        const QByteArray& delimiter = ServerSide::Property::Delimiter;
        if (frame.indexOf(delimiter) == frame.size() - delimiter.size()) {
            if (receiver.frames().size() != 1)
                fail("well-formed frame not received as one frame");
            const Frame& received = receiver.frames().constFirst();
            if (!received.digestMatches)
                fail("well-formed frame fails its digest check");
            if (received.taskCode != taskCode || received.body != body)
                fail("well-formed frame read with another code or body");
        }
    }
    return 0;
}
