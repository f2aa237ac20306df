/*
 * Draws the random plan for one campaign task, splits its frame into pieces, and puts the plan
 * into words for messages. Numbers come only from the generator passed in, and draw() takes them
 * in a fixed order, so adding, removing or moving a draw changes the plans that follow from the
 * same seed. isReplyFault() and canStartRecoveryAfterTask() sort the faults into groups that
 * decide how a fault is injected and which answers are accepted.
 */
#include "FaultPlan.h"

#include <QStringList>

#include <algorithm>

namespace {

using TaskMix::chance;
using TaskMix::draw;

// Reasons the detector knows, and one it does not.
constexpr quint8 UnknownReason = 7;

} // namespace

// Fills the general fields first and then overwrites those for which the drawn fault has narrower
// limits. Inside this function a plain draw() would mean this member, so the helper is called by
// its full name.
FaultPlan FaultPlan::draw(std::mt19937& random)
{
    FaultPlan plan;
    plan.kind = TaskMix::kindAt(TaskMix::draw(random, 0, TaskMix::KindCount - 1));
    // One task in eight runs without a fault: the campaign also shows that
    // nothing goes wrong by itself.
    plan.fault = chance(random, 0.125) ? Fault::None : Fault(TaskMix::draw(random, 1, FaultCount - 1));
    // The task to be displaced is always of the Sensors kind, while the one that displaces it may
    // be of any kind.
    if (plan.fault == Fault::DisplacingTask) {
        plan.kind = TaskMix::Kind::Sensors;
        plan.displacer = TaskMix::kindAt(TaskMix::draw(random, 0, TaskMix::KindCount - 1));
    }
    // Drawn for every plan, also when the fault makes no use of them. A high write number may
    // never be reached by a short task, whose fault then does not fire.
    plan.write = TaskMix::draw(random, 1, 40);
    plan.delay = TaskMix::draw(random, 0, 150);
    plan.unit = quint8(TaskMix::draw(random, 0, 7));
    plan.amount = TaskMix::draw(random, 1, 3);
    plan.lastsIntoRecovery = chance(random, 0.1);
    plan.abort = chance(random, 0.5);

    // Three in ten reply faults are there from the start; the others spoil the reply to one
    // particular write.
    if (plan.isReplyFault())
        plan.moment = chance(random, 0.3) ? Moment::AtStart : Moment::AtWrite;
    // Around the usual reply wait of 15 ms.
    if (plan.fault == Fault::LateUnit)
        plan.amount = TaskMix::draw(random, 5, 40);

    switch (plan.fault) {
    case Fault::SampleSurplus:
    case Fault::SampleShortfall:
        plan.moment = Moment::AtStart;
        // Replaces the unit drawn above, because only units 4 to 7 are looked up as receivers when
        // the fault fires.
        plan.unit = quint8(TaskMix::draw(random, 4, 7));
        break;
    case Fault::TransmitterOff:
        // One time in five the unknown reason, else one of the four that have their own text in
        // the campaign's checks.
        plan.reason = chance(random, 0.2) ? UnknownReason : quint8(TaskMix::draw(random, 0, 3));
        plan.moment = chance(random, 0.5) ? Moment::AtWrite : Moment::AfterDelay;
        break;
    case Fault::SupplyManagerOff:
        // The supply manager has two known reasons, 0 and 1, against the transmitter's four.
        plan.reason = chance(random, 0.2) ? UnknownReason : quint8(TaskMix::draw(random, 0, 1));
        plan.moment = chance(random, 0.5) ? Moment::AtWrite : Moment::AfterDelay;
        break;
    case Fault::FaultWithoutReason:
        // Limited to 0 and 1, since the unit selects between the supply manager's and the
        // transmitter's message code.
        plan.unit = quint8(TaskMix::draw(random, 0, 1));
        plan.moment = chance(random, 0.5) ? Moment::AtWrite : Moment::AfterDelay;
        break;
    case Fault::FailedWrite:
    case Fault::DeviceErrorAtWrite:
        // The only possible moment, because a write can fail only while it is being made.
        plan.moment = Moment::AtWrite;
        break;
    case Fault::None:
        plan.moment = Moment::AtStart;
        break;
    // The moment was settled before the switch. The cases are listed without a default, so a
    // compiler can warn about a fault that was added but not handled.
    case Fault::SilentUnit:
    case Fault::LateUnit:
    case Fault::WrongCommandIdentifier:
    case Fault::WrongMessageCode:
    case Fault::OneByteTooMany:
    case Fault::OneByteTooFew:
    case Fault::Duplicate:
        break;
    case Fault::ElectrodeHubSupplyOff:
    case Fault::DeviceError:
    case Fault::Cancel:
    case Fault::DisplacingTask:
    case Fault::ClientGone:
    case Fault::ClientReplaced:
        plan.moment = chance(random, 0.5) ? Moment::AtWrite : Moment::AfterDelay;
        break;
    }
    return plan;
}

// In seven of ten cases the list stays empty and the frame is sent whole. Otherwise the pieces add
// up to exactly frameSize; a size of 0 gives none.
void FaultPlan::drawPieces(std::mt19937& random, int frameSize)
{
    pieces.clear();
    if (!chance(random, 0.3))
        return;
    for (int left = frameSize; left > 0;) {
        // At most half the frame, so a frame of two or more bytes is really split. For 20 bytes,
        // draws of 7, 10 and 9 give 7, 10 and 3. The inner max() keeps the range valid for a
        // single byte, whose half is 0.
        const int piece = std::min(left, TaskMix::draw(random, 1, std::max(1, frameSize / 2)));
        pieces.append(piece);
        left -= piece;
    }
    pieceGap = TaskMix::draw(random, 0, 3);
}

QString FaultPlan::nameOf(Fault fault)
{
    switch (fault) {
    case Fault::None: return QStringLiteral("no fault");
    case Fault::SilentUnit: return QStringLiteral("silent unit");
    case Fault::LateUnit: return QStringLiteral("late unit");
    case Fault::WrongCommandIdentifier: return QStringLiteral("wrong command identifier");
    case Fault::WrongMessageCode: return QStringLiteral("wrong message code");
    case Fault::OneByteTooMany: return QStringLiteral("reply one byte too long");
    case Fault::OneByteTooFew: return QStringLiteral("reply one byte too short");
    case Fault::Duplicate: return QStringLiteral("duplicate reply");
    case Fault::SampleSurplus: return QStringLiteral("surplus samples");
    case Fault::SampleShortfall: return QStringLiteral("missing samples");
    case Fault::TransmitterOff: return QStringLiteral("transmitter fault message");
    case Fault::SupplyManagerOff: return QStringLiteral("supply manager fault message");
    case Fault::FaultWithoutReason: return QStringLiteral("fault message without reason");
    case Fault::ElectrodeHubSupplyOff: return QStringLiteral("electrode hub's supply off");
    case Fault::FailedWrite: return QStringLiteral("failed write");
    case Fault::DeviceErrorAtWrite: return QStringLiteral("device error at a write");
    case Fault::DeviceError: return QStringLiteral("device error");
    case Fault::Cancel: return QStringLiteral("cancel");
    case Fault::DisplacingTask: return QStringLiteral("displacing task");
    case Fault::ClientGone: return QStringLiteral("client gone");
    case Fault::ClientReplaced: return QStringLiteral("client replaced");
    }
    // Reached only with a value outside the enumeration.
    return QString();
}

// Joins only the parts that matter for the fault, for example the kind's name followed by "late
// unit, at write 3, unit 5 by 12 ms".
QString FaultPlan::describe() const
{
    QStringList parts;
    parts << TaskMix::nameOf(kind) << nameOf(fault);
    if (fault != Fault::None) {
        switch (moment) {
        case Moment::AtStart: parts << QStringLiteral("from the start"); break;
        case Moment::AtWrite: parts << QStringLiteral("at write %1").arg(write); break;
        case Moment::AfterDelay: parts << QStringLiteral("%1 ms after the first write").arg(delay); break;
        }
    }
    // For a fault at a write this is the planned unit. The campaign prefers the unit that the
    // frame is addressed to and falls back on this one.
    if (isReplyFault())
        parts << QStringLiteral("unit %1%2%3")
                     .arg(unit)
                     .arg(fault == Fault::LateUnit ? QStringLiteral(" by %1 ms").arg(amount) : QString())
                     .arg(lastsIntoRecovery ? ", also in the recovery" : "");
    switch (fault) {
    case Fault::SampleSurplus:
    case Fault::SampleShortfall: parts << QStringLiteral("receiver %1 by %2").arg(unit).arg(amount); break;
    case Fault::TransmitterOff:
    case Fault::SupplyManagerOff: parts << QStringLiteral("reason %1").arg(reason); break;
    case Fault::FaultWithoutReason: parts << QStringLiteral("unit %1").arg(unit); break;
    case Fault::DisplacingTask: parts << QStringLiteral("by %1").arg(TaskMix::nameOf(displacer)); break;
    case Fault::ClientGone:
    case Fault::ClientReplaced: parts << (abort ? QStringLiteral("aborted") : QStringLiteral("closed")); break;
    default: break;
    }
    if (!pieces.isEmpty())
        parts << QStringLiteral("sent in %1 pieces %2 ms apart").arg(pieces.size()).arg(pieceGap);
    return parts.join(QStringLiteral(", "));
}

// True where a normal report and a recovery may occur in the same run, such as a fault message
// that arrives after the task has answered. For the others checkAnswers() treats the combination
// as a failure.
bool FaultPlan::canStartRecoveryAfterTask() const
{
    switch (fault) {
    case Fault::TransmitterOff:
    case Fault::SupplyManagerOff:
    case Fault::FaultWithoutReason:
    case Fault::DeviceError:
    case Fault::DeviceErrorAtWrite:
    // The displacing task's own failure, and the answers a client that is
    // gone never sees.
    case Fault::DisplacingTask:
    case Fault::ClientGone:
    case Fault::ClientReplaced: return true;
    default: return false;
    }
}

// These faults change how a unit replies and are injected as a reaction. A fault added here needs
// its case in reactionOf() too.
bool FaultPlan::isReplyFault() const
{
    switch (fault) {
    case Fault::SilentUnit:
    case Fault::LateUnit:
    case Fault::WrongCommandIdentifier:
    case Fault::WrongMessageCode:
    case Fault::OneByteTooMany:
    case Fault::OneByteTooFew:
    case Fault::Duplicate: return true;
    default: return false;
    }
}
