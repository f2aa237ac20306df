/*
 * Checks the frame that surrounds a procedure, from validating the task to ending in either a
 * report or an error, and the basic queries a thread can put to a unit: hard and soft response and
 * firmware. A test prepares a BusBench, hands a lambda to a ProcedureThread, lets bench.run()
 * carry it out and then looks at the frames and the outcome. The error text held by the thread
 * links the two halves: operations set or restore it, and the run decides by it how to end.
 */
#include "support/BusBench.h"
#include "support/ProcedureThread.h"

#include "SimulatedUnit.h"

#include "model/DeviceInfo.h"
#include "model/Hardware.h"
#include "model/NoteBook.h"

#include <QtTest>

namespace {

// An empty text still gives one empty entry, so first() and last() on the result are valid.
QStringList lines(const QString& text)
{
    return text.split(QLatin1Char('\n'));
}

QString hex2(int value)
{
    return QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0'));
}

// The command identifier that went out in a handed-over frame.
int commandIdentifierOf(const QCanBusFrame& frame)
{
    // The cast to quint8 matters where char is signed: a byte of 0x80 or more would otherwise
    // become a negative int.
    return quint8(frame.payload().at(1));
}

using Identifiers = QSet<unsigned char>;

} // namespace

Q_DECLARE_METATYPE(Identifiers)

class tst_UsualThread : public QObject
{
    Q_OBJECT

private slots:
    void runSkeleton_data();
    void runSkeleton();
    void runStartsClean();

    void hardResponseSilentUnit();
    void hardResponseUnwritableKeepsSendText();
    void softResponseSilentUnitLeavesNoTrace_data();
    void softResponseSilentUnitLeavesNoTrace();
    void softResponseAnswered();
    void hardResponseSet();
    void softResponseSet();
    void emptySetsSendNothing();
    void info();
    void infoSilentUnit();
};

void tst_UsualThread::runSkeleton_data()
{
    // The first two columns drive the validation, the next two the procedure, and the last two
    // hold what is expected. In the refused rows the procedure would succeed if called, so an
    // error there can only come from the refusal.
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("procedureRuns");
    QTest::addColumn<QString>("error");

    const QString refusal = QStringLiteral("Invalid task\nProcedureThread::validateTask, hubs == 2, hubs != 1");
    QTest::newRow("refused") << true << refusal << true << QString() << false << refusal;
    // If the validation or the procedure fails without leaving a text, the run supplies one
    // itself, so an error never reaches the operator empty.
    QTest::newRow("refused without a word")
        << true << QString() << true << QString() << false
        << QStringLiteral("Unknown error\nProcedureThread::run, !validateTask()");
    QTest::newRow("succeeds") << false << QString() << true << QString() << true << QString();
    QTest::newRow("step fails without a word")
        << false << QString() << false << QString() << true
        << QStringLiteral("Unknown error\nProcedureThread::run, !procedure()");
    QTest::newRow("step fails with its text") << false << QString() << false << QStringLiteral("Own failure\nline")
                                              << true << QStringLiteral("Own failure\nline");
    // The procedure returns true but has left an error text. The text decides: the run ends in an
    // error, not in a report.
    QTest::newRow("goes on after a failure that left a text")
        << false << QString() << true << QStringLiteral("Earlier failure") << true << QStringLiteral("Earlier failure");
}

void tst_UsualThread::runSkeleton()
{
    QFETCH(bool, refused);
    QFETCH(QString, refusal);
    QFETCH(bool, result);
    QFETCH(QString, text);
    QFETCH(bool, procedureRuns);
    QFETCH(QString, error);

    BusBench bench;
    bool ran = false;
    ProcedureThread thread([&](ProcedureThread& self) {
        ran = true;
        if (!text.isEmpty())
            self.setErrorText(text);
        return result;
    });
    if (refused)
        thread.refuse(refusal);
    // Marks the report before the run. Whether the mark is still there afterwards shows if the run
    // got as far as resetting the report.
    thread.report().setResult(QStringLiteral("before the run"));

    QVERIFY(bench.run(thread));
    QCOMPARE(ran, procedureRuns);
    // Exactly one outcome, and the report only without an error text.
    QCOMPARE(bench.reports() + bench.errors(), 1);
    if (error.isEmpty()) {
        QCOMPARE(bench.reports(), 1);
        QCOMPARE(bench.report(), static_cast<Report*>(&thread.report()));
    } else {
        QCOMPARE(bench.errors(), 1);
        QCOMPARE(bench.error(), error);
    }
    // A refused task keeps its report as it was; a running one starts afresh.
    QCOMPARE(thread.report().result(), refused ? QStringLiteral("before the run") : QString());
}

// Leftovers from earlier work must be gone before the procedure starts. Both are looked at from
// inside the lambda, because afterwards it could not be told when they were cleared.
void tst_UsualThread::runStartsClean()
{
    BusBench bench;
    NoteBook::instance()->setNote(QStringLiteral("A - B: 1 - 2"));
    bool noteCleared = false;
    bool errorCleared = false;
    ProcedureThread thread([&](ProcedureThread& self) {
        noteCleared = NoteBook::instance()->note().isNull();
        errorCleared = self.errorText().isEmpty();
        return true;
    });
    // Without the clearing, this old text would also turn a successful run into an error, which
    // the report count at the end would show.
    thread.setErrorText(QStringLiteral("stale"));
    QVERIFY(bench.run(thread));
    QVERIFY(noteCleared);
    QVERIFY(errorCleared);
    QCOMPARE(bench.reports(), 1);
}

void tst_UsualThread::hardResponseSilentUnit()
{
    BusBench bench;
    bench.silence(0, 5);
    ProcedureThread thread([](ProcedureThread& self) { return self.hardResponse(0, 5); });
    QVERIFY(bench.run(thread));

    const QList<QCanBusFrame> pings = bench.handedOver(Hardware::General::Command::Ping);
    QCOMPARE(pings.size(), 1);
    QCOMPARE(pings.first().frameId(), 5u);
    // A ping consists of the command and the command identifier, with no further bytes.
    QCOMPARE(pings.first().payload().size(), 2);
    QCOMPARE(bench.errors(), 1);
    // Its own text, not the wait's, naming the unit for the operator.
    QCOMPARE(lines(bench.error()),
             (QStringList{QStringLiteral("Device does not respond"),
                          QStringLiteral("UsualThread::hardResponse, hub == 0, hardwareIdentifier == 0x05, "
                                         "commandIdentifier == 0x%1, !waitMessage(hub, hardwareIdentifier, "
                                         "Hardware::General::Message::RePing, commandIdentifier, "
                                         "Hardware::Property::SoftTimeout)")
                              .arg(hex2(commandIdentifierOf(pings.first()))),
                          Hardware::DeviceInfo::longName(0, 5)}));
}

// When the ping can not even be sent, the text of the failed write is kept. Replacing it with
// "Device does not respond" would blame the unit for a fault of the bus.
void tst_UsualThread::hardResponseUnwritableKeepsSendText()
{
    BusBench bench;
    bench.instrument().setWriteFailure();
    ProcedureThread thread([](ProcedureThread& self) { return self.hardResponse(0, 1); });
    QVERIFY(bench.run(thread));
    QCOMPARE(bench.errors(), 1);
    QCOMPARE(lines(bench.error()).first(), QStringLiteral("Can not send frame"));
}

// A soft query must put back the error text it found. Clearing it would pass the first row but
// lose the earlier failure in the second, and the run would then end in a report.
void tst_UsualThread::softResponseSilentUnitLeavesNoTrace_data()
{
    QTest::addColumn<QString>("earlier");

    QTest::newRow("no earlier text") << QString();
    QTest::newRow("an earlier failure's text") << QStringLiteral("Can not receive frame\nearlier\n[0x00000001|0x2b.0x07]");
}

void tst_UsualThread::softResponseSilentUnitLeavesNoTrace()
{
    QFETCH(QString, earlier);

    BusBench bench;
    bench.silence(0, 6);
    bool result = false;
    bool answered = true;
    QString after;
    ProcedureThread thread([&](ProcedureThread& self) {
        self.setErrorText(earlier);
        // Two answers come back: the return value says whether the query could be carried out, and
        // the last argument says whether the unit replied. A silent unit gives true and false.
        result = self.softResponse(0, 6, answered);
        after = self.errorText();
        // The outcome of the run is not checked below because it differs between the rows: the
        // restored earlier text makes the second one end in an error.
        return true;
    });
    QVERIFY(bench.run(thread));
    QVERIFY(result);
    QVERIFY(!answered);
    QCOMPARE(after, earlier);
    QCOMPARE(bench.handedOver(Hardware::General::Command::Ping).size(), 1);
}

void tst_UsualThread::softResponseAnswered()
{
    BusBench bench;
    bool answered = false;
    ProcedureThread thread([&](ProcedureThread& self) { return self.softResponse(0, 6, answered); });
    QVERIFY(bench.run(thread));
    QCOMPARE(bench.reports(), 1);
    QVERIFY(answered);
}

// For a set, each unit is pinged in turn and all must answer. The number of pings is checked only
// in the case without silence, since the order of a QSet is arbitrary and unit 6 may come up first
// or last.
void tst_UsualThread::hardResponseSet()
{
    BusBench bench;
    bool allAnswer = false;
    ProcedureThread answering([&](ProcedureThread& self) {
        allAnswer = self.hardResponse(0, Identifiers{4, 5, 6, 7});
        return allAnswer;
    });
    QVERIFY(bench.run(answering));
    QVERIFY(allAnswer);
    QCOMPARE(bench.handedOver(Hardware::General::Command::Ping).size(), 4);

    BusBench silentBench;
    silentBench.silence(0, 6);
    ProcedureThread silent([](ProcedureThread& self) { return self.hardResponse(0, Identifiers{4, 5, 6, 7}); });
    QVERIFY(silentBench.run(silent));
    QCOMPARE(silentBench.errors(), 1);
    QCOMPARE(lines(silentBench.error()).last(), Hardware::DeviceInfo::longName(0, 6));
    // The chain stops at the silent unit.
    QCOMPARE(silentBench.handedOver().last().frameId(), 6u);
}

void tst_UsualThread::softResponseSet()
{
    BusBench bench;
    bench.silence(0, 5);
    // Starts with a unit that is not in the query. It must disappear, which shows that the set is
    // replaced and not added to.
    Identifiers responders{9};
    bool result = false;
    ProcedureThread thread([&](ProcedureThread& self) {
        result = self.softResponse(0, Identifiers{4, 5, 6, 7}, responders);
        return result;
    });
    QVERIFY(bench.run(thread));
    QVERIFY(result);
    QCOMPARE(responders, (Identifiers{4, 6, 7}));
    QCOMPARE(bench.reports(), 1);

    BusBench unwritable;
    unwritable.instrument().setWriteFailure();
    Identifiers none{9};
    ProcedureThread failing([&](ProcedureThread& self) { return self.softResponse(0, Identifiers{4, 5}, none); });
    QVERIFY(unwritable.run(failing));
    QCOMPARE(unwritable.errors(), 1);
    QCOMPARE(lines(unwritable.error()).first(), QStringLiteral("Can not send frame"));
    // The responders are emptied even when the query fails, so a caller never mistakes old entries
    // for units that answered.
    QVERIFY(none.isEmpty());
}

// An empty set counts as success for both forms: no unit failed to answer. The soft form still
// clears the responders.
void tst_UsualThread::emptySetsSendNothing()
{
    BusBench bench;
    bool hard = false;
    bool soft = false;
    Identifiers responders{4};
    ProcedureThread thread([&](ProcedureThread& self) {
        hard = self.hardResponse(0, Identifiers());
        soft = self.softResponse(0, Identifiers(), responders);
        return hard && soft;
    });
    QVERIFY(bench.run(thread));
    QVERIFY(hard);
    QVERIFY(soft);
    QVERIFY(responders.isEmpty());
    QVERIFY(bench.handedOver().isEmpty());
}

void tst_UsualThread::info()
{
    BusBench bench;
    // 300 does not fit into one byte (it is 0x012C), so the test fails if only one of the two
    // firmware bytes is used.
    bench.instrument().unit(0, 1)->setFirmware(300);
    unsigned short firmware = 0;
    ProcedureThread thread([&](ProcedureThread& self) { return self.info(0, 1, firmware); });
    QVERIFY(bench.run(thread));
    QCOMPARE(bench.reports(), 1);
    QCOMPARE(int(firmware), 300);
    const QList<QCanBusFrame> queries = bench.handedOver(Hardware::General::Command::Firmware);
    QCOMPARE(queries.size(), 1);
    QCOMPARE(queries.first().payload().size(), 2);
}

// Unlike hardResponse(), a silent firmware query keeps the text of the wait itself. The two
// placeholders stand for the two firmware bytes, and the output argument keeps its 77.
void tst_UsualThread::infoSilentUnit()
{
    BusBench bench;
    bench.silence(0, 1);
    unsigned short firmware = 77;
    ProcedureThread thread([&](ProcedureThread& self) { return self.info(0, 1, firmware); });
    QVERIFY(bench.run(thread));
    QCOMPARE(int(firmware), 77);
    const QList<QCanBusFrame> queries = bench.handedOver(Hardware::General::Command::Firmware);
    QCOMPARE(queries.size(), 1);
    QCOMPARE(lines(bench.error()),
             (QStringList{QStringLiteral("Can not receive frame"),
                          QStringLiteral("Thread::waitMessage, timeOut == 15, time.elapsed() >= timeOut"),
                          QStringLiteral("[0x00000001|0x0e.0x%1.0xXX.0xXX]")
                              .arg(hex2(commandIdentifierOf(queries.first())))}));
}

QTEST_GUILESS_MAIN(tst_UsualThread)
#include "tst_usualthread.moc"
