#pragma once

#include "TaskMix.h"

#include <QString>
#include <QVector>
#include <QtGlobal>

#include <random>

// What goes wrong during one task of the campaign, and when.
struct FaultPlan
{
    enum class Fault {
        None,
        // Replies of one unit (or of one command, when set at a write).
        SilentUnit,
        LateUnit,
        WrongCommandIdentifier,
        WrongMessageCode,
        OneByteTooMany,
        OneByteTooFew,
        Duplicate,
        // Bursts of one receiver.
        SampleSurplus,
        SampleShortfall,
        // Unasked messages.
        TransmitterOff,
        SupplyManagerOff,
        FaultWithoutReason,
        ElectrodeHubSupplyOff,
        // The device.
        FailedWrite,
        DeviceErrorAtWrite,
        DeviceError,
        // The client.
        Cancel,
        DisplacingTask,
        ClientGone,
        ClientReplaced
    };

    enum class Moment {
        // Before the task is sent.
        AtStart,
        // Inside the write of the task's n-th frame.
        AtWrite,
        // A while after the task's first frame.
        AfterDelay
    };

    static constexpr int FaultCount = int(Fault::ClientReplaced) + 1;

    TaskMix::Kind kind = TaskMix::Kind::Eri;
    Fault fault = Fault::None;
    Moment moment = Moment::AtWrite;
    int write = 1;
    int delay = 0;
    // Hardware identifier of the main unit whose replies or samples go wrong.
    quint8 unit = 0;
    // Reason byte of a fault message.
    quint8 reason = 0;
    // How much a late reply is late, how many samples too many or too few.
    int amount = 0;
    // A reply fault stays for the recovery sequence too; otherwise the units
    // answer again once it starts.
    bool lastsIntoRecovery = false;
    // The client drops its connection at once (abort) or closes it.
    bool abort = false;
    // The kind of the task that displaces a sensor-status task.
    TaskMix::Kind displacer = TaskMix::Kind::Hubs;
    // Byte counts of the pieces the task frame is sent in; empty: whole.
    QVector<int> pieces;
    // Milliseconds between the pieces.
    int pieceGap = 0;

    static FaultPlan draw(std::mt19937& random);
    // Whether, and in which pieces, the task's frame of that size is sent.
    void drawPieces(std::mt19937& random, int frameSize);
    QString describe() const;
    static QString nameOf(Fault fault);

    // Faults that may start a recovery sequence after the task has ended.
    bool canStartRecoveryAfterTask() const;
    bool isReplyFault() const;
};
