/*
 * Feeds CAN frames straight into Crash and compares the text it keeps as its last error. For a
 * fault message from the supply manager (identifier 0, first byte 1c) or the transmitter
 * (identifier 1, first byte 2a), crash() returns true and replaces the text. For the other frames
 * tried here it returns false and leaves the text as it was. The text also depends on two shared
 * objects, the ShortCircuit flag and the NoteBook note, which the tests set and cleanup() resets.
 */
#include "bus/ShortCircuit.h"
#include "model/NoteBook.h"
#include "server/Crash.h"

#include <QCanBusFrame>
#include <QtTest>

namespace {

const QString Note = QStringLiteral("A - B: 0:3 - 0:7");

// What the detector holds before each frame is judged, so that a frame that
// is no fault message can be seen to leave it alone.
const QCanBusFrame Primer(0, QByteArray::fromHex("1c00"));
// Ends in a line break because the note is appended behind it, and no note is set when the primer
// is judged.
const QString PrimerText = QStringLiteral("Supply manager detected invalid external supply voltage\n"
                                          "Crash::crash, Hardware::SupplyManager::Fail::Voltage == reason\n");

struct Fault
{
    const char* name;
    quint32 frameIdentifier;
    // Hex digits: the message code first, then the reason if there is one.
    const char* payload;
    // The text without its context note, with the short-circuit flag set and clear.
    QString whileSet;
    // Differs from whileSet only for the transmitter's reason 02; the other entries give the same
    // text twice.
    QString whileClear;
};

// Builds the two fixed lines of a fault text. The closing line break and the note are added in
// faultMessages_data(), where the note varies.
QString same(const char* title, const char* line)
{
    return QString::fromUtf8(title) + "\n" + QString::fromUtf8(line);
}

} // namespace

class FaultDetectorTest : public QObject
{
    Q_OBJECT

private slots:
    void faultMessages_data();
    void faultMessages();
    void framesThatAreNoFaultKeepTheLastText_data();
    void framesThatAreNoFaultKeepTheLastText();
    void cleanup();
};

// Qt Test calls this after each data row. Without it, a note or a cleared flag from one row would
// carry over into the next, and the primer text, which is compared without a note, would no longer
// match.
void FaultDetectorTest::cleanup()
{
    NoteBook::instance()->clear();
    ShortCircuit::instance()->setShortCircuit(true);
}

void FaultDetectorTest::faultMessages_data()
{
    QTest::addColumn<quint32>("frameIdentifier");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<bool>("shortCircuit");
    QTest::addColumn<QString>("note");
    QTest::addColumn<QString>("expected");

    const QString voltage = same("Supply manager detected invalid external supply voltage",
                                 "Crash::crash, Hardware::SupplyManager::Fail::Voltage == reason");
    const QString current = same("Supply manager detected high output current",
                                 "Crash::crash, Hardware::SupplyManager::Fail::Current == reason");
    const QString temperature = same("Transmitter detected high temperature",
                                     "Crash::crash, Hardware::Transmitter::Fail::HighTemperature == reason");
    const QString longPulse = same("Transmitter detected long pulse",
                                   "Crash::crash, Hardware::Transmitter::Fail::LongPulse == reason");
    // Shared by both flag states, as only the title above it changes.
    const char* shortCircuitLine = "Crash::crash, Hardware::Transmitter::Fail::ShortCircuit == reason";
    const QString discharger = same("Transmitter detected discharger failure",
                                    "Crash::crash, Hardware::Transmitter::Fail::DischargerFailure == reason");

    // An unknown reason is reported with its raw bytes in hex, and a payload that holds only the
    // message code with its size in place of the reason. Both still count as faults.
    const QList<Fault> faults = {
        {"SMOff voltage", 0, "1c00", voltage, voltage},
        {"SMOff current", 0, "1c01", current, current},
        {"SMOff unknown reason", 0, "1c07",
         same("Unknown error", "Crash::crash, hardwareIdentifier == 0x00, messageCode == 0x1c, reason == 0x07"),
         same("Unknown error", "Crash::crash, hardwareIdentifier == 0x00, messageCode == 0x1c, reason == 0x07")},
        {"SMOff without reason", 0, "1c",
         same("Unknown error", "Crash::crash, hardwareIdentifier == 0x00, messageCode == 0x1c, payloadSize == 1"),
         same("Unknown error", "Crash::crash, hardwareIdentifier == 0x00, messageCode == 0x1c, payloadSize == 1")},
        {"TOff high temperature", 1, "2a00", temperature, temperature},
        {"TOff long pulse", 1, "2a01", longPulse, longPulse},
        {"TOff short circuit", 1, "2a02", same("Transmitter detected short circuit", shortCircuitLine),
         same("Too high output power", shortCircuitLine)},
        {"TOff discharger failure", 1, "2a03", discharger, discharger},
        {"TOff unknown reason", 1, "2a04",
         same("Unknown error", "Crash::crash, hardwareIdentifier == 0x01, messageCode == 0x2a, reason == 0x04"),
         same("Unknown error", "Crash::crash, hardwareIdentifier == 0x01, messageCode == 0x2a, reason == 0x04")},
        {"TOff reason ff", 1, "2aff",
         same("Unknown error", "Crash::crash, hardwareIdentifier == 0x01, messageCode == 0x2a, reason == 0xff"),
         same("Unknown error", "Crash::crash, hardwareIdentifier == 0x01, messageCode == 0x2a, reason == 0xff")},
        {"TOff without reason", 1, "2a",
         same("Unknown error", "Crash::crash, hardwareIdentifier == 0x01, messageCode == 0x2a, payloadSize == 1"),
         same("Unknown error", "Crash::crash, hardwareIdentifier == 0x01, messageCode == 0x2a, payloadSize == 1")},
        {"bytes behind the reason are not read", 1, "2a01ff00", longPulse, longPulse},
    };

    // Twelve faults, two flag states and two note states give 48 rows, so a flag that affected
    // another reason by mistake would show up.
    for (const Fault& fault : faults) {
        for (const bool shortCircuit : {true, false}) {
            // QString() is null, not merely empty, and faultMessages() tells by that whether to
            // set a note at all.
            for (const QString& note : {QString(), Note}) {
                const QString name = QStringLiteral("%1, flag %2, %3")
                                         .arg(QString::fromUtf8(fault.name), shortCircuit ? "set" : "clear",
                                              note.isEmpty() ? "no note" : "with note");
                // For the transmitter's short circuit with the flag clear and a note, the expected
                // text is "Too high output power", the detail line and then "A - B: 0:3 - 0:7".
                QTest::newRow(qPrintable(name))
                    << fault.frameIdentifier << QByteArray::fromHex(fault.payload) << shortCircuit << note
                    << (shortCircuit ? fault.whileSet : fault.whileClear) + "\n" + note;
            }
        }
    }
}

void FaultDetectorTest::faultMessages()
{
    QFETCH(quint32, frameIdentifier);
    QFETCH(QByteArray, payload);
    QFETCH(bool, shortCircuit);
    QFETCH(QString, note);
    QFETCH(QString, expected);

    Crash crash;
    // Leaves a text behind, so the frame under test has to replace it, not add to it.
    QVERIFY(crash.crash(Primer));
    // The text is put together inside crash(), not in lastError(), so the flag and the note must
    // be set before the next call.
    ShortCircuit::instance()->setShortCircuit(shortCircuit);
    if (!note.isNull())
        NoteBook::instance()->setNote(note);
    QVERIFY(crash.crash(QCanBusFrame(frameIdentifier, payload)));
    QCOMPARE(crash.lastError(), expected);
}

void FaultDetectorTest::framesThatAreNoFaultKeepTheLastText_data()
{
    QTest::addColumn<quint32>("frameIdentifier");
    QTest::addColumn<QByteArray>("payload");

    // The u suffix matters: Qt Test checks that a streamed value has the type of its column, here
    // quint32.
    QTest::newRow("supply manager's reply") << 0u << QByteArray::fromHex("1dff");
    QTest::newRow("supply manager, empty payload") << 0u << QByteArray();
    QTest::newRow("transmitter, empty payload") << 1u << QByteArray();
    QTest::newRow("TOff code from the supply manager") << 0u << QByteArray::fromHex("2a02");
    QTest::newRow("SMOff code from the transmitter") << 1u << QByteArray::fromHex("1c00");
    // The two codes mean a fault only from units 0 and 1, so both are tried on units 2 to 7, which
    // makes twelve rows.
    for (quint32 unit = 2; unit <= 7; ++unit) {
        QTest::newRow(qPrintable(QStringLiteral("unit %1 with the SMOff code").arg(unit)))
            << unit << QByteArray::fromHex("1c00");
        QTest::newRow(qPrintable(QStringLiteral("unit %1 with the TOff code").arg(unit)))
            << unit << QByteArray::fromHex("2a02");
    }
    // The identifier has to be compared as a whole. Taken modulo 100, both 100 and 200 would pass
    // for unit 0, the supply manager that does report faults.
    QTest::newRow("SMOff from the supply manager of electrode hub 1") << 100u << QByteArray::fromHex("1c00");
    QTest::newRow("SMOff from the supply manager of electrode hub 2") << 200u << QByteArray::fromHex("1c01");
}

void FaultDetectorTest::framesThatAreNoFaultKeepTheLastText()
{
    QFETCH(quint32, frameIdentifier);
    QFETCH(QByteArray, payload);

    Crash crash;
    QVERIFY(crash.crash(Primer));
    QCOMPARE(crash.lastError(), PrimerText);
    // Set after the primer was judged: if the next frame made crash() build its text anew, that
    // text would end in this note and differ from PrimerText.
    NoteBook::instance()->setNote(Note);
    QVERIFY(!crash.crash(QCanBusFrame(frameIdentifier, payload)));
    QCOMPARE(crash.lastError(), PrimerText);
}

QTEST_GUILESS_MAIN(FaultDetectorTest)
#include "tst_faultdetector.moc"
