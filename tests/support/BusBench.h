#pragma once

#include "SimulatedInstrument.h"

#include <QCanBusFrame>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class Report;
class Thread;
class ProcedureThread;
class UsualThread;

// Plays the task core's part for one worker thread: writes the frames the
// thread hands over to the simulated instrument, stores each result in the
// thread that sent the frame, and routes every frame the instrument delivers
// into that thread's buffer.
class BusBench : public QObject
{
    Q_OBJECT

public:
    BusBench();
    ~BusBench() override;

    SimulatedInstrument& instrument();

    // The unit, or only its answers to that command, keeps silent.
    void silence(quint8 hub, quint8 hardwareIdentifier);
    void silence(quint8 hub, quint8 hardwareIdentifier, quint8 command);

    void attach(Thread* thread);
    // As the task core disposes of a thread: its connections are cut and it
    // is given no more frames.
    void dispose();

    // Attaches the thread, starts it and runs the event loop until it has
    // finished and its outcome has arrived.
    bool run(ProcedureThread& thread);
    // The same for any task thread; done tells that its run() has returned,
    // and reading it must order what the thread wrote before the reader.
    bool run(UsualThread& thread, const std::function<bool()>& done);

    // What the thread handed over, in order, and whether each was written.
    const QList<QCanBusFrame>& handedOver() const;
    const QList<bool>& writeResults() const;
    // The handed-over frames with that command code.
    QList<QCanBusFrame> handedOver(quint8 command) const;

    int reports() const;
    int errors() const;
    QString error() const;
    Report* report() const;

private:
    void on_writeCanBusFrame(const QCanBusFrame& frame);
    void on_framesReceived();
    void on_report(Report* report);
    void on_error(const QString& error);

    SimulatedInstrument m_instrument;
    QPointer<Thread> m_thread;
    QList<QCanBusFrame> m_handedOver;
    QList<bool> m_writeResults;
    int m_reports = 0;
    int m_errors = 0;
    QString m_error;
    Report* m_report = nullptr;
};
