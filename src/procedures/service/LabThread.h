#pragma once

#include "bus/UsualThread.h"
#include "messages/LabReport.h"
#include "messages/LabTask.h"

#include <QMap>
#include <QPair>
#include <QSet>
#include <QString>
#include <QVector>

#include <functional>

class ReceiversData;

// The laboratory tests of the hardware units, one task, one test. Every test
// is a chain of unit operations that stops at its first failure, whose text
// then ends the task; a test that ran to its end answers with the report,
// also when its readings miss their limits. The tests live in one file per
// family: modules, switches, cables and receivers, transmitter.
class LabThread : public UsualThread
{
    Q_OBJECT

public:
    LabThread(const LabTask& labTask, QObject* parent);

    bool validateTask() override;

protected:
    void run() override;

private:
    // Hub 0 only; the controller is reached through the LH transceiver's address.
    static constexpr unsigned char MainUnit = 0;
    static constexpr unsigned char TransmitterIdentifier = 1;
    static constexpr unsigned char TransmitterControllerIdentifier = 0xEF;
    // Waits, ms: after the switches change, after a transmitter or
    // controller set whose status is set, after a rate change whose status
    // is set.
    static constexpr unsigned short SwitchSettle = 10;
    static constexpr unsigned short StatusSettle = 10;
    static constexpr unsigned short RateSettle = 100;

    // "Invalid task", then the line; false.
    bool refuse(const QString& diagnostic);
    void runTest();

    // Steps shared by the tests, each with its own waits.
    // Every expected unit of every hub in use answers a Ping.
    bool response();
    // Both switch blocks of every hub in use, then 10 ms.
    bool reset();
    bool applyAndSettle(unsigned char hub);
    bool releaseAndSettle(unsigned char hub);
    // The rate of the settings; 100 ms more when a receiver's status is set.
    bool rateAndSettle(const QSet<unsigned char>& receivers);
    // 10 ms more when the transmitter's status is set.
    bool setVoltageAndSettle(unsigned short voltageIndex);
    // The transmitter controller on or off; 10 ms more when its status is set.
    bool switchControllerAndSettle(bool on);
    // One pulse through the applied relays, positive (A to B) or negative,
    // with a burst of samples taken while it drives, converted by the
    // receiver factors; stopped and discharged afterwards.
    bool pulseReading(ReceiversData& data, unsigned short samples, bool positive);
    // Names the two relays being energised for the fault reports.
    void setPairNote(unsigned char hub, unsigned char first, unsigned char second, bool extended);

    // Module tests.
    void moduleReceiverGarlandTest();
    void moduleReceiverTest(uchar hardwareIdentifier, ushort samples, bool hz500, bool convert);
    void moduleSwitchTest(uchar hub, uchar hardwareIdentifier, const QVector<QPair<uchar, uchar>>& rowsRelays,
                          const QVector<uchar>& rows);
    void moduleToggleTest(uchar hub, uchar hardwareIdentifier, ushort cycles);
    void moduleTransmitterControllerTest(ushort pulse, ushort pause, ushort cycles);
    void moduleTransmitterTest(ushort pulse, ushort pause, ushort voltageIndex, ushort cycles);

    // System tests.
    void systemCableInsulationTest(uchar hub, uchar firstRelay, uchar lastRelay, ushort samples, ushort voltageIndex);
    void systemCableIntegrityTest(uchar hub);
    void systemFullSwitchTest(uchar hub, ushort cycles);
    void systemMultiHubSwitchTest(uchar hub, ushort cycles);
    void systemPanelConnectorsTest(uchar hub, uchar firstRelay, uchar lastRelay);
    void systemQuickSwitchTest(uchar hub, ushort cycles);
    void systemReceiverCalibrationTest(ushort samples, ushort voltageIndex);
    void systemReceiverPolarityTest();
    void systemSwitchRecoveryTest(uchar hub, ushort cycles);
    void systemTransmitterControllerTest(ushort pulse, ushort pause, ushort cycles);
    void systemTransmitterTest(ushort pulse, ushort pause, ushort voltageIndex, ushort cycles);

    // Channel to (value, failed), ascending.
    using SwitchResults = QMap<unsigned char, QPair<float, bool>>;
    // One adjacent pair of a walk; false ends the walk.
    using PairStep = std::function<bool(ushort cycle, bool forward, uchar lower, uchar upper)>;

    // Tests 9 and 12: receivers 5 and 7 on, 4 and 6 off, switches cleared
    // (quick: 10 ms more), transmitter at index 205.
    bool prepareSwitchWalk(bool quick);
    // Every cycle (counted from 1) forward over the pairs (a, a + 1), then
    // backward over (h - 1, h), each named in the context note first; false
    // when a step ended the walk.
    bool walkPairs(uchar hub, ushort cycles, const PairStep& step);
    // One positive pulse through the configured relays, read by receivers 5
    // and 7: an expected receiver fails below the limit, any other at or
    // above it.
    bool readThroughPair(uchar hub, const QSet<uchar>& expected, SwitchResults& results, bool& failed);
    // row is the row's line, or empty.
    QString switchFailureText(ushort cycle, bool forward, uchar lower, uchar upper, const QString& row,
                              const SwitchResults& results) const;

    // Tests 7 and 11: receiver 4 alone on, the transmitter at the index,
    // the switches cleared.
    bool prepareCurrentReading(ushort voltageIndex);
    // The two relays on row 0 driven both ways with a burst each; the
    // current is half the difference of the two means, as a magnitude.
    bool readPairCurrent(uchar hub, uchar first, uchar second, ushort samples, float& current);

    LabTask m_labTask;
    LabReport m_labReport;
    QString m_ok;
    QString m_fail;
};
