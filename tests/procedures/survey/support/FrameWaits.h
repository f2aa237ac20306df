#pragma once

#include "TaskFrames.h"

#include <QCanBusFrame>
#include <QList>
#include <QString>
#include <QVector>
#include <QtGlobal>

#include <functional>

// The waits between the frames a task thread wrote, checked as lower bounds on
// the simulated instrument's clock: a sleep is never shorter, so a loaded
// machine only makes the gaps longer.
namespace FrameWaits {

using Match = std::function<bool(const QCanBusFrame&)>;

// A frame with the command code and, when it is given, that first argument
// byte after the command identifier; to whichever unit, or to the unit of
// the main unit with that hardware identifier.
Match code(quint8 code, int argument = -1);
Match command(quint32 unit, quint8 code, int argument = -1);
Match anyOf(const QList<Match>& matches);
Match noneOf(const QList<Match>& matches);
Match anyFrame();

// At least `milliseconds` from each frame that matches `from` to the frame
// written right after it, whenever that one matches `to`.
struct Wait
{
    QString what;
    Match from;
    Match to;
    int milliseconds;
};

// Every wait held at each of its pairs, and each wait had a pair at all, so
// that a frame order the caller did not foresee fails instead of passing.
void checkWaits(const QVector<TaskFrames::Written>& frames, const QList<Wait>& waits);

} // namespace FrameWaits
