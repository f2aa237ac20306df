#include "FrameWaits.h"

#include <QtTest>

#include <algorithm>

namespace FrameWaits {

Match command(quint32 unit, quint8 code, int argument)
{
    const Match coded = FrameWaits::code(code, argument);
    return [unit, coded](const QCanBusFrame& frame) { return frame.frameId() == unit && coded(frame); };
}

Match code(quint8 code, int argument)
{
    return [code, argument](const QCanBusFrame& frame) {
        const QByteArray arguments = TaskFrames::argumentsOf(frame);
        return TaskFrames::codeOf(frame) == code
               && (argument < 0 || (!arguments.isEmpty() && quint8(arguments.at(0)) == argument));
    };
}

Match anyOf(const QList<Match>& matches)
{
    return [matches](const QCanBusFrame& frame) {
        return std::any_of(matches.cbegin(), matches.cend(), [&frame](const Match& match) { return match(frame); });
    };
}

Match noneOf(const QList<Match>& matches)
{
    const Match any = anyOf(matches);
    return [any](const QCanBusFrame& frame) { return !any(frame); };
}

Match anyFrame()
{
    return [](const QCanBusFrame&) { return true; };
}

void checkWaits(const QVector<TaskFrames::Written>& frames, const QList<Wait>& waits)
{
    for (const Wait& wait : waits) {
        int pairs = 0;
        for (int i = 0; i + 1 < frames.size(); ++i) {
            if (!wait.from(frames.at(i).frame) || !wait.to(frames.at(i + 1).frame))
                continue;
            ++pairs;
            const qint64 gap = frames.at(i + 1).time - frames.at(i).time;
            QVERIFY2(gap >= wait.milliseconds,
                     qPrintable(QStringLiteral("%1: %2 ms after frame %3 of %4, at least %5 expected")
                                    .arg(wait.what)
                                    .arg(gap)
                                    .arg(i + 1)
                                    .arg(frames.size())
                                    .arg(wait.milliseconds)));
        }
        QVERIFY2(pairs > 0, qPrintable(QStringLiteral("%1: no such pair of frames").arg(wait.what)));
    }
}

} // namespace FrameWaits
