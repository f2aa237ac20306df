#pragma once

#include "messages/LabTask.h"

#include <QCanBusFrame>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>
#include <memory>

class ServerBench;
class SimulatedInstrument;
class SimulatedJig;

// What the laboratory tests are checked with: tasks, the frames the lab
// thread wrote as readable lines, and the state the units are left in.
namespace LabBench {

LabTask task(quint32 identifier, int test, const std::function<void(LabTask&)>& fill = {});

// The recovery sequence's frames: command identifier 255, and its receiver
// stop broadcast (the lab thread sends none).
bool isRecoveryFrame(const QCanBusFrame& frame);
// "<hardware identifier> <command> <argument bytes>", all hexadecimal, e.g.
// "5 RSet 01", "2 SCfg 00 04", "ff RStart 00 01"; main unit only.
QString shown(const QCanBusFrame& frame);
// Every frame written since the log was cleared, the recovery's left out.
// Set forms visit their units in hash order, so a run of one command with
// the same arguments to different units is listed by hardware identifier.
QStringList commands(const SimulatedInstrument& instrument);
// The frames written, the recovery's left out, cut into steps of the sizes
// of the expected ones, each sorted: a set form visits its units in hash
// order, also where its units overlap the step before, as in "ef Ping"
// followed by the set {4, ef}. What follows the last step is one step more.
QList<QStringList> steps(const SimulatedInstrument& instrument, const QList<QStringList>& expected);
// The configure command of the set form, to the switch whose range holds
// the relay: "2 SCfg 01 05".
QString configure(uint row, uint relay);
// The milliseconds between the first written frame shown as `from` and the
// next one shown as `to`; -1 when there is no such pair.
qint64 gap(const SimulatedInstrument& instrument, const QString& from, const QString& to);

// A wait of at least `milliseconds` between the first frame shown as `from`
// and the next one shown as `to`.
struct Wait
{
    QString from;
    QString to;
    int milliseconds;
};
// Every wait was kept: sleeps are never shorter, so a loaded machine only
// makes the gaps longer.
void checkWaits(const SimulatedInstrument& instrument, const QList<Wait>& waits);

// Calls the action inside the write of the nth frame (from 1) that matches:
// the writing thread waits meanwhile.
void onWrite(SimulatedInstrument& instrument, const std::function<bool(const QCanBusFrame&)>& which, int nth,
             const std::function<void()>& action);
std::function<bool(const QCanBusFrame&)> command(quint8 code);
// Inside the write of the nth positive pulse (TAB), the transmitter (TOff)
// or the supply manager (SMOff) reports a fault with the reason.
void faultAtPulse(SimulatedInstrument& instrument, int nth, bool transmitter, quint8 reason);

// The receivers' registers and the server's factors as an initialisation
// leaves them (the simulated field's factors).
void fitReceivers(SimulatedInstrument& instrument);
// Receiver 4 reads +-100 mA in the first cycle of a transmitter test and
// +-200 mA in the second (a sample each half-cycle, fitted factors).
void currentsOfTwoCycles(SimulatedInstrument& instrument);

// The laboratory jig of the test, with its defect or without.
std::shared_ptr<SimulatedJig> jigOf(int test, bool withFault);
// Starts the bench with the jig in place of the field, the receivers fitted
// and the frame log cleared.
bool startOnJig(ServerBench& bench, const std::shared_ptr<SimulatedJig>& jig);
// Whether the recovery sequence sent anything since the log was cleared.
bool recoveryRan(const SimulatedInstrument& instrument);

// Once the recovery sequence has run: transmitter stopped and discharged,
// no relay closed, no receiver sampling.
void checkSwitchedOff(ServerBench& bench);
// After a test stopped by a failing unit: everything switched off by the
// recovery sequence, whose frames came; the test's own commands, for the
// caller to see where it stopped. Empty when a check failed.
QStringList commandsAfterRecovery(ServerBench& bench);

} // namespace LabBench
