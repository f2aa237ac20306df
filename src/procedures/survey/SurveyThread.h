#pragma once

#include "bus/UsualThread.h"
#include "messages/HubElectrode.h"

#include <QMap>
#include <QPair>
#include <QString>

class ReceiversData;

// Base of the survey task threads (resistivity imaging, self potential,
// contact resistance, the service measurement): the supply tests, the initial
// state of receivers and switches, the switching of the potential electrodes
// and the half-cycles of a current, which they share.
// Every diagnostic line names the concrete thread's class.
class SurveyThread : public UsualThread
{
    Q_OBJECT

public:
    // Channel (0 to 2) to its pair (M, N).
    using Channels = QMap<unsigned char, QPair<HubElectrode, HubElectrode>>;
    // Row key (0: row 1, 2: row 2) to the pair (first, second) on that row.
    using RowPairs = QMap<unsigned char, QPair<HubElectrode, HubElectrode>>;

    explicit SurveyThread(QObject* parent = nullptr);

    // The pairs of rows 1 and 2 for the channels: an even channel's (M, N)
    // on its own key; channel 1's M closes the pair of key 0 and its N opens
    // the pair of key 2, alone where that key has no pair (yet).
    static RowPairs rowPairs(const Channels& channels);
    // The switch row of a row key and the receiver that may be swapped there.
    static unsigned char rowOfKey(unsigned char key);
    static unsigned char swapReceiverOfKey(unsigned char key);
    // The input-voltage receiver of a channel (0 -> 5, 1 -> 6, 2 -> 7).
    static unsigned char receiverOfChannel(unsigned char channel);

protected:
    // "Invalid task", then the line; false.
    bool refuse(const QString& diagnostic);
    // The chain of the odd channels: N of channel k - 1 must be M of channel
    // k, and M of channel k + 1 N of channel k.
    bool validateElectrodeChain(const Channels& channels);

    // checkHead(), then checkHubs().
    bool makeCheck();
    // Every unit of the main unit answers, its charge is switched on, and its
    // supplies and circuit breaker are sound.
    bool checkHead();
    // checkHub() for every electrode hub in use.
    bool checkHubs();
    bool checkHub(unsigned char hub);

    // Receivers off at the configured rate without swap, switches reset.
    bool makeInitAll();
    // Both switch blocks of every hub in use, then 10 ms.
    bool reset();
    bool apply();

    // The receivers' rate from the settings; 100 ms more when any reports a
    // change.
    bool setSampleRate(const QSet<unsigned char>& receivers);
    // The transmitter's voltage index; 10 ms more when it reports a change.
    bool tctx(unsigned short voltageIndex);
    // One half-cycle through row 0: the current on, 40 ms, one burst into
    // data, the current off and discharged, 20 ms.
    bool halfCycle(bool positive, unsigned short samples, ReceiversData& data);

    // Rows 1 and 2 for the channels' potential electrodes, with the receiver
    // swaps or the row switch-offs, then 10 ms and apply().
    bool connectPotentialElectrodes(const Channels& channels);

    QString className() const;
};
