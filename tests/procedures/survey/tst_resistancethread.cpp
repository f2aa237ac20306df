/*
 * Performs resistance tasks on a simulated instrument and checks that an electrode's answer is the
 * smallest resistance among the pairs it forms with its neighbours. The expected pairs, the note
 * written for each and the resistance are compared with the frames written and with the simulated
 * field. Callbacks on the instrument's writes act at the start of a pulse: they change contacts,
 * spoil a factor or inject a fault while a chosen pair is driven. Refusals and failures are
 * compared by their exact error text. The factors and the note live in shared instances, not in
 * the bench.
 */
#include "SimulatedField.h"
#include "SimulatedInstrument.h"
#include "SimulatedReceiver.h"
#include "SimulatedSupplyManager.h"
#include "SimulatedTransmitter.h"
#include "messages/ResistanceReport.h"
#include "messages/ResistanceTask.h"
#include "messages/TaskCode.h"
#include "model/Factors.h"
#include "model/Hardware.h"
#include "model/NoteBook.h"
#include "support/FailureChecks.h"
#include "support/FieldBench.h"
#include "support/FrameWaits.h"
#include "support/TaskFrames.h"

#include <QtTest>

#include <functional>
#include <limits>
#include <memory>

namespace {

using Pairs = QVector<QPair<quint8, quint8>>;
using Contacts = QMap<quint8, double>;
using Setup = std::function<void(FieldBench&)>;

// The answer when no pair gives a usable resistance. It is compared for equality, not within a
// tolerance.
constexpr float NoContact = std::numeric_limits<float>::max();
constexpr quint8 OutputCurrentReceiver = 4;

ResistanceTask resistanceTask(quint32 identifier, quint8 hub, quint8 electrode)
{
    ResistanceTask task;
    task.setIdentifier(identifier);
    task.setHubElectrode(HubElectrode(hub, electrode));
    return task;
}

// The frame id is compared as well as the code, so a frame with another id that happens to carry
// the same code is not taken for a pulse.
bool isPositivePulse(const QCanBusFrame& frame)
{
    return frame.frameId() == 1 && TaskFrames::codeOf(frame) == Hardware::Transmitter::Command::TAB;
}

bool isPulse(const QCanBusFrame& frame)
{
    return isPositivePulse(frame)
           || (frame.frameId() == 1 && TaskFrames::codeOf(frame) == Hardware::Transmitter::Command::TBA);
}

// Changes just the relays in the map and leaves the others as they are. Undoing a change therefore
// needs a map that names the same relays again.
void setContacts(SimulatedField& field, const Contacts& contacts)
{
    for (auto contact = contacts.cbegin(); contact != contacts.cend(); ++contact)
        field.setContactResistanceOf(contact.key(), contact.value());
}

// The row-0 relays of the switch commands, two a pair.
Pairs pairsOf(const SimulatedInstrument& instrument)
{
    // Relays written as 4, 5, 5, 6 become the pairs (4, 5) and (5, 6), in the order they were
    // driven.
    Pairs pairs;
    QVector<quint8> relays;
    for (const TaskFrames::Written& written : TaskFrames::written(instrument, Hardware::Switch::Command::SCfg)) {
        const QByteArray arguments = TaskFrames::argumentsOf(written.frame);
        // The first argument is the row and the second the relay. Connections of other rows are
        // passed over, as they would upset the grouping by two.
        if (arguments.at(0) == 0)
            relays.append(quint8(arguments.at(1)));
    }
    for (int i = 0; i + 1 < relays.size(); i += 2)
        pairs.append(qMakePair(relays.at(i), relays.at(i + 1)));
    // A relay left without a partner is paired with 255, which no expected pair contains, so the
    // comparison fails visibly instead of losing the relay.
    if (relays.size() % 2 != 0)
        pairs.append(qMakePair(relays.last(), quint8(255)));
    return pairs;
}

// Builds the text that the server keeps as its note while a pair is driven, such as "A - B: 4 -
// 5".
QStringList notesOf(const Pairs& pairs)
{
    QStringList notes;
    for (const auto& pair : pairs)
        notes << QStringLiteral("A - B: %1 - %2").arg(pair.first).arg(pair.second);
    return notes;
}

// The receiver's factor on the server's side becomes not a number for the
// pulses of the given pairs (counted from 1), so that their current and
// resistance are not numbers either.
void spoilPairs(SimulatedInstrument& instrument, const QSet<int>& spoiled)
{
    // The callback runs long after this function has returned, so the count is shared and captured
    // by value. Copies of the callback then still count together.
    auto pair = std::make_shared<int>(0);
    // A positive pulse opens each pair, so counting those counts pairs, and the factor chosen here
    // also holds for the negative half. With pair 2 spoiled, the pulse of pair 3 puts the true
    // factor back.
    TaskFrames::onEveryWrite(instrument, isPositivePulse, [pair, spoiled](const QCanBusFrame&) {
        ++*pair;
        Factors::instance()->addHardwareIdentifierFactor(
            OutputCurrentReceiver, spoiled.contains(*pair) ? std::numeric_limits<float>::quiet_NaN()
                                                           : SimulatedField::OutputCurrentFactor);
    });
}

// An ordinary resistance may be off by 1 percent, about 26 ohm at 2631. A measured value that is
// not a number fails both branches, because its comparisons are false.
void checkResistance(float measured, float expected)
{
    // Exactly the largest finite float, which clients read as no contact.
    if (expected == NoContact)
        QVERIFY2(measured == NoContact, qPrintable(QString::number(double(measured), 'g', 9)));
    else
        QVERIFY2(qAbs(measured - expected) <= 0.01f * expected,
                 qPrintable(QStringLiteral("%1, expected %2").arg(measured).arg(expected)));
}

} // namespace

Q_DECLARE_METATYPE(Contacts)
Q_DECLARE_METATYPE(Pairs)
Q_DECLARE_METATYPE(Setup)

class tst_ResistanceThread : public QObject
{
    Q_OBJECT

private slots:
    // Each test slot is run once for every row of its _data slot, with a bench of its own each
    // time.
    void refusals_data();
    void refusals();
    void contactResistances_data();
    void contactResistances();
    void aPairThatIsNotANumberNeverBecomesTheMinimum_data();
    void aPairThatIsNotANumberNeverBecomesTheMinimum();
    void failures_data();
    void failures();
};

// The columns are int because the literals streamed into the rows are int, and Qt Test requires
// the types to match. The test narrows them to quint8.
void tst_ResistanceThread::refusals_data()
{
    QTest::addColumn<int>("hub");
    QTest::addColumn<int>("electrode");
    QTest::addColumn<QString>("diagnostic");

    QTest::newRow("hub not in use")
        << 1 << 5 << "ResistanceThread::validateTask, hub == 1, !Assistant::validateHub(hub)";
    // One beyond electrode 33, which a row of contactResistances measures.
    QTest::newRow("electrode beyond the relays")
        << 0 << 34 << "ResistanceThread::validateTask, electrode == 34, !Assistant::validateSwitchRelay(electrode)";
    // Both values are wrong and the hub is the one named, so its check comes first.
    QTest::newRow("hub before electrode")
        << 255 << 255 << "ResistanceThread::validateTask, hub == 255, !Assistant::validateHub(hub)";
}

void tst_ResistanceThread::refusals()
{
    QFETCH(int, hub);
    QFETCH(int, electrode);
    QFETCH(QString, diagnostic);

    FieldBench bench;
    QVERIFY(bench.start());
    FailureChecks::checkRefused(bench, resistanceTask(0x6001, quint8(hub), quint8(electrode)),
                                QStringLiteral("Invalid task\n") + diagnostic);
}

// Electrodes 0 and 33 are paired with 1, 16, 17 and 32. The electrodes between them are paired
// with their two neighbours, except that 1 and 32 are never paired with the ends: 1 takes 2 and 3,
// and 32 takes 31 and 30. The rows raise the contact of one neighbour so that the smallest pair is
// known beforehand and is not always the first or the last.
void tst_ResistanceThread::contactResistances_data()
{
    QTest::addColumn<int>("electrode");
    QTest::addColumn<Contacts>("contacts");
    QTest::addColumn<QList<int>>("broken");
    QTest::addColumn<Pairs>("pairs");
    // The pair whose resistance is the smallest; none: no pair drives a current.
    QTest::addColumn<Pairs>("smallest");
    // The transmitter and the current receiver report their settings as changes.
    QTest::addColumn<bool>("changes");
    // Counts the current receiver adds to every reading.
    QTest::addColumn<int>("offset");
    // Contacts that change while the negative half drives, back at each
    // positive half.
    QTest::addColumn<Contacts>("negativeHalf");

    // Contact 1 at 5000 ohm spoils the first pair, and the rising values of 16, 17 and 32 leave
    // (0, 16) the smallest. Taking the first or the last pair would fail here.
    QTest::newRow("electrode 0, neighbour 1 raised, settings changed")
        << 0 << Contacts{{1, 5000.0}, {16, 1300.0}, {17, 1600.0}, {32, 1900.0}} << QList<int>{}
        << Pairs{{0, 1}, {0, 16}, {0, 17}, {0, 32}} << Pairs{{0, 16}} << true << 0 << Contacts{};
    // Contact 0 is set to just 10 ohm, so a pair with it would win at once and show in the answer
    // as well as in the list of pairs.
    QTest::newRow("electrode 1, neighbour 2 raised, never paired with 0")
        << 1 << Contacts{{0, 10.0}, {2, 5000.0}} << QList<int>{} << Pairs{{1, 2}, {1, 3}} << Pairs{{1, 3}}
        << false << 0 << Contacts{};
    QTest::newRow("electrode 5, neighbour 4 raised")
        << 5 << Contacts{{4, 5000.0}} << QList<int>{} << Pairs{{4, 5}, {5, 6}} << Pairs{{5, 6}}
        << false << 0 << Contacts{};
    // The mirror of the row before: there the second pair was the smaller, here the first, so a
    // later and larger value must not replace the minimum.
    QTest::newRow("electrode 5, neighbour 6 raised, settings changed")
        << 5 << Contacts{{6, 5000.0}} << QList<int>{} << Pairs{{4, 5}, {5, 6}} << Pairs{{4, 5}}
        << true << 0 << Contacts{};
    // Electrode 33 is the bait here, with 10 ohm. The nearer neighbour is driven first, so (31,
    // 32) comes before (30, 32), and in both the lower relay is written first.
    QTest::newRow("electrode 32, neighbour 31 raised, never paired with 33")
        << 32 << Contacts{{31, 5000.0}, {33, 10.0}} << QList<int>{} << Pairs{{31, 32}, {30, 32}} << Pairs{{30, 32}}
        << false << 0 << Contacts{};
    QTest::newRow("electrode 33, neighbour 1 raised")
        << 33 << Contacts{{1, 5000.0}, {16, 1900.0}, {17, 1300.0}, {32, 1600.0}} << QList<int>{}
        << Pairs{{1, 33}, {16, 33}, {17, 33}, {32, 33}} << Pairs{{17, 33}} << false << 0 << Contacts{};
    // Both pairs are still driven, and with no current in either the answer is the largest float.
    QTest::newRow("broken electrode: no current at all, settings changed")
        << 5 << Contacts{} << QList<int>{5} << Pairs{{4, 5}, {5, 6}} << Pairs{} << true << 0 << Contacts{};
    // The pair with the broken neighbour has no resistance to offer, so the other one wins even
    // with a raised contact.
    QTest::newRow("broken neighbour")
        << 5 << Contacts{{6, 3000.0}} << QList<int>{4} << Pairs{{4, 5}, {5, 6}} << Pairs{{5, 6}}
        << false << 0 << Contacts{};
    // 4 mA of offset and contact 4 at 1000 ohm for the positive half, 3000
    // for the negative: pair (4, 5) reads 4 + 6.33 and 4 - 3.14 mA, pair
    // (5, 6) 4 + 2.09 and 4 - 2.09 mA. Only half their difference gives
    // 2631 ohm; a half alone gives 1206 or 6512, the mean of the halves
    // 2226, the difference not halved 1316.
    QTest::newRow("electrode 5, an offset and unequal halves")
        << 5 << Contacts{{6, 5000.0}} << QList<int>{} << Pairs{{4, 5}, {5, 6}} << Pairs{{4, 5}} << false << 20000
        << Contacts{{4, 3000.0}};
}

// Works out the expected resistance from the field first, then performs the task with a callback
// that records the notes and swaps the contacts, and last compares the answer and the frames.
void tst_ResistanceThread::contactResistances()
{
    QFETCH(int, electrode);
    QFETCH(Contacts, contacts);
    QFETCH(QList<int>, broken);
    QFETCH(Pairs, pairs);
    QFETCH(Pairs, smallest);
    QFETCH(bool, changes);
    QFETCH(int, offset);
    QFETCH(Contacts, negativeHalf);

    FieldBench bench;
    QVERIFY(bench.start());
    // Setting the one receiver is enough, as the task turns on no other, which is checked further
    // down.
    if (changes) {
        bench.instrument().transmitter().setSetStatus(1);
        bench.instrument().receiver(OutputCurrentReceiver)->setRateStatus(1);
    }
    bench.instrument().receiver(OutputCurrentReceiver)->setOffset(offset);
    SimulatedField& field = bench.field();
    for (const int relay : broken)
        field.setBroken(quint8(relay));
    // The positive half's contacts, also of those the negative half changes.
    Contacts positiveHalf = contacts;
    // Adds the positive half's value of each relay that the negative half changes, from the row if
    // it names the relay, else from the field. In the offset row contact 4 is not in the row's
    // contacts, so its value is read from the field. Without this entry the change to 3000 ohm
    // would never be undone.
    for (auto contact = negativeHalf.cbegin(); contact != negativeHalf.cend(); ++contact)
        positiveHalf.insert(contact.key(), contacts.value(contact.key(), field.contactResistanceOf(contact.key())));
    setContacts(field, positiveHalf);
    float expected = NoContact;
    // With no smallest pair, the expected value stays at no contact.
    if (!smallest.isEmpty()) {
        const quint8 a = smallest.first().first;
        const quint8 b = smallest.first().second;
        const double positive = field.resistanceOf(a, b);
        // The field is switched to the negative half just long enough to be asked, then put back,
        // so that the task starts from the positive half. In the offset row the two resistances
        // are about 1970 and 3970 ohm, which combine to about 2630. With equal halves the formula
        // gives back the resistance itself.
        setContacts(field, negativeHalf);
        const double negative = field.resistanceOf(a, b);
        setContacts(field, positiveHalf);
        // The pair's current is half the difference of the halves' readings:
        // the mean of the two currents, whatever the offset.
        expected = float(2.0 / (1.0 / positive + 1.0 / negative));
    }
    // The note of each pair as the fault detector would read it, at the
    // moment its current starts.
    auto notes = std::make_shared<QStringList>();
    // The callback captures by value, so it takes a pointer to reach the bench's own field.
    SimulatedField* ground = &field;
    TaskFrames::onEveryWrite(bench.instrument(), isPulse,
                             [notes, ground, positiveHalf, negativeHalf](const QCanBusFrame& frame) {
                                 const bool positive = isPositivePulse(frame);
                                 // One note is taken for each pair, at its positive pulse. The
                                 // note must already be in place by then, or a fault during that
                                 // pulse would be put down to the wrong pair.
                                 if (positive)
                                     notes->append(NoteBook::instance()->note());
                                 // The contacts are set at each pulse, so the next pair finds the
                                 // positive half's values again.
                                 setContacts(*ground, positive ? positiveHalf : negativeHalf);
                             });

    // Has to exist before the task is performed, as the last wait is measured up to the sending of
    // the report.
    const FrameWaits::ReportClock reported(bench);
    ReceivedFrame answer;
    QVERIFY(bench.perform(resistanceTask(0x6100, 0, quint8(electrode)), &answer));
    QCOMPARE(int(answer.code), int(TaskCode::Resistance));
    ResistanceReport report;
    report.fromByteArray(answer.body);
    QCOMPARE(report.identifier(), 0x6100u);
    checkResistance(report.resistance(), expected);

    SimulatedInstrument& instrument = bench.instrument();
    // Order counts as well as content, both here and for the notes.
    QCOMPARE(pairsOf(instrument), pairs);
    QCOMPARE(*notes, notesOf(pairs));
    // Both polarities of every pair, at the smallest voltage index only.
    QCOMPARE(TaskFrames::written(instrument, Hardware::Transmitter::Command::TAB).size(), pairs.size());
    QCOMPARE(TaskFrames::written(instrument, Hardware::Transmitter::Command::TBA).size(), pairs.size());
    const QVector<TaskFrames::Written> sets = TaskFrames::written(instrument, Hardware::Transmitter::Command::TSet);
    // The voltage is set once and kept for all the pairs. The two bytes 0x00 and 0x66 are index
    // 102, high byte first.
    QCOMPARE(sets.size(), 1);
    QCOMPARE(TaskFrames::argumentsOf(sets.first().frame), QByteArray::fromHex("0066"));
    QCOMPARE(TaskFrames::unitsTurnedOn(instrument, Hardware::Receiver::Command::RSet), QSet<quint8>{4});
    QVERIFY(instrument.transmitter().stopped());
    QVERIFY(instrument.transmitter().discharged());
    instrument.clearWriteFailure();

    // The settles of the switches, the start of each pulse and the
    // discharge after it.
    using namespace FrameWaits;
    using namespace Hardware;
    const Match reset = code(Switch::Command::SReset);
    const Match start = code(Receiver::Command::RStart);
    // The frames run from reset to voltage, switches, apply, positive pulse and burst, then
    // negative pulse and burst. A reset can be followed by three things, and each has its entry:
    // the voltage setting at the start, the next pair's switches, or the report after the last
    // pair.
    QList<Wait> waits = {{"switches reset", reset, code(Transmitter::Command::TSet), 10},
                         {"switches applied", code(Switch::Command::SApply), code(Transmitter::Command::TAB), 10},
                         {"positive pulse settles", code(Transmitter::Command::TAB), start, 40},
                         {"negative pulse settles", code(Transmitter::Command::TBA), start, 40},
                         {"discharged", code(Transmitter::Command::TDischarge), anyFrame(), 20},
                         // Between two pairs and after the last.
                         {"pair's switches reset", reset, code(Switch::Command::SCfg), 10},
                         {"switches reset at the end", reset, reportSent(), 10}};
    // A rate that was changed adds 100 ms before the first reset, and a changed voltage adds 10 ms
    // before the first switch command.
    if (changes)
        waits += {{"sample rate changed", code(Receiver::Command::RRate), reset, 100},
                  {"voltage set", code(Transmitter::Command::TSet), code(Switch::Command::SCfg), 10}};
    FrameWaits::checkWaits(TaskFrames::written(instrument), waits, &reported);
}

// A smallest pair is given for each position of the spoiled one, because a value that is not a
// number does different harm as the first, a middle or the last candidate.
void tst_ResistanceThread::aPairThatIsNotANumberNeverBecomesTheMinimum_data()
{
    QTest::addColumn<QSet<int>>("spoiled");
    QTest::addColumn<Pairs>("smallest");

    // Electrode 0's pairs (0, 1), (0, 16), (0, 17), (0, 32), in rising order
    // of their resistances on the untouched field.
    QTest::newRow("second pair") << QSet<int>{2} << Pairs{{0, 1}};
    QTest::newRow("last pair") << QSet<int>{4} << Pairs{{0, 1}};
    // The hardest case for a running minimum: if the first value were kept although it is not a
    // number, no later comparison with it would be true and it would stay to the end.
    QTest::newRow("first pair") << QSet<int>{1} << Pairs{{0, 16}};
    QTest::newRow("every pair: no contact") << QSet<int>{1, 2, 3, 4} << Pairs{};
}

void tst_ResistanceThread::aPairThatIsNotANumberNeverBecomesTheMinimum()
{
    QFETCH(QSet<int>, spoiled);
    QFETCH(Pairs, smallest);

    FieldBench bench;
    QVERIFY(bench.start());
    // Put in place before the task, so that the count starts with the first pair. Electrode 0 is
    // used because it has four pairs.
    spoilPairs(bench.instrument(), spoiled);
    ReceivedFrame answer;
    QVERIFY(bench.perform(resistanceTask(0x6200, 0, 0), &answer));
    bench.instrument().clearWriteFailure();
    // The last pair may have left the factor not a number, as it does when pair 4 is spoiled. The
    // factors are shared, so the true one is put back before the comparisons below can end the
    // test.
    Factors::instance()->addHardwareIdentifierFactor(OutputCurrentReceiver, SimulatedField::OutputCurrentFactor);
    QCOMPARE(int(answer.code), int(TaskCode::Resistance));
    ResistanceReport report;
    report.fromByteArray(answer.body);
    checkResistance(report.resistance(),
                    smallest.isEmpty()
                        ? NoContact
                        : float(bench.field().resistanceOf(smallest.first().first, smallest.first().second)));
}

// The errors of the two supply rows begin with "Low ", and failures() relies on that to tell them
// from the others.
void tst_ResistanceThread::failures_data()
{
    QTest::addColumn<int>("electrode");
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<QString>("error");

    QTest::newRow("low external supply, before any receiver")
        << 5 << Setup([](FieldBench& bench) { bench.instrument().supplyManager(0)->setExternalSupplyVoltage(10999); })
        << "Low external supply voltage\nResistanceThread::checkHead, extSupplyVoltage == 10999, "
           "extSupplyVoltage < Hardware::SupplyManager::Property::MinSupplyVoltage";
    QTest::newRow("low internal supply")
        << 5 << Setup([](FieldBench& bench) { bench.instrument().supplyManager(0)->setInternalSupplyVoltage(10963); })
        << "Low internal supply voltage\nResistanceThread::checkHead, intSupplyVoltage == 10963, "
           "intSupplyVoltage < Hardware::SupplyManager::Property::MinSupplyVoltage";
    QTest::newRow("a sample short while the current flows")
        << 5
        << Setup([](FieldBench& bench) { bench.instrument().receiver(OutputCurrentReceiver)->setSampleSurplus(-1); })
        << "Can not receive frame\nUsualThread::rxGet, t == 55, time.elapsed() >= t\n[0x04|0x4a.0xXX.0xXX.0xXX]";

    // A fault message while a pair's current flows names that pair.
    const auto faultAtPair = [](int pair, bool transmitter, quint8 reason) {
        // Makes a setup that injects one fault, from the transmitter or from the supply manager,
        // at the positive pulse of the given pair, counted from 1.
        return Setup([pair, transmitter, reason](FieldBench& bench) {
            SimulatedInstrument* instrument = &bench.instrument();
            auto count = std::make_shared<int>(0);
            TaskFrames::onEveryWrite(*instrument, isPositivePulse,
                                     [count, pair, transmitter, reason, instrument](const QCanBusFrame&) {
                                         // Compares for equality after counting, so the pulses of
                                         // earlier and later pairs inject nothing.
                                         if (++*count != pair)
                                             return;
                                         if (transmitter)
                                             instrument->injectTransmitterOff(reason);
                                         else
                                             instrument->injectSupplyManagerOff(reason);
                                     });
        });
    };
    // Electrode 0 drives (0, 1) first and (0, 16) second, so the note in the error must read 0 -
    // 16. The first pair's note would show that it had not been renewed.
    QTest::newRow("short circuit in the second pair of electrode 0")
        << 0 << faultAtPair(2, true, Hardware::Transmitter::Fail::ShortCircuit)
        << "Transmitter detected short circuit\nCrash::crash, Hardware::Transmitter::Fail::ShortCircuit == reason\n"
           "A - B: 0 - 16";
    // The first pair of electrode 33 is (1, 33): the note gives the lower relay first, not the
    // electrode that was asked for.
    QTest::newRow("high output current in the first pair of electrode 33")
        << 33 << faultAtPair(1, false, Hardware::SupplyManager::Fail::Current)
        << "Supply manager detected high output current\n"
           "Crash::crash, Hardware::SupplyManager::Fail::Current == reason\nA - B: 1 - 33";
}

void tst_ResistanceThread::failures()
{
    QFETCH(int, electrode);
    QFETCH(Setup, setup);
    QFETCH(QString, error);

    FieldBench bench;
    QVERIFY(bench.start());
    setup(bench);
    FailureChecks::checkFails(bench, resistanceTask(0x6300, 0, quint8(electrode)), error);
    bench.instrument().clearWriteFailure();
    // A check that fails inside the helper returns from the helper alone, so the test has to ask
    // whether it failed before going on.
    if (QTest::currentTestFailed())
        return;
    // The supplies are checked before any receiver is turned on, so a task refused for low voltage
    // must have left no receiver setting in the log.
    if (error.startsWith(QStringLiteral("Low ")))
        QVERIFY(TaskFrames::written(bench.instrument(), Hardware::Receiver::Command::RSet).isEmpty());
}

// The Q_OBJECT class lives in this source file, so its moc output is included after it.
QTEST_GUILESS_MAIN(tst_ResistanceThread)
#include "tst_resistancethread.moc"
