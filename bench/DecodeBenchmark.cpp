/*
 * Measures how fast task frames are turned into task objects, without sockets or a task core. For
 * each kind of task it encodes a long input beforehand, then decodes it in three ways: in pieces
 * through the buffer, through the buffer in one append, and frame by frame without the buffer. The
 * difference between the first and the last shows what the buffer costs. The three ways share one
 * decoding step and one tally, and a tally that does not match the number of frames built makes
 * the run fail.
 */
#include "DecodeBenchmark.h"

#include "BenchOptions.h"
#include "BenchOutput.h"
#include "messages/CancelTask.h"
#include "messages/EriTask.h"
#include "messages/HubElectrode.h"
#include "messages/Task.h"
#include "model/ServerSide.h"
#include "server/ChannelBuffer.h"
#include "server/ChannelFrame.h"
#include "server/TaskFactory.h"

#include <QElapsedTimer>
#include <QVector>

#include <functional>
#include <memory>

namespace {

// What the server takes from its socket at a time.
constexpr int ServerReadPiece = 64 * 1024;

using TaskBuilder = std::function<std::unique_ptr<Task>(quint32 identifier)>;

// The tally of one timed pass. Each frame handed to decodeFrame adds one to either tasks or
// rejected, so their sum is the number of frames that were cut.
struct Decoded
{
    int tasks = 0;
    int rejected = 0;
    qint64 nanoseconds = 0;
};

// What the server does with one frame short of handing the task to the task
// core: digest check, task code, task object, body.
void decodeFrame(const QByteArray& frame, Decoded& decoded)
{
    QByteArray payload;
    // A payload that cannot be read ends the frame here, before its task code is looked at.
    if (!ChannelFrame::readPayload(frame, &payload)) {
        ++decoded.rejected;
        return;
    }
    quint8 taskCode = 0;
    QByteArray body;
    ChannelFrame::readTask(payload, &taskCode, &body);
    const std::unique_ptr<Task> task = TaskFactory::createTask(taskCode);
    // The factory gives null for a code it has no task for; without this check the body would be
    // read into a null task.
    if (!task) {
        ++decoded.rejected;
        return;
    }
    task->fromByteArray(body);
    ++decoded.tasks;
}

// The buffer's part of the server's read loop: append a piece, cut and decode
// every whole frame, drop stale bytes.
Decoded decodeInPieces(const QByteArray& input, int pieceSize)
{
    Decoded decoded;
    QElapsedTimer timer;
    timer.start();
    ChannelBuffer buffer;
    // The piece size need not divide the input: mid shortens the last piece to what is left. An
    // input of 4 MiB and a few bytes makes 64 full pieces of 64 KiB and a short one.
    for (int offset = 0; offset < input.size(); offset += pieceSize) {
        buffer.append(input.mid(offset, pieceSize));
        QByteArray frame;
        // One piece may complete many frames or none. A frame that straddles two pieces is
        // completed by a later append, so the buffer has to outlive the loop's passes.
        while (buffer.takeFrame(&frame))
            decodeFrame(frame, decoded);
        buffer.dropStaleBytes();
    }
    decoded.nanoseconds = timer.nsecsElapsed();
    return decoded;
}

Decoded decodeOneByOne(const QVector<QByteArray>& frames)
{
    Decoded decoded;
    QElapsedTimer timer;
    timer.start();
    for (const QByteArray& frame : frames)
        decodeFrame(frame, decoded);
    decoded.nanoseconds = timer.nsecsElapsed();
    return decoded;
}

// Encoded ahead of the timed passes, so that building tasks and computing their digests for
// sending is not part of a decode rate.
struct Input
{
    QByteArray bytes;
    // The same frames, each without its raw delimiter, as the buffer cuts them.
    QVector<QByteArray> frames;
    // The size of the last frame built, delimiter included. It is printed as the size of each, so
    // a builder should give frames of equal size.
    int frameSize = 0;
};

Input buildInput(const TaskBuilder& build, int wantedBytes)
{
    Input input;
    const int delimiterSize = ServerSide::Property::Delimiter.size();
    // Stops at the first frame that reaches the wanted size, so the input holds whole frames only
    // and exceeds that size by less than one frame.
    for (quint32 identifier = 1; input.bytes.size() < wantedBytes; ++identifier) {
        const std::unique_ptr<Task> task = build(identifier);
        const QByteArray encoded = ChannelFrame::encode(task->code(), task->toByteArray());
        input.frameSize = encoded.size();
        input.bytes.append(encoded);
        // The encoded frame ends with the delimiter. The buffer strips it when cutting, so it has
        // to go here too for decodeFrame to see the same bytes in each of the passes.
        input.frames.append(encoded.left(encoded.size() - delimiterSize));
    }
    return input;
}

QString rate(const Decoded& decoded, qint64 bytes, int expectedTasks)
{
    const double seconds = double(decoded.nanoseconds) / 1.0e9;
    // A pass too short for the clock prints 0 instead of dividing by zero. As an example, 50000
    // tasks in 250000000 ns are 0.25 s, thus 200000 frames/s.
    QString text = QStringLiteral("%1 frames/s, %2 MB/s (%3 frames, %4 bytes in %5)")
                       .arg(seconds > 0 ? decoded.tasks / seconds : 0.0, 0, 'f', 0)
                       .arg(seconds > 0 ? double(bytes) / 1.0e6 / seconds : 0.0, 0, 'f', 1)
                       .arg(decoded.tasks)
                       .arg(bytes)
                       .arg(BenchOutput::milliseconds(double(decoded.nanoseconds)));
    // The same condition as in checkDecoded: here it marks the figure, there it makes the run
    // fail. Keep the two alike.
    if (decoded.tasks != expectedTasks || decoded.rejected != 0)
        text += QStringLiteral(" -- %1 of %2 frames decoded, %3 rejected")
                    .arg(decoded.tasks)
                    .arg(expectedTasks)
                    .arg(decoded.rejected);
    return text;
}

// A rate of frames that were not all decoded is no decode rate.
void checkDecoded(const QString& name, const Decoded& decoded, int expectedTasks)
{
    if (decoded.tasks != expectedTasks || decoded.rejected != 0)
        BenchOutput::shortfall(QStringLiteral("    not measured: %1 of %2 %3 frames decoded, %4 rejected")
                                   .arg(decoded.tasks)
                                   .arg(expectedTasks)
                                   .arg(name)
                                   .arg(decoded.rejected));
}

void measureKind(const QString& name, const TaskBuilder& build, const BenchOptions& options)
{
    using namespace BenchOutput;
    // 4 MiB in a quick run, otherwise 32 MiB; the input that is appended at once is smaller, 256
    // KiB or 1 MiB.
    const int pieceBytes = (options.quick ? 4 : 32) * 1024 * 1024;
    const int wholeBytes = (options.quick ? 256 : 1024) * 1024;

    const Input input = buildInput(build, pieceBytes);
    line(QStringLiteral("  %1 frames, %2 bytes each:").arg(name).arg(input.frameSize));
    const Decoded inPieces = decodeInPieces(input.bytes, ServerReadPiece);
    figure(QStringLiteral("  in 64 KiB pieces, as the server reads its socket"),
           rate(inPieces, input.bytes.size(), input.frames.size()));
    checkDecoded(name, inPieces, input.frames.size());

    const Input whole = buildInput(build, wholeBytes);
    // With the piece size equal to the input size the loop runs once, so the buffer has to cut all
    // frames out of a single append.
    const Decoded atOnce = decodeInPieces(whole.bytes, whole.bytes.size());
    figure(QStringLiteral("  the whole input appended to the buffer at once"),
           rate(atOnce, whole.bytes.size(), whole.frames.size()));
    checkDecoded(name, atOnce, whole.frames.size());

    const Decoded oneByOne = decodeOneByOne(input.frames);
    // The byte count still includes the delimiters, although this pass does not see them, so that
    // its MB/s has the same base as the first figure.
    figure(QStringLiteral("  frame by frame without the buffer (digest, code, body only)"),
           rate(oneByOne, input.bytes.size(), input.frames.size()));
    checkDecoded(name, oneByOne, input.frames.size());
}

} // namespace

void runDecodeBenchmark(const BenchOptions& options)
{
    using namespace BenchOutput;
    heading(QStringLiteral("2a. Task-channel decode rate, many valid frames in one input"));
    line(QStringLiteral("  what: ChannelBuffer and ChannelFrame directly (no sockets, no task core): append, cut "
                        "at the delimiter, SHA-256 check,"));
    line(QStringLiteral("        task code, task object and body, as the server does before the task core; "
                        "1 MB = 10^6 bytes"));

    measureKind(QStringLiteral("CancelTask"),
                [](quint32 identifier) {
                    auto task = std::make_unique<CancelTask>();
                    task->setIdentifier(identifier);
                    // The builder's type asks for a pointer to the base class, so the task is
                    // moved into one; buildInput owns it and lets it go after encoding.
                    return std::unique_ptr<Task>(std::move(task));
                },
                options);
    measureKind(QStringLiteral("EriTask (three channels)"),
                [](quint32 identifier) {
                    auto task = std::make_unique<EriTask>();
                    task->setIdentifier(identifier);
                    task->setAbHubsElectrodes(qMakePair(HubElectrode(0, 0), HubElectrode(0, 33)));
                    QMap<unsigned char, QPair<HubElectrode, HubElectrode>> channels;
                    // Gives the pairs (1, 2), (2, 3) and (3, 4) on hub 0. The sums are of type
                    // int, hence the casts back to quint8.
                    for (unsigned char channel = 0; channel < 3; ++channel)
                        channels.insert(channel, qMakePair(HubElectrode(0, quint8(1 + channel)),
                                                           HubElectrode(0, quint8(2 + channel))));
                    task->setChannelsMnHubsElectrodes(channels);
                    return std::unique_ptr<Task>(std::move(task));
                },
                options);
}
