/*
 * Runs initialisation tasks through a ServerBench on a simulated instrument and compares the
 * report's text, the factors left in the Factors singleton, the files on the memory card and the
 * shell commands that were run. initTestCase decides once whether the card may be used and puts
 * logging shims at the front of PATH before the bench starts. init then brings instrument, card
 * and command log back to a known state ahead of each test and data row. Many tests build a task
 * with initializeTask, send it through resultOf and compare with text put together from
 * receiverLine and SupplyLine. The factors are process-wide, so they outlive a test until a later
 * task clears them.
 */
#include "messages/CancelTask.h"
#include "messages/ErrorReport.h"
#include "messages/FindReport.h"
#include "messages/FindTask.h"
#include "messages/InitializeReport.h"
#include "messages/InitializeTask.h"
#include "messages/TaskCode.h"
#include "model/Factors.h"
#include "model/Hardware.h"
#include "procedures/survey/InitializeThread.h"
#include "server/Server.h"
#include "server/Translate.h"
#include "support/ServerBench.h"

#include "SimulatedInstrument.h"
#include "SimulatedReceiver.h"
#include "SimulatedSupplyManager.h"

#include <QtTest>

#include <cstdlib>
#include <cstring>
#include <limits>

// These tests run the card's real shell commands. ctest starts the program in
// a private mount namespace of its own with a tmpfs as the card (see
// tests/CMakeLists.txt); anywhere else, what needs the card is skipped.
namespace {

const QString Card = QStringLiteral("/mnt/mmcblk0p1");
const QString Assigned = QStringLiteral("/mnt/mmcblk0p1/assigned");
const QString BenchMarker = QStringLiteral("/mnt/memorycard-bench");

// In millivolts. SupplyLine spells the same value as "12.345 V", so the two must change together.
constexpr quint16 InternalSupplyVoltage = 12345;

// The receivers' own factors on the simulated instrument.
const QMap<quint8, float> OwnFactors = {{4, 1.25f}, {5, 0.75f}, {6, 2.5f}, {7, 3.125f}};

// The defaults describe a path with no mount: an empty file system and no options, so comparing
// them with "tmpfs" or "ro" simply gives false.
struct MountPoint
{
    bool found = false;
    QString fileSystem;
    QStringList options;
};

// The mount on top at the path, from this process's own view.
MountPoint mountPoint(const QString& path)
{
    MountPoint result;
    QFile mountInfo(QStringLiteral("/proc/self/mountinfo"));
    if (!mountInfo.open(QIODevice::ReadOnly | QIODevice::Text))
        return result;
    const QStringList lines = QString::fromLocal8Bit(mountInfo.readAll()).split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        // In a line such as "36 25 0:31 / /mnt rw,relatime shared:1 - tmpfs tmpfs rw", field 4 is
        // the mount point, field 5 holds the options and the field after the "-" is the file
        // system.
        const QStringList fields = line.split(QLatin1Char(' '));
        // The number of optional fields before the "-" varies, so the file system has no fixed
        // index and is found from the separator.
        const int separator = fields.indexOf(QStringLiteral("-"));
        // The size is tested first because at(4) needs five fields, and the empty string after the
        // last newline splits into only one.
        if (fields.size() < 6 || fields.at(4) != path || separator < 0)
            continue;
        // There is no early exit: when several mounts share the path, later lines overwrite
        // earlier ones and the last one listed wins.
        result.found = true;
        result.options = fields.at(5).split(QLatin1Char(','));
        result.fileSystem = fields.value(separator + 1);
    }
    return result;
}

// Only inside the namespace that ctest prepares: a tmpfs over /mnt holding
// the marker, and a tmpfs as the card.
bool onMemoryCardBench()
{
    // The marker alone is not enough. Both mounts must be a tmpfs as well, because the tests
    // remount the card and delete a whole directory on it; a real card with another file system
    // gives false here.
    return QFile::exists(BenchMarker) && mountPoint(QStringLiteral("/mnt")).fileSystem == QLatin1String("tmpfs")
           && mountPoint(Card).fileSystem == QLatin1String("tmpfs");
}

bool cardMountedReadOnly()
{
    // Matches a whole option from the split list, so "ro" inside a longer option does not count.
    return mountPoint(Card).options.contains(QStringLiteral("ro"));
}

// A write to the card must really fail, not merely be flagged read-only.
bool cardRefusesWrites()
{
    QFile probe(Card + QStringLiteral("/probe"));
    // Opening for writing creates the file, so on a writable card the probe has to be removed
    // again.
    if (probe.open(QIODevice::WriteOnly)) {
        probe.close();
        probe.remove();
        return false;
    }
    return true;
}

// The exit code is dropped; callers look at the state of the card instead. Commands are found
// through PATH, so once initTestCase has run with a card, a mount started here is logged by its
// shim like those of the server.
void shell(const QString& command)
{
    const int exitCode = std::system(command.toLocal8Bit().constData());
    Q_UNUSED(exitCode)
}

// Puts a file on the card as an operator might have left it.
void writeCardFile(const QString& name, const QByteArray& content)
{
    // The card is kept read-only between uses, so each helper that changes it opens it for writing
    // and closes it again. Both mounts land in the command log, which is why tests empty the log
    // after preparing files.
    shell(QStringLiteral("mount -o remount,rw ") + Card);
    QDir().mkpath(Assigned);
    QFile file(Assigned + QLatin1Char('/') + name);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(content);
        file.close();
    }
    shell(QStringLiteral("mount -o remount,ro ") + Card);
}

void clearCard()
{
    shell(QStringLiteral("mount -o remount,rw ") + Card);
    QDir(Assigned).removeRecursively();
    shell(QStringLiteral("mount -o remount,ro ") + Card);
}

QStringList assignedFiles()
{
    // Hidden and system entries are included so that a stray temporary file also fails the
    // comparison, and sorting by name lets the result be compared with a fixed list.
    return QDir(Assigned).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

QByteArray cardFile(const QString& name)
{
    QFile file(Assigned + QLatin1Char('/') + name);
    // A distinct text keeps a missing file apart from an empty one, which would read as an empty
    // array.
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return file.readAll();
}

quint32 floatBits(float value)
{
    quint32 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Every task gets a fresh identifier, the first being 0x3001, so that resultOf can recognise a
// report that belongs to another task.
InitializeTask initializeTask(quint8 locale, bool reset, const QMap<unsigned char, float>& factors)
{
    static quint32 identifier = 0x3000;
    InitializeTask task;
    task.setIdentifier(++identifier);
    task.setLocale(locale);
    task.setResetAssignedFactors(reset);
    task.setHardwareIdentifiersAssignedFactors(factors);
    return task;
}

// One receiver's line in the report, with eight decimals and a star when the factor comes from the
// card. For example ("[1]RX01", 0.5f, true) gives "[1]RX01: 0.50000000 *" after a newline. The
// short names are padded to equal length, hence the space in "[1]CRX ".
QString receiverLine(const char* shortName, float factor, bool assigned = false)
{
    return QStringLiteral("\n%1: %2%3")
        .arg(QLatin1String(shortName), QString::number(double(factor), 'f', 8),
             assigned ? QStringLiteral(" *") : QString());
}

const QString SupplyLine = QStringLiteral("\nInternal supply voltage: 12.345 V");

// The text when every receiver answers with its own factor.
QString ownFactorsResult()
{
    // The receivers appear in the order of their identifiers, 4 to 7, which is also the order of
    // OwnFactors. The supply line must stay last because silentSupplyManager cuts it off the end.
    return QStringLiteral("4/4") + receiverLine("[1]CRX ", 1.25f) + receiverLine("[1]RX01", 0.75f)
           + receiverLine("[1]RX02", 2.5f) + receiverLine("[1]RX03", 3.125f) + SupplyLine;
}

// Factors is asked about one identifier at a time, so the map is built by trying 0 to 15 and
// keeping those that have a factor. The range reaches beyond the receivers so that a leftover,
// such as identifier 9, shows up in a comparison with OwnFactors.
QMap<quint8, float> installedFactors()
{
    QMap<quint8, float> factors;
    for (quint8 identifier = 0; identifier < 16; ++identifier) {
        float factor = 0.0f;
        if (Factors::instance()->hardwareIdentifierFactor(identifier, factor))
            factors.insert(identifier, factor);
    }
    return factors;
}

} // namespace

class tst_InitializeThread : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void receiversAndSupplyWithoutCard();
    void emptyTaskRunsNoCommand();
    void resetAndStoreRunSixCommandsInOrder();
    void fileNamesAndTexts();
    void assignedFactorFile_data();
    void assignedFactorFile();
    void receiverWord_data();
    void receiverWord();
    void silentReceiver();
    void internalSupplyVoltage_data();
    void internalSupplyVoltage();
    void silentSupplyManager();
    void languageOfTheNextTask();
    void cancelledInitialisation();

private:
    // Performs the task and returns its answer's code; the answer in *answer.
    int perform(const Task& task, ReceivedFrame* answer);
    QString resultOf(const InitializeTask& task);
    // The commands the shell ran since the last call, each as "name arguments".
    QStringList commandsRun();

    // Started once and shared by all tests, so each test relies on init to undo what the previous
    // one changed in the instrument.
    ServerBench m_bench;
    // Set once in initTestCase and read by REQUIRE_CARD, init and silentReceiver.
    bool m_card = false;
    // Holds the shims and their commands.log. PATH points into it, so it has to last as long as
    // the test object.
    QTemporaryDir m_shims;
    // PATH as it was before the shims were added. It is written into each shim so that the shim
    // can find the real command.
    QByteArray m_path;
};

void tst_InitializeThread::initTestCase()
{
    m_card = onMemoryCardBench();
    if (!m_card)
        qWarning("No private memory card here (needs root and unshare, as ctest provides): "
                 "the tests that use the card are skipped.");
    QVERIFY(m_shims.isValid());
    if (m_card) {
        QVERIFY(cardMountedReadOnly());
        // Every command the program runs goes through a shim that logs it and
        // then runs the real one, so the order shows while the effects happen.
        m_path = qgetenv("PATH");
        // These three names cover the commands that the tests expect. A command with another name
        // would run without being logged.
        for (const char* name : {"mount", "rm", "mkdir"}) {
            QFile shim(m_shims.filePath(QLatin1String(name)));
            QVERIFY(shim.open(QIODevice::WriteOnly));
            shim.write("#!/bin/sh\n"
                       "printf '%s\\n' \"${0##*/} $*\" >> '"
                       + m_shims.filePath(QStringLiteral("commands.log")).toLocal8Bit() + "'\n" + "PATH='" + m_path
                       + "'\n" + "exec \"${0##*/}\" \"$@\"\n");
            // Closing writes out the buffered script, and Linux refuses to execute a file that is
            // still open for writing.
            shim.close();
            QVERIFY(shim.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        }
        // The shims' directory comes first so that it wins over the system's, and it is set before
        // the bench starts so that everything the bench runs sees it.
        qputenv("PATH", m_shims.path().toLocal8Bit() + ':' + m_path);
    }
    QVERIFY(m_bench.start());
}

void tst_InitializeThread::init()
{
    // A failed task starts the recovery sequence, which refuses every task until it ends.
    QVERIFY(m_bench.waitUntilIdle());
    SimulatedInstrument& instrument = m_bench.instrument();
    // A silent unit set up by one test would otherwise stay silent in the next.
    instrument.clearReactions();
    // Also replaces the raw register word that receiverWord may have left in receiver 5.
    for (auto own = OwnFactors.constBegin(); own != OwnFactors.constEnd(); ++own)
        instrument.receiver(own.key())->setCalibrationFactor(own.value());
    instrument.supplyManager(0)->setInternalSupplyVoltage(InternalSupplyVoltage);
    // receiversAndSupplyWithoutCard compares the complete list of supply manager frames, so frames
    // of earlier tasks must not remain.
    instrument.frameLog().clear();
    if (m_card) {
        clearCard();
        // clearCard has just run two mounts through the shims; reading the log here throws them
        // away.
        commandsRun();
    }
}

void tst_InitializeThread::cleanup()
{
    // cleanup runs even after a failed check, so a test that stops while the second language is
    // set does not pass it on to the next.
    Translate::translate(0);
}

int tst_InitializeThread::perform(const Task& task, ReceivedFrame* answer)
{
    // On -1 the answer has not been filled in reliably and must not be read.
    if (!m_bench.perform(task, answer))
        return -1;
    return answer->code;
}

// Problems come back as marker texts because QVERIFY cannot be used in a function that returns a
// value. The caller's QCOMPARE then fails and prints the reason.
QString tst_InitializeThread::resultOf(const InitializeTask& task)
{
    ReceivedFrame answer;
    if (perform(task, &answer) != TaskCode::Initialize)
        return QStringLiteral("<no initialisation report>");
    InitializeReport report;
    report.fromByteArray(answer.body);
    if (report.identifier() != task.identifier())
        return QStringLiteral("<report of another task>");
    return report.result();
}

QStringList tst_InitializeThread::commandsRun()
{
    // ReadWrite creates the log when no command has run yet, and allows it to be truncated below.
    QFile log(m_shims.filePath(QStringLiteral("commands.log")));
    if (!log.open(QIODevice::ReadWrite | QIODevice::Text))
        return QStringList();
    // Skipping empty parts drops the piece after the last newline, so an empty log compares equal
    // to an empty list.
    const QStringList commands = QString::fromLocal8Bit(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Emptying the log makes the next call return only newer commands. The shims append, so they
    // carry on from the new end.
    log.resize(0);
    return commands;
}

// A macro, because QSKIP returns from the function it stands in; inside a helper it would leave
// only the helper and the test would go on. The do-while makes it a single statement.
#define REQUIRE_CARD()                                                                                                 \
    do {                                                                                                               \
        if (!m_card)                                                                                                   \
            QSKIP("Needs the private memory card that ctest sets up (root, unshare)");                                 \
    } while (false)

void tst_InitializeThread::receiversAndSupplyWithoutCard()
{
    // Left over from an earlier task: the clearing must remove it.
    Factors::instance()->addHardwareIdentifierFactor(9, 7.0f);

    QCOMPARE(resultOf(initializeTask(0, false, {})), ownFactorsResult());
    QCOMPARE(installedFactors(), OwnFactors);

    // The supply is read with charging off, and charging is switched on again.
    QVector<QByteArray> supplyManagerPayloads;
    // Frame identifier 0 selects the supply manager. Byte 1 differs from one command to the next,
    // so it is cut out, and a payload 14 xx 00 becomes 14 00.
    for (const QCanBusFrame& frame : m_bench.instrument().frameLog().written()) {
        if (frame.frameId() == 0)
            supplyManagerPayloads << frame.payload().remove(1, 1); // without the command identifier
    }
    using namespace Hardware::SupplyManager::Command;
    // The whole list is compared, which fixes the order too: the readings have to lie between the
    // two switching commands 1400 and 1401, and an extra or missing command fails.
    const QVector<QByteArray> expected = {QByteArray(1, char(Hardware::General::Command::Ping)),
                                          QByteArray::fromHex("1400"),
                                          QByteArray(1, char(SMExt)),
                                          QByteArray(1, char(SMInt)),
                                          QByteArray(1, char(SMFuse)),
                                          QByteArray(1, char(SMGetC)),
                                          QByteArray::fromHex("1401")};
    QCOMPARE(supplyManagerPayloads, expected);
    QVERIFY(m_bench.instrument().supplyManager(0)->chargeSwitch());
}

void tst_InitializeThread::emptyTaskRunsNoCommand()
{
    REQUIRE_CARD();
    writeCardFile(QStringLiteral("0x05"), "0.50000000");
    // Drops the two mounts that writeCardFile has just logged, so that the list checked below
    // holds only what the task ran.
    commandsRun();

    // The file stays in use, untouched, and the card stays read-only.
    QCOMPARE(resultOf(initializeTask(0, false, {})),
             QStringLiteral("4/4") + receiverLine("[1]CRX ", 1.25f) + receiverLine("[1]RX01", 0.5f, true)
                 + receiverLine("[1]RX02", 2.5f) + receiverLine("[1]RX03", 3.125f) + SupplyLine);
    QCOMPARE(commandsRun(), QStringList());
    QCOMPARE(assignedFiles(), QStringList{QStringLiteral("0x05")});
    QCOMPARE(cardFile(QStringLiteral("0x05")), QByteArray("0.50000000"));
    QVERIFY(cardMountedReadOnly());
}

void tst_InitializeThread::resetAndStoreRunSixCommandsInOrder()
{
    REQUIRE_CARD();
    // Stale factors that the reset must remove.
    writeCardFile(QStringLiteral("0x06"), "2.00000000");
    writeCardFile(QStringLiteral("0x07"), "3.00000000");
    commandsRun();

    // Receivers 6 and 7 must show their own 2.5 and 3.125, not the stale 2 and 3, which proves
    // that the files are removed before they could be used. Receiver 5 carries the star because
    // its factor comes from the file just stored.
    QCOMPARE(resultOf(initializeTask(0, true, {{5, 0.5f}})),
             QStringLiteral("4/4") + receiverLine("[1]CRX ", 1.25f) + receiverLine("[1]RX01", 0.5f, true)
                 + receiverLine("[1]RX02", 2.5f) + receiverLine("[1]RX03", 3.125f) + SupplyLine);

    // The first three commands belong to the reset and the last three to the store. Each opens the
    // card for writing and closes it again, so it is read-only in between.
    const QStringList expected = {
        QStringLiteral("mount -o remount,rw /mnt/mmcblk0p1"), QStringLiteral("rm -rf /mnt/mmcblk0p1/assigned"),
        QStringLiteral("mount -o remount,ro /mnt/mmcblk0p1"), QStringLiteral("mount -o remount,rw /mnt/mmcblk0p1"),
        QStringLiteral("mkdir -p /mnt/mmcblk0p1/assigned"),   QStringLiteral("mount -o remount,ro /mnt/mmcblk0p1")};
    QCOMPARE(commandsRun(), expected);
    QCOMPARE(assignedFiles(), QStringList{QStringLiteral("0x05")});
    QCOMPARE(cardFile(QStringLiteral("0x05")), QByteArray("0.50000000"));
    QVERIFY(cardMountedReadOnly());
    QVERIFY(cardRefusesWrites());

    // The report's text alone does not show what conversions will use, so the installed factor is
    // checked as well: 0.5 from the card instead of the receiver's own 0.75.
    float factor = 0.0f;
    QVERIFY(Factors::instance()->hardwareIdentifierFactor(5, factor));
    QCOMPARE(factor, 0.5f);
}

void tst_InitializeThread::fileNamesAndTexts()
{
    REQUIRE_CARD();
    // Any identifier gets its file; only those of the receivers are read.
    const QString result = resultOf(initializeTask(0, false, {{0, 1.5f}, {4, 2.0f}, {10, -0.25f}}));
    QCOMPARE(result, QStringLiteral("4/4") + receiverLine("[1]CRX ", 2.0f, true) + receiverLine("[1]RX01", 0.75f)
                         + receiverLine("[1]RX02", 2.5f) + receiverLine("[1]RX03", 3.125f) + SupplyLine);
    // A name is "0x" and two lower-case hexadecimal digits, so identifier 10 becomes "0x0a". The
    // content has eight decimals, like the report.
    QCOMPARE(assignedFiles(), (QStringList{QStringLiteral("0x00"), QStringLiteral("0x04"), QStringLiteral("0x0a")}));
    QCOMPARE(cardFile(QStringLiteral("0x00")), QByteArray("1.50000000"));
    QCOMPARE(cardFile(QStringLiteral("0x04")), QByteArray("2.00000000"));
    QCOMPARE(cardFile(QStringLiteral("0x0a")), QByteArray("-0.25000000"));
    // No reset: only the store's three commands.
    QCOMPARE(commandsRun().size(), 3);
    QVERIFY(cardRefusesWrites());
}

void tst_InitializeThread::assignedFactorFile_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("assigned");
    QTest::addColumn<float>("factor");

    // Without a usable number the receiver keeps its own factor, unmarked.
    QTest::newRow("letters") << QByteArray("abc") << false << 0.75f;
    QTest::newRow("empty") << QByteArray() << false << 0.75f;
    QTest::newRow("blank") << QByteArray(" \n") << false << 0.75f;
    QTest::newRow("nan") << QByteArray("nan") << false << 0.75f;
    QTest::newRow("inf") << QByteArray("inf") << false << 0.75f;
    QTest::newRow("-inf") << QByteArray("-inf") << false << 0.75f;
    // About three times the largest float, yet an ordinary double, so a check for infinity made
    // before narrowing to float would miss it.
    QTest::newRow("beyond float") << QByteArray("1e39") << false << 0.75f;
    QTest::newRow("as written") << QByteArray("1.50000000") << true << 1.5f;
    // Leading white space is skipped and reading stops at the first character that does not belong
    // to the number, which leaves 2.5.
    QTest::newRow("white space and trailing text") << QByteArray("  \n2.5 volts") << true << 2.5f;
    QTest::newRow("exponent") << QByteArray("-1.25e-1\n") << true << -0.125f;
    // Keeps a real zero apart from a failed conversion, which often yields zero too.
    QTest::newRow("zero is a number") << QByteArray("0") << true << 0.0f;
}

void tst_InitializeThread::assignedFactorFile()
{
    REQUIRE_CARD();
    QFETCH(QByteArray, content);
    QFETCH(bool, assigned);
    QFETCH(float, factor);

    writeCardFile(QStringLiteral("0x05"), content);
    QCOMPARE(resultOf(initializeTask(0, false, {})),
             QStringLiteral("4/4") + receiverLine("[1]CRX ", 1.25f) + receiverLine("[1]RX01", factor, assigned)
                 + receiverLine("[1]RX02", 2.5f) + receiverLine("[1]RX03", 3.125f) + SupplyLine);
    // Starts as not a number, which equals none of the expected factors, so a lookup that reports
    // success without storing a value is caught.
    float installed = std::numeric_limits<float>::quiet_NaN();
    QVERIFY(Factors::instance()->hardwareIdentifierFactor(5, installed));
    QCOMPARE(installed, factor);
}

void tst_InitializeThread::receiverWord_data()
{
    QTest::addColumn<quint32>("word");
    QTest::addColumn<bool>("read");

    // A factor that is not a finite number would spoil every reading it scales.
    QTest::newRow("nan pattern") << quint32(0x7FC00000) << false;
    // Every word with all exponent bits set and a fraction other than zero is not a number, so
    // comparing with the single pattern 0x7FC00000 would not do.
    QTest::newRow("other nan pattern") << quint32(0xFFFFFFFF) << false;
    QTest::newRow("infinity") << quint32(0x7F800000) << false;
    QTest::newRow("negative infinity") << quint32(0xFF800000) << false;
    QTest::newRow("zero") << quint32(0) << true;
    QTest::newRow("negative") << floatBits(-0.5f) << true;
    // The upper edge of the finite range, which must still be accepted.
    QTest::newRow("largest float") << floatBits(std::numeric_limits<float>::max()) << true;
}

void tst_InitializeThread::receiverWord()
{
    QFETCH(quint32, word);
    QFETCH(bool, read);

    // Sets the raw word instead of a factor, so that patterns that are not finite numbers can be
    // sent too.
    m_bench.instrument().receiver(5)->setRegisterWord(word);
    float own = 0.0f;
    std::memcpy(&own, &word, sizeof own);

    const QString result = resultOf(initializeTask(0, false, {}));
    // A rejected word counts like a missing answer: the total drops to 3/4 and the receiver's line
    // is left out, while the other receivers are reported as usual.
    const QString expected = QString::fromLatin1(read ? "4/4" : "3/4") + receiverLine("[1]CRX ", 1.25f)
                             + (read ? receiverLine("[1]RX01", own) : QString()) + receiverLine("[1]RX02", 2.5f)
                             + receiverLine("[1]RX03", 3.125f) + SupplyLine;
    QCOMPARE(result, expected);
    float installed = 0.0f;
    // init does not touch Factors, so for a rejected word this also shows that the task removed
    // the factor an earlier one had installed for receiver 5.
    QCOMPARE(Factors::instance()->hardwareIdentifierFactor(5, installed), read);
    if (read)
        QCOMPARE(installed, own);
}

void tst_InitializeThread::silentReceiver()
{
    // The first task installs a factor for receiver 6; without it, its absence at the end would
    // prove nothing.
    QCOMPARE(resultOf(initializeTask(0, false, {})), ownFactorsResult());

    m_bench.instrument().setReaction(0, 6, SimulatedReaction::silent());
    // With the card, the silent receiver also has an assigned factor, which
    // must not bring it back.
    QMap<unsigned char, float> assigned;
    // Without the card the map stays empty, so nothing has to be stored. The expected text is the
    // same either way.
    if (m_card)
        assigned.insert(6, 9.0f);
    QCOMPARE(resultOf(initializeTask(0, false, assigned)),
             QStringLiteral("3/4") + receiverLine("[1]CRX ", 1.25f) + receiverLine("[1]RX01", 0.75f)
                 + receiverLine("[1]RX03", 3.125f) + SupplyLine);

    // Its factor from the first task is gone, so a later conversion of its
    // samples fails with "Initialization error".
    QMap<quint8, float> expected = OwnFactors;
    expected.remove(6);
    QCOMPARE(installedFactors(), expected);
}

void tst_InitializeThread::internalSupplyVoltage_data()
{
    QTest::addColumn<quint16>("millivolts");
    QTest::addColumn<QString>("error");

    // The two rows sit on both sides of the limit: 10999 fails, while 11000 itself is accepted
    // because the comparison is a strict "less than". An empty error text means that the task must
    // succeed.
    QTest::newRow("10999 mV") << quint16(10999)
                              << QStringLiteral("Low internal supply voltage\n"
                                                "InitializeThread::run, intSupplyVoltage == 10999, "
                                                "intSupplyVoltage < Hardware::SupplyManager::Property::MinSupplyVoltage");
    QTest::newRow("11000 mV") << quint16(11000) << QString();
}

void tst_InitializeThread::internalSupplyVoltage()
{
    QFETCH(quint16, millivolts);
    QFETCH(QString, error);

    m_bench.instrument().supplyManager(0)->setInternalSupplyVoltage(millivolts);
    // Kept in a variable because the error report has to carry this task's identifier.
    const InitializeTask task = initializeTask(0, false, {});
    ReceivedFrame answer;
    if (error.isEmpty()) {
        QCOMPARE(perform(task, &answer), int(TaskCode::Initialize));
        InitializeReport report;
        report.fromByteArray(answer.body);
        QVERIFY2(report.result().endsWith(QStringLiteral("\nInternal supply voltage: 11.000 V")),
                 qPrintable(report.result()));
    } else {
        QCOMPARE(perform(task, &answer), int(TaskCode::Error));
        ErrorReport report;
        report.fromByteArray(answer.body);
        QCOMPARE(report.errorString(), error);
        QCOMPARE(report.identifier(), task.identifier());
    }
    // The factors stay installed, and charging was switched on before the test.
    QCOMPARE(installedFactors(), OwnFactors);
    QVERIFY(m_bench.instrument().supplyManager(0)->chargeSwitch());
}

void tst_InitializeThread::silentSupplyManager()
{
    // Unlike a voltage that is too low, a supply manager that does not answer is no error: the
    // report only lacks its supply line.
    m_bench.instrument().setReaction(0, 0, SimulatedReaction::silent());
    QString expected = ownFactorsResult();
    expected.chop(SupplyLine.size());
    QCOMPARE(resultOf(initializeTask(0, false, {})), expected);
}

void tst_InitializeThread::languageOfTheNextTask()
{
    FindTask find;
    find.setHub(0);
    // Asks for the unit names through a find task, which takes no language of its own. If the
    // answer is wrong the list is empty, so the check that follows fails.
    auto unitNames = [this, &find]() -> QStringList {
        ReceivedFrame answer;
        if (perform(find, &answer) != TaskCode::Find)
            return QStringList();
        FindReport report;
        report.fromByteArray(answer.body);
        return report.devicesNamesStatesFirmwares().keys();
    };

    // The report's text is the same in both languages; the locale shows only in the names that
    // later tasks return.
    QCOMPARE(resultOf(initializeTask(1, false, {})), ownFactorsResult());
    const QString russian = QString::fromUtf8("[1] Менеджер питания");
    QVERIFY2(unitNames().contains(russian), qPrintable(unitNames().join(", ")));

    // Switching back shows that the language follows the latest initialisation and does not stick.
    QCOMPARE(resultOf(initializeTask(0, false, {})), ownFactorsResult());
    QVERIFY2(unitNames().contains(QStringLiteral("[1] Supply manager")), qPrintable(unitNames().join(", ")));
}

void tst_InitializeThread::cancelledInitialisation()
{
    const InitializeTask task = initializeTask(0, false, {});
    CancelTask cancel;
    // Differs from the task's identifier, so the answer shows which of the two it belongs to.
    cancel.setIdentifier(0x3FFF);
    ChannelClient& client = m_bench.client();
    // The client keeps the frames it has received, so the answer is found by its position after
    // the earlier ones.
    const int before = client.frames().size();
    // In one write, so that the cancel reaches the task core while the
    // initialisation certainly still runs.
    client.sendRaw(ChannelClient::frameFor(task) + ChannelClient::frameFor(cancel));
    QVERIFY(client.waitForFrames(before + 1));
    // Taking the answer out brings the count back to its old value, which the last comparison
    // relies on.
    const ReceivedFrame answer = client.frames().takeAt(before);
    QCOMPARE(int(answer.code), int(TaskCode::Cancel));
    QCOMPARE(answer.identifier(), cancel.identifier());

    // The disposed thread runs to its end; nothing of it reaches the client.
    QTRY_VERIFY_WITH_TIMEOUT(m_bench.server().findChildren<InitializeThread*>().isEmpty(), 60000);
    // Checked only after the thread has gone, since until then it could still send something after
    // a quiet spell.
    QVERIFY(client.staysQuiet(100));
    QCOMPARE(client.frames().size(), before);
}

QTEST_GUILESS_MAIN(tst_InitializeThread)
#include "tst_initializethread.moc"
