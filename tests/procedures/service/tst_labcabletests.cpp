/*
 * Runs laboratory tests 7, 8, 11, 13 and 14 through a server bench and compares the report, the
 * frames written, the waits and the state of the units afterwards. Small builders write the
 * expected frames as the lines LabBench::commands() gives, and the data rows combine them with a
 * task and a change to the bench. In both tests the jig is put in place first, then the row's
 * setup acts on it, then the task is sent. verdicts() covers tests that measure to the end and
 * start no recovery, interrupted() those that a silent unit or a reported fault stops.
 */
#include "support/LabBench.h"
#include "SimulatedCalibrationJig.h"
#include "SimulatedInstrument.h"
#include "SimulatedJig.h"
#include "SimulatedReceiver.h"
#include "SimulatedSwitchBlock.h"
#include "SimulatedTransmitter.h"
#include "bus/ShortCircuit.h"
#include "messages/ErrorReport.h"
#include "messages/LabReport.h"
#include "messages/TaskCode.h"
#include "model/Hardware.h"
#include "model/NoteBook.h"
#include "model/Settings.h"
#include "support/ServerBench.h"

#include <QtTest>

#include <functional>
#include <memory>

namespace {

using LabBench::configure;
using LabBench::Wait;
using Fill = std::function<void(LabTask&)>;
// Acts on the bench once the jig is in place, before the task is sent.
using Setup = std::function<void(SimulatedInstrument&, SimulatedJig&)>;
// Looks at the units once the test has ended.
using Check = std::function<void(SimulatedInstrument&)>;

constexpr quint8 TAB = Hardware::Transmitter::Command::TAB;

// Two digits are a minimum, not a limit, so callers split 16-bit values into bytes first.
QString hex(uint value)
{
    return QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0'));
}

// The high byte goes first: 205 gives "1 TSet 00 cd", 300 gives "1 TSet 01 2c" and 2047 gives "1
// TSet 07 ff".
QString index(uint voltageIndex)
{
    return QStringLiteral("1 TSet %1 %2").arg(hex(voltageIndex >> 8), hex(voltageIndex & 0xFF));
}

// Listed by rising unit, as LabBench::commands() sorts a run of one command whatever order it was
// written in.
QStringList pings()
{
    QStringList commands;
    for (int unit = 0; unit <= 7; ++unit)
        commands << QStringLiteral("%1 Ping").arg(unit);
    return commands;
}

// One pulse, its burst read while it drives.
QStringList pulse(bool positive, uint samples)
{
    // The sample count is split high byte first, so 2 samples give "ff RStart 00 02". The burst
    // stands before the stop because the line is read only while it is driven.
    return {positive ? "1 TAB" : "1 TBA", "ff RStart " + hex(samples >> 8) + " " + hex(samples & 0xFF), "1 TStop",
            "1 TDischarge"};
}

// Tests 7 and 11: every pair of the list on row 0, driven both ways.
QStringList pairs(const QVector<QPair<uint, uint>>& list, uint voltageIndex, uint samples, const QString& rate)
{
    // The three receivers switched off form one run; receiver 4 comes after them because its
    // argument differs, which starts a new run.
    QStringList commands = pings();
    commands << "5 RSet 00" << "6 RSet 00" << "7 RSet 00" << "4 RSet 01" << "4 RRate " + rate << index(voltageIndex)
             << "2 SReset" << "3 SReset";
    // The two SCfg lines differ in their relay, so they are never sorted as one run and must stand
    // in the order written, lower relay first. Each pair takes 14 lines; with 16 before and 2
    // after, the six pairs of relays 4 to 7 make 102.
    for (const auto& pair : list) {
        commands << configure(0, pair.first) << configure(0, pair.second) << "2 SApply" << "3 SApply"
                 << pulse(true, samples) << pulse(false, samples) << "2 SReset" << "3 SReset";
    }
    // The transmitter is stopped and discharged once more after the last pair, in addition to the
    // stop within each pulse.
    return commands << "1 TStop" << "1 TDischarge";
}

// The lower relay moves slowest: 4 to 7 gives 4-5, 4-6, 4-7, 5-6, 5-7, 6-7. The interrupted rows
// rely on this order to name the pair at a given pulse. Equal bounds give an empty list.
QVector<QPair<uint, uint>> everyPair(uint first, uint last)
{
    QVector<QPair<uint, uint>> list;
    for (uint i = first; i < last; ++i) {
        for (uint j = i + 1; j <= last; ++j)
            list.append({i, j});
    }
    return list;
}

// One pair fewer than there are relays: 0 to 33 gives 33 pairs, from 0-1 to 32-33.
QVector<QPair<uint, uint>> adjacentPairs(uint first, uint last)
{
    QVector<QPair<uint, uint>> list;
    for (uint i = first; i < last; ++i)
        list.append({i, i + 1});
    return list;
}

// All four receivers are switched off first, then receiver 5 on again, so it appears twice. Unlike
// pairs(), this sequence drives each group in the positive direction only and has no closing stop.
QStringList integrity(const QString& rate)
{
    QStringList commands = pings();
    commands << "4 RSet 00" << "5 RSet 00" << "6 RSet 00" << "7 RSet 00" << "5 RSet 01" << "5 RRate " + rate
             << "5 RSwap 00" << "2 SReset" << "3 SReset" << index(205);
    // Each group closes two neighbouring relays on row 0 and the two 16 higher on row 1: k = 18
    // takes 1 and 2 with 17 and 18, k = 32 takes 15 and 16 with 31 and 32. That makes 15 groups
    // and as many pulses.
    for (uint k = 18; k <= 32; ++k) {
        commands << configure(0, k - 17) << configure(0, k - 16) << configure(1, k - 1) << configure(1, k)
                 << "2 SApply" << "3 SApply" << pulse(true, 1) << "2 SReset" << "3 SReset";
    }
    return commands;
}

// The lines of test 8: every group at the voltage, but those listed.
QString integrityText(const QString& voltage, const QMap<uint, QString>& others = {})
{
    QString text;
    bool failed = false;
    for (uint k = 18; k <= 32; ++k) {
        const QString value = others.value(k, voltage);
        // The limit itself passes: "20000.000" is OK and "19999.996" fails. One low group is
        // enough to turn the first word of the report into FAIL.
        const bool low = value.toDouble() < 20000.0;
        failed = failed || low;
        text += QStringLiteral("\nRelays: %1 - %2 / %3 - %4, Input voltage: %5 mV [%6]")
                    .arg(k - 17)
                    .arg(k - 16)
                    .arg(k - 1)
                    .arg(k)
                    .arg(value, low ? "FAIL" : "OK");
    }
    return (failed ? "FAIL" : "OK") + text;
}

// The line starts with its own line break, so it can be added straight to the verdict. The caller
// gives both the mark and the verdict in front, and has to keep them in agreement.
QString connectorLine(uint lower, const QString& ohms, bool ok)
{
    return QStringLiteral("\nRelays: %1 - %2, Resistance: %3 Ohm [%4]")
        .arg(lower)
        .arg(lower + 1)
        .arg(ohms, ok ? "OK" : "FAIL");
}

// All four receivers read the same burst, one for each direction. The voltage index is set after
// the relays are applied, while pairs() and integrity() have it before the first relay is
// configured.
QStringList calibration(uint voltageIndex, uint samples, const QString& rate)
{
    QStringList commands = pings();
    commands << "4 RSet 01" << "5 RSet 01" << "6 RSet 01" << "7 RSet 01" << "4 RRate " + rate << "5 RRate " + rate
             << "6 RRate " + rate << "7 RRate " + rate << "4 RSwap 00" << "5 RSwap 00" << "6 RSwap 00" << "7 RSwap 00"
             << "2 SReset" << "3 SReset" << configure(1, 0) << configure(1, 33) << configure(2, 0) << configure(2, 33)
             << "2 SApply" << "3 SApply" << index(voltageIndex) << pulse(true, samples) << pulse(false, samples)
             << "2 SReset" << "3 SReset";
    return commands;
}

QString calibrationText(const QStringList& deviations)
{
    QString text;
    bool failed = false;
    for (int channel = 0; channel < deviations.size(); ++channel) {
        // Written as a negated comparison so that a deviation that is not a number counts as
        // outside: any comparison with it is false. A deviation of exactly 1.0 is still OK.
        const bool outside = !(qAbs(deviations.at(channel).toDouble()) <= 1.0);
        failed = failed || outside;
        text += QStringLiteral("\nChannel: %1, Deviation: %2 % [%3]")
                    .arg(channel + 1)
                    .arg(deviations.at(channel), outside ? "FAIL" : "OK");
    }
    return (failed ? "FAIL" : "OK") + text;
}

// Both pulses are positive; what changes between them is the receivers' inputs, swapped for the
// first reading and straight for the second. The relays stay applied throughout, so there is one
// SApply for each switch.
QStringList polarity(const QString& rate)
{
    QStringList commands = pings();
    commands << "4 RSet 00" << "6 RSet 00" << "5 RSet 01" << "7 RSet 01" << "5 RRate " + rate << "7 RRate " + rate
             << "5 RSwap 01" << "7 RSwap 01" << "2 SReset" << "3 SReset";
    for (uint row = 0; row < 3; ++row)
        commands << configure(row, 0) << configure(row, 33);
    commands << "2 SApply" << "3 SApply" << index(205) << pulse(true, 1) << "5 RSwap 00" << "7 RSwap 00"
             << pulse(true, 1) << "2 SReset" << "3 SReset";
    return commands;
}

// A reading per burst: the first value for the first burst, then the second.
SimulatedReceiver::SampleSource twoBursts(qint32 first, qint32 second)
{
    // The count is shared by all copies of the source. Each call counts as a burst, which holds
    // for one sample a burst from one receiver; the third and later calls give the second value
    // again.
    auto bursts = std::make_shared<int>(0);
    return [bursts, first, second](quint16) { return (*bursts)++ == 0 ? first : second; };
}

// The values are captured by copy because the row is run after this function has returned. The
// rows of test 11 leave the index at 0 and still expect 205 to be set, so the test does not take
// it from the task.
Fill range(uint first, uint last, uint samples = 1, uint voltageIndex = 0)
{
    return [=](LabTask& task) {
        task.setFirstRelay(uchar(first));
        task.setLastRelay(uchar(last));
        task.setSamples(quint16(samples));
        task.setVoltageIndex(quint16(voltageIndex));
    };
}

// The relay fields keep their defaults, as the expected relays of calibration() are fixed.
Fill calibrating(uint samples, uint voltageIndex)
{
    return [=](LabTask& task) {
        task.setSamples(quint16(samples));
        task.setVoltageIndex(quint16(voltageIndex));
    };
}

// The receivers on, the others off, none swapped.
Check receiversOn(const QSet<quint8>& on, quint16 voltageIndex)
{
    // The index is compared as the test left it: the stop at the end does not set it back. A
    // failed check leaves only this callable, and the test function goes on to its end.
    return [on, voltageIndex](SimulatedInstrument& instrument) {
        for (quint8 receiver = 4; receiver <= 7; ++receiver) {
            QCOMPARE(instrument.receiver(receiver)->on(), on.contains(receiver));
            QVERIFY(!instrument.receiver(receiver)->swapped());
        }
        QCOMPARE(instrument.transmitter().voltageIndex(), voltageIndex);
    };
}

// The receivers read with the offsets (counts), and from the negative pulse on
// the jig joins the two lines by one resistance more: halves of unequal size,
// both shifted.
Setup unequalHalves(const QMap<quint8, qint32>& offsets, quint8 first, quint8 second, double ohms)
{
    // The resistance is joined inside the write of the first negative pulse, so the positive burst
    // has already been read without it. In test 11, 19000 ohm beside the pair's 1000 gives 950 ohm
    // for the negative half. With several pairs, those after the first would meet it in both
    // halves.
    return [=](SimulatedInstrument& instrument, SimulatedJig& jig) {
        for (auto offset = offsets.cbegin(); offset != offsets.cend(); ++offset)
            instrument.receiver(offset.key())->setOffset(offset.value());
        // A pointer, because capturing the reference by value would copy the jig and the join
        // would then act on the copy. The test holds the jig until the bench is done.
        SimulatedJig* joined = &jig;
        LabBench::onWrite(instrument, LabBench::command(Hardware::Transmitter::Command::TBA), 1,
                          [joined, first, second, ohms] { joined->join(first, second, ohms); });
    };
}

// The reaction is set while the pulse is being written, before the RStart of the same pulse, so
// that burst is the first one the receiver leaves unanswered. Only positive pulses are counted.
void silenceAt(SimulatedInstrument& instrument, int nthPulse, quint8 receiver)
{
    SimulatedInstrument* unit = &instrument;
    LabBench::onWrite(instrument, LabBench::command(TAB), nthPulse, [unit, receiver] {
        unit->setReaction(0, receiver, Hardware::Receiver::Command::RStart, SimulatedReaction::silent());
    });
}

// The receiver named is the first one short of samples, 0xff when none
// of the burst's receivers sent any.
QString silentText(quint8 receiver, uint samples = 1)
{
    // The time in the text grows with the burst: 35 for one sample, 55 for two and 75 for three.
    // This is only the start of the error text, and interrupted() compares it as such.
    return QStringLiteral("Can not receive frame\nUsualThread::rxGet, t == %1, time.elapsed() >= t\n"
                          "[0x%2|0x4a.0xXX.0xXX.0xXX]")
        .arg(samples * 20 + 15)
        .arg(hex(receiver));
}

} // namespace

// Qt Test keeps the columns as QVariant values, which needs these types declared. The macro
// specialises a Qt template and therefore has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Fill)
Q_DECLARE_METATYPE(Setup)
Q_DECLARE_METATYPE(Check)
Q_DECLARE_METATYPE(QList<Wait>)

// The cable, connector and receiver tests on their jigs, sound and with the
// defect, end to end over the task channel.
class tst_LabCableTests : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void verdicts_data();
    void verdicts();
    void interrupted_data();
    void interrupted();
};

// Called before each data row. The settings object is one for the process, so a row at 60 samples
// per second would otherwise pass its rate on to the next one.
void tst_LabCableTests::init()
{
    Settings::instance()->setSixtySamplesPerSecond(false);
}

// Runs after a failed row too, where verdicts() has returned early with the setting still on.
void tst_LabCableTests::cleanup()
{
    Settings::instance()->setSixtySamplesPerSecond(false);
}

// Each row must give its values in the order of these columns, and QFETCH finds them by the same
// names. An empty list of commands means that the frames are not compared, an empty list of waits
// that no gap is measured.
void tst_LabCableTests::verdicts_data()
{
    QTest::addColumn<int>("test");
    QTest::addColumn<bool>("withFault");
    QTest::addColumn<Fill>("fill");
    QTest::addColumn<bool>("sixty");
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<QString>("note");
    QTest::addColumn<QList<Wait>>("waits");
    QTest::addColumn<Check>("check");

    // A callable that does nothing, since verdicts() calls the setup without asking whether it is
    // set and an empty std::function would throw. An empty Fill is allowed: LabBench::task() skips
    // it.
    const Setup none = [](SimulatedInstrument&, SimulatedJig&) {};
    // Only receiver 4 stays on, at the highest index the rows use.
    const Check insulationLeft = receiversOn({4}, 2047);

    // Test 7: a pair gives a line only below 1 Mohm.
    QTest::newRow("7 on its jig")
        << 7 << false << range(4, 7, 2, 2047) << false << none << "OK" << pairs(everyPair(4, 7), 2047, 2, "00")
        << "A - B: 6 - 7"
        << QList<Wait>{{"3 SReset", "2 SCfg 00 04", 20},
                       {"2 SApply", "1 TAB", 10},
                       {"1 TAB", "ff RStart 00 02", 40},
                       {"1 TDischarge", "1 TBA", 20},
                       {"3 SApply", "2 SReset", 10 + 2 * (40 + 20)}}
        << insulationLeft;
    // Six pairs are driven but one line is reported: the other five lie above the limit and leave
    // no trace in the text. The note still names 6 - 7, the last pair driven and not the failing
    // one.
    QTest::newRow("7 with the leaky pair")
        << 7 << true << range(4, 7, 1, 2047) << false << none << "FAIL\nRelays: 5 - 6, Resistance: 249.700 kOhm [FAIL]"
        << pairs(everyPair(4, 7), 2047, 1, "00") << "A - B: 6 - 7" << QList<Wait>() << insulationLeft;
    // Each leak lies beside a path over the other one and two insulations:
    // a little above its own value; every other pair sees some 100 Mohm.
    QTest::newRow("7 with two leaks, lines only below the limit")
        << 7 << true << range(4, 7, 1, 2047) << false
        << Setup([](SimulatedInstrument&, SimulatedJig& jig) { jig.join(4, 7, 400000.0); })
        << "FAIL\nRelays: 4 - 7, Resistance: 399.616 kOhm [FAIL]\nRelays: 5 - 6, Resistance: 249.551 kOhm [FAIL]"
        << QStringList() << "A - B: 6 - 7" << QList<Wait>() << insulationLeft;
    // Rate 01 goes with the 60 per second setting. With the receiver's rate status at 1, the index
    // may follow the rate command only after 100 ms. 300 is 0x012c, hence "1 TSet 01 2c".
    QTest::newRow("7 over one pair at 60 per second, a rate change settles")
        << 7 << false << range(5, 6, 3, 300) << true
        << Setup([](SimulatedInstrument& instrument, SimulatedJig&) { instrument.receiver(4)->setRateStatus(1); })
        << "OK" << pairs({{5, 6}}, 300, 3, "01") << "A - B: 5 - 6"
        << QList<Wait>{{"4 RRate 01", "1 TSet 01 2c", 100}, {"1 TAB", "ff RStart 00 03", 40}}
        << receiversOn({4}, 300);
    // 2.4 mA of offset; the negative pulse meets a second leak: 3.4012 and
    // 0.3988 mA, both positive. Only half their difference gives 166.533
    // kohm; the positive half alone gives 73.503, the negative 626.881, the
    // mean of the halves 131.579 and the difference not halved 83.267 kohm.
    QTest::newRow("7 with the leaky pair, an offset and unequal halves")
        << 7 << true << range(5, 6, 1, 2047) << false << unequalHalves({{4, 12000}}, 5, 6, 250000.0)
        << "FAIL\nRelays: 5 - 6, Resistance: 166.533 kOhm [FAIL]" << pairs({{5, 6}}, 2047, 1, "00")
        << "A - B: 5 - 6" << QList<Wait>() << receiversOn({4}, 2047);
    // Without output nothing flows: 0 / 0 is no resistance below the limit.
    QTest::newRow("7 at index 0 on the leaky pair") << 7 << true << range(5, 6, 1, 0) << false << none << "OK"
                                                   << pairs({{5, 6}}, 0, 1, "00") << "A - B: 5 - 6" << QList<Wait>()
                                                   << receiversOn({4}, 0);

    // Test 8: every group's line, the clipped pulse at the limit passing.
    const Check integrityLeft = receiversOn({5}, 205);
    // All 15 groups read exactly the limit. The note names the row 0 relays of the last group, k =
    // 32.
    QTest::newRow("8 on its jig")
        << 8 << false << Fill() << false << none << integrityText("20000.000") << integrity("00") << "A - B: 15 - 16"
        << QList<Wait>{{"5 RSwap 00", "2 SReset", 10},
                       {"3 SReset", "1 TSet 00 cd", 20},
                       {"2 SApply", "1 TAB", 10},
                       {"1 TDischarge", "2 SReset", 20}}
        << integrityLeft;
    // Groups 20 and 21 take relays 3-4 / 19-20 and 4-5 / 20-21. They share relays 4 and 20, so a
    // single broken line shows in both, while every other group still reads the full voltage.
    QTest::newRow("8 with a broken line")
        << 8 << true << Fill() << false << none
        << integrityText("20000.000", {{20, "0.000"}, {21, "0.000"}}) << integrity("00") << "A - B: 15 - 16"
        << QList<Wait>() << integrityLeft;
    // One count less than the 8000000 that make 20000 mV. At 400 counts per mV this is 0.0025 mV
    // below the limit, and all groups fail.
    QTest::newRow("8 just below the limit, at 60 per second")
        << 8 << false << Fill() << true << Setup([](SimulatedInstrument& instrument, SimulatedJig&) {
               instrument.receiver(5)->setSamples([](quint16) { return 7999999; });
           })
        << integrityText("19999.996") << integrity("01") << "A - B: 15 - 16" << QList<Wait>() << integrityLeft;

    // Test 11: within 10 % of 1 kohm, the doubled pairs of 500 ohm.
    QString panel = "OK";
    // The doubled pairs are 1 - 2 and 31 - 32; the outermost pairs, 0 - 1 and 32 - 33, are
    // ordinary ones.
    for (uint lower = 0; lower < 33; ++lower)
        panel += connectorLine(lower, lower == 1 || lower == 31 ? "500.001" : "1000.002", true);
    const Check connectorsLeft = receiversOn({4}, 205);
    QTest::newRow("11 on its jig, the whole panel")
        << 11 << false << range(0, 33) << false << none << panel << pairs(adjacentPairs(0, 33), 205, 1, "00")
        << "A - B: 32 - 33" << QList<Wait>{{"3 SReset", "2 SCfg 00 00", 20}, {"1 TAB", "ff RStart 00 01", 40}}
        << connectorsLeft;
    // 800 ohm is 20 % below 1 kohm and fails, while its two neighbours, reported on either side of
    // it, pass.
    QTest::newRow("11 with a connector out of tolerance")
        << 11 << true << range(6, 9) << false << none
        << "FAIL" + connectorLine(6, "1000.002", true) + connectorLine(7, "800.000", false)
               + connectorLine(8, "1000.002", true)
        << pairs(adjacentPairs(6, 9), 205, 1, "00") << "A - B: 8 - 9" << QList<Wait>() << connectorsLeft;
    // Only the two end pairs count double.
    QTest::newRow("11 with 500 ohm on an ordinary pair")
        << 11 << false << range(4, 6) << false
        << Setup([](SimulatedInstrument&, SimulatedJig& jig) { jig.join(5, 6, 1000.0); })
        << "FAIL" + connectorLine(4, "1000.002", true) + connectorLine(5, "500.001", false)
        << pairs(adjacentPairs(4, 6), 205, 1, "00") << "A - B: 5 - 6" << QList<Wait>() << connectorsLeft;

    // 28 mA of offset; the negative pulse meets 950 ohm: 53.0366 and 1.6456
    // mA. Only half their difference gives 974.359 ohm; the positive half
    // alone gives 472.063, the negative 15214.292, the mean of the halves
    // 915.714 (within tolerance too) and the difference not halved 487.179
    // ohm.
    QTest::newRow("11 with an offset and unequal halves")
        << 11 << false << range(5, 6) << false << unequalHalves({{4, 140000}}, 5, 6, 19000.0)
        << "OK" + connectorLine(5, "974.359", true) << pairs({{5, 6}}, 205, 1, "00") << "A - B: 5 - 6"
        << QList<Wait>() << connectorsLeft;

    // Test 13: each channel within 1 % of 47 ohm.
    const Check calibrationLeft = receiversOn({4, 5, 6, 7}, 205);
    // The minus sign belongs to the expected text, as the reports are compared character by
    // character.
    const QString centred = calibrationText({"-0.0", "-0.0", "-0.0"});
    // Test 13 names no relay pair, so the note is expected to be empty.
    QTest::newRow("13 on its jig")
        << 13 << false << calibrating(2, 205) << false << none << centred << calibration(205, 2, "00") << QString()
        << QList<Wait>{{"7 RSwap 00", "2 SReset", 10},
                       {"3 SReset", "2 SCfg 01 00", 10},
                       {"3 SApply", "1 TSet 00 cd", 10},
                       {"1 TAB", "ff RStart 00 02", 40},
                       {"1 TDischarge", "1 TBA", 20}}
        << calibrationLeft;
    // The deviation is a ratio of voltage to current, so it stays the same at index 1, where both
    // readings are small.
    QTest::newRow("13 on its jig at the lowest index")
        << 13 << false << calibrating(1, 1) << false << none << centred << calibration(1, 1, "00") << QString()
        << QList<Wait>() << receiversOn({4, 5, 6, 7}, 1);
    // The second channel is receiver 6: channels 1 to 3 are receivers 5 to 7, and receiver 4
    // measures the current.
    QTest::newRow("13 with a receiver out of calibration, at the highest index")
        << 13 << true << calibrating(1, 2047) << false << none << calibrationText({"-0.0", "2.0", "-0.0"})
        << calibration(2047, 1, "00") << QString() << QList<Wait>() << receiversOn({4, 5, 6, 7}, 2047);
    // 47.2 / 47 is 0.43 % too high, shown as 0.4 and within 1 %; 46.06 / 47 is 2 % too low and
    // fails. Receiver 6 is left alone to show that the channels are judged one by one.
    QTest::newRow("13 at 47.2 and 46.06 ohm, at 60 per second")
        << 13 << false << calibrating(1, 205) << true << Setup([](SimulatedInstrument&, SimulatedJig& jig) {
               jig.setGain(5, 47.2 / 47.0);
               jig.setGain(7, 46.06 / 47.0);
           })
        << calibrationText({"0.4", "-0.0", "-2.0"}) << calibration(205, 1, "01") << QString() << QList<Wait>()
        << calibrationLeft;
    // Current flows but the channel reads nothing, so its resistance is 0 and its deviation
    // exactly -100 %. Only when the current is missing as well does the result stop being a
    // number.
    QTest::newRow("13 with a dead channel")
        << 13 << false << calibrating(1, 205) << false
        << Setup([](SimulatedInstrument&, SimulatedJig& jig) { jig.setGain(6, 0.0); })
        << calibrationText({"-0.0", "-100.0", "-0.0"}) << QStringList() << QString() << QList<Wait>()
        << calibrationLeft;
    // Every receiver with an offset of its own (60 mA, 1000, -500 and
    // 3000 mV), and the negative pulse through 400 ohm in place of 600: 38.7
    // and 56.0 mA through the reference. Half the difference of each
    // receiver's halves cancels both. Channel 1 shows -39.1 % with the
    // positive halves alone, 776.6 % with the negative, -75.5 % with the mean
    // of the halves, -49.8 % with the current's difference not halved.
    QTest::newRow("13 at 47.2 and 46.06 ohm, offsets and unequal halves")
        << 13 << false << calibrating(1, 205) << false << Setup([](SimulatedInstrument& instrument, SimulatedJig& jig) {
               // The inner setup is made and called at once on the same instrument and jig.
               // Joining 1200 ohm beside the 600 gives 600 * 1200 / 1800 = 400 ohm from the
               // negative pulse on. The offsets are in counts, 5000 per mA for receiver 4 and 400
               // per mV for the others.
               unequalHalves({{4, 300000}, {5, 400000}, {6, -200000}, {7, 1200000}}, SimulatedCalibrationJig::Feed,
                             SimulatedCalibrationJig::Low, 1200.0)(instrument, jig);
               jig.setGain(5, 47.2 / 47.0);
               jig.setGain(7, 46.06 / 47.0);
           })
        << calibrationText({"0.4", "-0.0", "-2.0"}) << calibration(205, 1, "00") << QString() << QList<Wait>()
        << calibrationLeft;
    // No current and no voltage: 0 / 0 fails rather than passing unseen.
    QTest::newRow("13 with nothing measured")
        << 13 << false << calibrating(1, 205) << false << Setup([](SimulatedInstrument&, SimulatedJig& jig) {
               for (const quint8 receiver : {4, 5, 6, 7})
                   jig.setGain(receiver, 0.0);
           })
        << "FAIL\nChannel: 1, Deviation: nan % [FAIL]\nChannel: 2, Deviation: nan % [FAIL]\n"
           "Channel: 3, Deviation: nan % [FAIL]"
        << QStringList() << QString() << QList<Wait>() << calibrationLeft;

    // Test 14: receivers 5 and 7 below -20 V swapped, above 20 V straight.
    const Check polarityLeft = [](SimulatedInstrument& instrument) {
        // The receivers must be straight again, although the test swaps both for its first
        // reading.
        receiversOn({5, 7}, 205)(instrument);
        QVERIFY(!ShortCircuit::instance()->shortCircuit());
    };
    const QString sound = "Input voltage: -20000.000 mV (negative), 20000.000 mV (positive) [OK]";
    // The last wait starts from "7 RSwap 00", which comes after the first pulse, so the "1 TAB"
    // found next is that of the second pulse. The gap between the first pulse and its burst is
    // covered by the wait that starts at "1 TAB".
    QTest::newRow("14 on its jig")
        << 14 << false << Fill() << false << none << "OK\nChannel: 1, " + sound + "\nChannel: 3, " + sound
        << polarity("00") << "A - B: 0 - 33"
        << QList<Wait>{{"7 RSwap 01", "2 SReset", 10},
                       {"3 SReset", "2 SCfg 00 00", 10},
                       {"3 SApply", "1 TSet 00 cd", 10},
                       {"1 TAB", "ff RStart 00 01", 40},
                       {"1 TDischarge", "5 RSwap 00", 20},
                       {"7 RSwap 00", "1 TAB", 10}}
        << polarityLeft;
    // Channel 3 is receiver 7. Its two readings have the right size but change places, so the sign
    // alone makes it fail.
    QTest::newRow("14 with a reversed receiver, at 60 per second")
        << 14 << true << Fill() << true << none
        << "FAIL\nChannel: 1, " + sound
               + "\nChannel: 3, Input voltage: 20000.000 mV (negative), -20000.000 mV (positive) [FAIL]"
        << polarity("01") << "A - B: 0 - 33" << QList<Wait>() << polarityLeft;
    // -7999600 counts at 400 per mV is -19999 mV, one short of the limit. The straight reading of
    // 8000000 is exactly at the limit and would pass, so the failure comes from the swapped half
    // alone.
    QTest::newRow("14 just short of the limit swapped")
        << 14 << false << Fill() << false << Setup([](SimulatedInstrument& instrument, SimulatedJig&) {
               instrument.receiver(5)->setSamples(twoBursts(-7999600, 8000000));
           })
        << "FAIL\nChannel: 1, Input voltage: -19999.000 mV (negative), 20000.000 mV (positive) [FAIL]\n"
           "Channel: 3, "
               + sound
        << polarity("00") << "A - B: 0 - 33" << QList<Wait>() << polarityLeft;
}

// The order matters: starting the bench clears the frame log, then the rate and the row's setup
// are applied, and only then is the task sent, so that the frames compared are those of the test.
void tst_LabCableTests::verdicts()
{
    QFETCH(int, test);
    QFETCH(bool, withFault);
    QFETCH(Fill, fill);
    QFETCH(bool, sixty);
    QFETCH(Setup, setup);
    QFETCH(QString, text);
    QFETCH(QStringList, commands);
    QFETCH(QString, note);
    QFETCH(QList<Wait>, waits);
    QFETCH(Check, check);

    ServerBench bench;
    const std::shared_ptr<SimulatedJig> jig = LabBench::jigOf(test, withFault);
    QVERIFY(LabBench::startOnJig(bench, jig));
    Settings::instance()->setSixtySamplesPerSecond(sixty);
    // The jig can be dereferenced here because startOnJig() has already refused a null one.
    setup(bench.instrument(), *jig);

    ReceivedFrame answer;
    QVERIFY(bench.perform(LabBench::task(1, test, fill), &answer, 60000));
    // The next task clears it.
    const QString lastNote = NoteBook::instance()->note();
    QCOMPARE(int(answer.code), int(TaskCode::Lab));
    LabReport report;
    report.fromByteArray(answer.body);
    QCOMPARE(report.text(), text);
    QCOMPARE(lastNote, note);

    SimulatedInstrument& instrument = bench.instrument();
    if (!commands.isEmpty())
        QCOMPARE(LabBench::commands(instrument), commands);
    // A wait that was not kept marks the test as failed but does not return from here, so the
    // state of the units is checked all the same.
    LabBench::checkWaits(instrument, waits);

    // A measured verdict, pass or fail, starts no recovery.
    QVERIFY(bench.client().staysQuiet(100));
    QVERIFY(!LabBench::recoveryRan(instrument));
    QVERIFY(instrument.transmitter().stopped());
    QVERIFY(instrument.transmitter().discharged());
    for (const quint8 identifier : Hardware::Switch::Property::HardwareIdentifiers)
        QVERIFY(instrument.switchBlock(0, identifier)->appliedConnections().isEmpty());
    // A receiver that is off is expected at rate 0 even at 60 per second: in test 8 only receiver
    // 5 has rate 1, in test 13 all four have.
    for (quint8 receiver = 4; receiver <= 7; ++receiver)
        QCOMPARE(int(instrument.receiver(receiver)->rate()), instrument.receiver(receiver)->on() && sixty ? 1 : 0);
    check(instrument);
}

// Each row tells where the test must stop: the last of its own commands and the number of pulses
// up to there. In tests 7 and 11, which drive each pair both ways, the nth positive pulse is pulse
// 2n - 1; in tests 8 and 14 the two numbers are the same.
void tst_LabCableTests::interrupted_data()
{
    QTest::addColumn<int>("test");
    QTest::addColumn<Fill>("fill");
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("lastCommand");
    QTest::addColumn<int>("pulses");

    // The receiver stops answering at the positive pulse numbered (from 1);
    // the pulses counted are those of both directions.
    const auto silent = [](int nth, quint8 receiver) {
        return Setup([nth, receiver](SimulatedInstrument& instrument, SimulatedJig&) {
            silenceAt(instrument, nth, receiver);
        });
    };
    // Pairs 4 - 5, 4 - 6, 4 - 7, then 5 - 6: the test goes no further than
    // the silent pulse, the rest of its pairs left to the recovery.
    QTest::newRow("7: receiver 4 silent at relays 5 - 6")
        << 7 << range(4, 7, 1, 2047) << silent(4, 4) << silentText(0xff) << "ff RStart 00 01" << 7;
    // The second positive pulse belongs to pair 4 - 6, after both pulses of 4 - 5, which makes 3.
    // With two samples the time in the text is 55.
    QTest::newRow("7: receiver 4 silent at relays 4 - 6, two samples")
        << 7 << range(4, 7, 2, 2047) << silent(2, 4) << silentText(0xff, 2) << "ff RStart 00 02" << 3;
    // The seventh group is k = 24, and each group has one pulse.
    QTest::newRow("8: receiver 5 silent at relays 7 - 8 / 23 - 24")
        << 8 << Fill() << silent(7, 5) << silentText(0xff) << "ff RStart 00 01" << 7;
    // The transmitter is still stopped after a failed pair.
    QTest::newRow("11: receiver 4 silent at relays 2 - 3")
        << 11 << range(0, 5) << silent(3, 4) << silentText(0xff) << "1 TDischarge" << 5;
    // The pair's failure is the one reported, also when the transmitter
    // then fails its stop.
    QTest::newRow("11: receiver 4 silent at relays 2 - 3, then the transmitter")
        << 11 << range(0, 5) << Setup([](SimulatedInstrument& instrument, SimulatedJig&) {
               SimulatedInstrument* unit = &instrument;
               // Each pulse has one burst, so the fifth RStart belongs to the positive pulse of
               // the third pair, 2 - 3. Both units fall silent within that write: the receiver's
               // failure comes first, then the stop goes unanswered and "1 TDischarge" is not
               // sent.
               LabBench::onWrite(instrument, LabBench::command(Hardware::Receiver::Command::RStart), 5, [unit] {
                   unit->setReaction(0, 4, Hardware::Receiver::Command::RStart, SimulatedReaction::silent());
                   unit->setReaction(0, 1, SimulatedReaction::silent());
               });
           })
        << silentText(0xff) << "1 TStop" << 5;
    // The other three receivers send their full burst, so receiver 6 is named instead of 0xff. For
    // three samples the time is 75, and the first pulse is also the last.
    QTest::newRow("13: receiver 6 short of one sample")
        << 13 << calibrating(3, 205) << Setup([](SimulatedInstrument& instrument, SimulatedJig&) {
               instrument.receiver(6)->setSampleSurplus(-1);
           })
        << silentText(6, 3) << "ff RStart 00 03" << 1;
    // The second positive pulse is the straight reading. Receiver 5 answers it, so the text names
    // receiver 7.
    QTest::newRow("14: receiver 7 silent at the straight reading")
        << 14 << Fill() << silent(2, 7) << silentText(7) << "ff RStart 00 01" << 2;

    const auto fault = [](int nth, bool transmitter, quint8 reason) {
        return Setup([nth, transmitter, reason](SimulatedInstrument& instrument, SimulatedJig&) {
            LabBench::faultAtPulse(instrument, nth, transmitter, reason);
        });
    };
    // The fault arrives inside the write of the pulse, so "1 TAB" is the last command and its
    // burst is not started. The error text ends with the pair noted at that moment.
    QTest::newRow("7: transmitter too hot at relays 5 - 6")
        << 7 << range(4, 7, 1, 2047) << fault(4, true, Hardware::Transmitter::Fail::HighTemperature)
        << "Transmitter detected high temperature\n"
           "Crash::crash, Hardware::Transmitter::Fail::HighTemperature == reason\nA - B: 5 - 6"
        << "1 TAB" << 7;
    // The third group is k = 20, with relays 3 and 4 on row 0; the note leaves out those on row 1.
    QTest::newRow("8: supply current too high at relays 3 - 4 / 19 - 20")
        << 8 << Fill() << fault(3, false, Hardware::SupplyManager::Fail::Current)
        << "Supply manager detected high output current\n"
           "Crash::crash, Hardware::SupplyManager::Fail::Current == reason\nA - B: 3 - 4"
        << "1 TAB" << 3;
    // Index 205 cleared the short-circuit flag.
    QTest::newRow("11: transmitter short circuit at relays 31 - 32")
        << 11 << range(30, 33) << fault(2, true, Hardware::Transmitter::Fail::ShortCircuit)
        << "Too high output power\nCrash::crash, Hardware::Transmitter::Fail::ShortCircuit == reason\nA - B: 31 - 32"
        << "1 TAB" << 3;
    // Fails at the swapped reading, before either receiver has been read.
    QTest::newRow("14: transmitter too hot")
        << 14 << Fill() << fault(1, true, Hardware::Transmitter::Fail::HighTemperature)
        << "Transmitter detected high temperature\n"
           "Crash::crash, Hardware::Transmitter::Fail::HighTemperature == reason\nA - B: 0 - 33"
        << "1 TAB" << 1;
}

// The bench still answers the task, but with an error in place of the laboratory report. The
// commands are read only after the recovery has run, and its own frames are left out of them.
void tst_LabCableTests::interrupted()
{
    QFETCH(int, test);
    QFETCH(Fill, fill);
    QFETCH(Setup, setup);
    QFETCH(QString, error);
    QFETCH(QString, lastCommand);
    QFETCH(int, pulses);

    ServerBench bench;
    // Taken without its defect, so that the row's setup is the only cause of the failure.
    const std::shared_ptr<SimulatedJig> jig = LabBench::jigOf(test, false);
    QVERIFY(LabBench::startOnJig(bench, jig));
    setup(bench.instrument(), *jig);

    ReceivedFrame answer;
    QVERIFY(bench.perform(LabBench::task(2, test, fill), &answer, 60000));
    QCOMPARE(int(answer.code), int(TaskCode::Error));
    ErrorReport report;
    report.fromByteArray(answer.body);
    // Only the beginning is compared, as more text may follow the expected lines; the full text is
    // printed on a mismatch.
    QVERIFY2(report.errorString().startsWith(error), qPrintable(report.errorString()));
    QVERIFY(!report.records().isEmpty());

    // The test went no further; the recovery sequence switched everything off.
    const QStringList commands = LabBench::commandsAfterRecovery(bench);
    // The list is empty when a check in the helper failed, and last() must not be called on an
    // empty list.
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(commands.last(), lastCommand);
    // Pulses of both directions are added up, so one pulse too many after the failure is noticed
    // even if the last command is the expected one.
    QCOMPARE(commands.count(QStringLiteral("1 TAB")) + commands.count(QStringLiteral("1 TBA")), pulses);
}

QTEST_MAIN(tst_LabCableTests)
#include "tst_labcabletests.moc"
