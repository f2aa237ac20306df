/*
 * Runs single unit operations of a procedure thread against a simulated instrument and checks the
 * frames handed over, the values returned and the error or report that ends the run. A BusBench is
 * prepared first, with register values, silent units or failing writes. A ProcedureThread then
 * gets a lambda that calls the operations, and bench.run() carries it out. The lambda stores its
 * results in locals of the test, which are read after run() has returned. Sensors and ShortCircuit
 * are singletons that outlive a test, so their starting state has to be set before the operation
 * runs.
 */
#include "support/BusBench.h"
#include "support/ProcedureThread.h"

#include "SimulatedReceiver.h"
#include "SimulatedSupplyManager.h"
#include "SimulatedTransmitter.h"

#include "bus/ShortCircuit.h"
#include "model/Hardware.h"
#include "model/Sensors.h"

#include <QtTest>

#include <functional>
#include <initializer_list>

namespace {

// Builds the expected argument bytes. The quint8 list makes the compiler reject a constant above
// 0xFF, and the cast to char keeps the bit pattern, so 0xBE is stored as the same byte although
// char may be signed.
QByteArray bytes(std::initializer_list<quint8> values)
{
    QByteArray result;
    for (const quint8 value : values)
        result.append(char(value));
    return result;
}

// An empty text gives a list with one empty string, so first() on the result is valid even when no
// error was recorded, and the comparison fails instead of the test crashing.
QStringList lines(const QString& text)
{
    return text.split(QLatin1Char('\n'));
}

// Pads with zeros on the left and uses lower-case digits: hex(102, 8) gives "00000066". A value
// wider than the given digits is not cut.
QString hex(quint32 value, int digits)
{
    return QStringLiteral("%1").arg(value, digits, 16, QLatin1Char('0'));
}

// One operation as a procedure step.
struct Step
{
    // Returns what the operation returned. The thread comes in as an argument because the row is
    // built in the _data function, before the thread that runs it exists.
    std::function<bool(ProcedureThread&)> run;
};

using Identifiers = QSet<unsigned char>;

} // namespace

// Lets a Step travel through a QTest data column, which stores its values by meta type. The macro
// has to stand at global scope, hence after the unnamed namespace is closed.
Q_DECLARE_METATYPE(Step)
Q_DECLARE_METATYPE(Identifiers)

class tst_UnitOperations : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test finds this slot by its name and calls it before each test function and before each
    // row of a data-driven one, so rows do not see each other's sensor readings.
    void init();

    // A slot ending in _data fills the table for the slot of the same name without the suffix.
    // Renaming one without the other leaves the test without its rows, and QFETCH then fails.
    void hardOperationAgainstSilentUnit_data();
    void hardOperationAgainstSilentUnit();
    void failureLeavesResults();
    void results();
    void writeOnlyOperations_data();
    void writeOnlyOperations();
    void smCharge();

    void supplyVoltage();
    void supplyVoltageSilentFlags();
    void supplyVoltageElectrodeHub();
    void supplyVoltageFailure_data();
    void supplyVoltageFailure();

    void shortCircuit_data();
    void shortCircuit();

    void swConfigureByRelay_data();
    void swConfigureByRelay();
    void swConfigureRelayBeyondBlocks();
    void setForms_data();
    void setForms();
    void rxRateSetStatus_data();
    void rxRateSetStatus();
    void rxRateSetFailureKeepsEarlierStatus();
};

void tst_UnitOperations::init()
{
    // Hubs 0 and 1 are the ones these tests address. A test that reads the sensor cache of a
    // further hub needs a reset for it here, or it may find readings left by an earlier test.
    Sensors::instance()->reset(0);
    Sensors::instance()->reset(1);
}

void tst_UnitOperations::hardOperationAgainstSilentUnit_data()
{
    QTest::addColumn<Step>("step");
    QTest::addColumn<int>("hub");
    QTest::addColumn<int>("unit");
    QTest::addColumn<int>("command");
    QTest::addColumn<QByteArray>("arguments");
    // The reply code is listed for each row because it can not be computed from the command. In
    // many pairs the low digits add up to 15, as in 0x20 and 0x2F, but 0x25 is answered by 0x29
    // and 0x45 by 0x4C.
    QTest::addColumn<int>("reply");
    QTest::addColumn<int>("dataBytes");
    QTest::addColumn<int>("timeOut");

    float external = 0.0f;
    float internal = 0.0f;
    bool breaker = false;
    bool charge = false;
    // The row outlives this function, so the lambda keeps its own copies of the four variables. It
    // must be mutable because smSupplyVoltage() takes them by reference and writes to them. The
    // values read are dropped: only the failure counts in this test.
    const Step supply{[=](ProcedureThread& t) mutable {
        return t.smSupplyVoltage(0, external, internal, breaker, charge);
    }};
    QTest::newRow("smReset") << Step{[](ProcedureThread& t) { return t.smReset(0); }} << 0 << 0 << 0x12
                             << QByteArray() << 0x1D << 0 << 15;
    // The same step serves two rows. With 0x10 silent the operation fails at its first reading;
    // with 0x11 silent the external reading is answered and the second one fails. Both wait for
    // two data bytes.
    QTest::newRow("smSupplyVoltage, external") << supply << 0 << 0 << 0x10 << QByteArray() << 0x1F << 2 << 15;
    QTest::newRow("smSupplyVoltage, internal") << supply << 0 << 0 << 0x11 << QByteArray() << 0x1E << 2 << 15;
    // The voltage index goes out as two bytes, high byte first: 300 is 0x012C, hence 0x01, 0x2C.
    QTest::newRow("txSet") << Step{[](ProcedureThread& t) {
        bool status = false;
        return t.txSet(300, status);
    }} << 0 << 1 << 0x20 << bytes({0x01, 0x2C}) << 0x2F << 1 << 15;
    QTest::newRow("txPositive") << Step{[](ProcedureThread& t) { return t.txPositive(); }} << 0 << 1 << 0x21
                                << QByteArray() << 0x2E << 0 << 10;
    QTest::newRow("txNegative") << Step{[](ProcedureThread& t) { return t.txNegative(); }} << 0 << 1 << 0x22
                                << QByteArray() << 0x2D << 0 << 10;
    QTest::newRow("txStop") << Step{[](ProcedureThread& t) { return t.txStop(); }} << 0 << 1 << 0x24 << QByteArray()
                            << 0x2B << 0 << 10;
    QTest::newRow("txRead") << Step{[](ProcedureThread& t) {
        unsigned short word = 0;
        return t.txRead(word);
    }} << 0 << 1 << 0x25 << QByteArray() << 0x29 << 2 << 15;
    QTest::newRow("txWrite") << Step{[](ProcedureThread& t) { return t.txWrite(0xBEEF); }} << 0 << 1 << 0x26
                             << bytes({0xBE, 0xEF}) << 0x28 << 0 << 100;
    // The unit number 0xEF is 239 in decimal, which on hub 0 is also the frame identifier the test
    // expects.
    QTest::newRow("tcSet") << Step{[](ProcedureThread& t) {
        bool status = false;
        return t.tcSet(true, status);
    }} << 0 << 0xEF << 0x50 << bytes({0x01}) << 0x5F << 1 << 15;
    QTest::newRow("tcPositive") << Step{[](ProcedureThread& t) { return t.tcPositive(); }} << 0 << 0xEF << 0x51
                                << QByteArray() << 0x5E << 0 << 10;
    QTest::newRow("tcNegative") << Step{[](ProcedureThread& t) { return t.tcNegative(); }} << 0 << 0xEF << 0x52
                                << QByteArray() << 0x5D << 0 << 10;
    QTest::newRow("tcStop") << Step{[](ProcedureThread& t) { return t.tcStop(); }} << 0 << 0xEF << 0x53
                            << QByteArray() << 0x5C << 0 << 10;
    QTest::newRow("swConfigure") << Step{[](ProcedureThread& t) { return t.swConfigure(0, 3, 2, 20); }} << 0 << 3
                                 << 0x30 << bytes({0x02, 0x14}) << 0x3F << 0 << 15;
    // The same command on hub 1 is expected to time out at 35 instead of the 15 of hub 0, so the
    // wait depends on the hub as well as on the command.
    QTest::newRow("swConfigure, hub 1") << Step{[](ProcedureThread& t) { return t.swConfigure(1, 2, 1, 5); }} << 1
                                        << 2 << 0x30 << bytes({0x01, 0x05}) << 0x3F << 0 << 35;
    QTest::newRow("swOff") << Step{[](ProcedureThread& t) { return t.swOff(0, 2, 1); }} << 0 << 2 << 0x33
                           << bytes({0x01}) << 0x3C << 0 << 15;
    // The three switch-off forms share command 0x33 and differ in unit and argument. swOff() is
    // given its unit, whereas swAMOff() goes to unit 2 and swBNOff() to unit 3, and the number
    // passed to them becomes the argument byte.
    QTest::newRow("swAMOff") << Step{[](ProcedureThread& t) { return t.swAMOff(0, 2); }} << 0 << 2 << 0x33
                             << bytes({0x02}) << 0x3C << 0 << 15;
    QTest::newRow("swBNOff") << Step{[](ProcedureThread& t) { return t.swBNOff(0, 0); }} << 0 << 3 << 0x33
                             << bytes({0x00}) << 0x3C << 0 << 15;
    QTest::newRow("swApply") << Step{[](ProcedureThread& t) { return t.swApply(0, 3); }} << 0 << 3 << 0x31
                             << QByteArray() << 0x3E << 0 << 15;
    QTest::newRow("swReset") << Step{[](ProcedureThread& t) { return t.swReset(0, 2); }} << 0 << 2 << 0x32
                             << QByteArray() << 0x3D << 0 << 15;
    QTest::newRow("rxSet") << Step{[](ProcedureThread& t) { return t.rxSet(5, true); }} << 0 << 5 << 0x40
                           << bytes({0x01}) << 0x4F << 0 << 15;
    QTest::newRow("rxRate, 60/s") << Step{[](ProcedureThread& t) {
        bool status = false;
        return t.rxRate(6, true, status);
    }} << 0 << 6 << 0x41 << bytes({0x01}) << 0x4E << 1 << 15;
    QTest::newRow("rxRate, 50/s") << Step{[](ProcedureThread& t) {
        bool status = false;
        return t.rxRate(6, false, status);
    }} << 0 << 6 << 0x41 << bytes({0x00}) << 0x4E << 1 << 15;
    QTest::newRow("rxRate500") << Step{[](ProcedureThread& t) {
        bool status = false;
        return t.rxRate500(7, status);
    }} << 0 << 7 << 0x41 << bytes({0x02}) << 0x4E << 1 << 15;
    QTest::newRow("rxSwap") << Step{[](ProcedureThread& t) { return t.rxSwap(4, false); }} << 0 << 4 << 0x42
                            << bytes({0x00}) << 0x4D << 0 << 15;
    QTest::newRow("rxRead") << Step{[](ProcedureThread& t) {
        unsigned int word = 0;
        return t.rxRead(5, word);
    }} << 0 << 5 << 0x45 << QByteArray() << 0x4C << 4 << 15;
    // All four bytes of the word are sent, high byte first. The write waits up to 100, like
    // txWrite, and not 15 as the read does.
    QTest::newRow("rxWrite") << Step{[](ProcedureThread& t) { return t.rxWrite(5, 0x3F800000u); }} << 0 << 5 << 0x46
                             << bytes({0x3F, 0x80, 0x00, 0x00}) << 0x4B << 0 << 100;
}

void tst_UnitOperations::hardOperationAgainstSilentUnit()
{
    QFETCH(Step, step);
    QFETCH(int, hub);
    QFETCH(int, unit);
    QFETCH(int, command);
    QFETCH(QByteArray, arguments);
    QFETCH(int, reply);
    QFETCH(int, dataBytes);
    QFETCH(int, timeOut);

    BusBench bench;
    // Only this command of this unit goes unanswered. Earlier steps of a longer operation still
    // succeed, which lets the internal voltage row get past the external reading.
    bench.silence(quint8(hub), quint8(unit), quint8(command));
    // Starts as true, so the check for false below can only pass if the step ran and failed.
    bool result = true;
    ProcedureThread thread([&](ProcedureThread& self) {
        result = step.run(self);
        return result;
    });
    // run() is true here although the procedure fails. It therefore says nothing about the
    // outcome, which has to be checked separately through the result, the errors or the reports.
    QVERIFY(bench.run(thread));
    QVERIFY(!result);

    const QList<QCanBusFrame> sent = bench.handedOver(quint8(command));
    QCOMPARE(sent.size(), 1);
    // The hub is folded into the frame identifier in steps of 100: hub 1, unit 2 gives 102, and
    // hub 0, unit 5 gives 5.
    const quint32 frameId = quint32(hub * 100 + unit);
    QCOMPARE(sent.first().frameId(), frameId);
    const QByteArray payload = sent.first().payload();
    // Two bytes come before the arguments: the command and a command identifier. The identifier is
    // not known beforehand, so it is not compared here but taken from the sent frame to build the
    // expected error text.
    QCOMPARE(payload.size(), 2 + arguments.size());
    QCOMPARE(payload.mid(2), arguments);

    QString placeholders;
    for (int i = 0; i < dataBytes; ++i)
        placeholders += QStringLiteral(".0xXX");
    // The last line describes the awaited reply: frame identifier, reply code, the identifier of
    // the request, then one placeholder for each data byte that never came. For the txSet row it
    // reads [0x00000001|0x2f.0x..|, with the real identifier in place of the dots, followed by
    // .0xXX and the closing bracket.
    QCOMPARE(lines(bench.error()),
             (QStringList{QStringLiteral("Can not receive frame"),
                          QStringLiteral("Thread::waitMessage, timeOut == %1, time.elapsed() >= timeOut").arg(timeOut),
                          QStringLiteral("[0x%1|0x%2.0x%3%4]")
                              .arg(hex(frameId, 8), hex(quint32(reply), 2), hex(quint8(payload.at(1)), 2),
                                   placeholders)}));
}

// A failed operation must not touch its output arguments. The locals start with recognisable
// values, and after six failures against silent units they must still hold them.
void tst_UnitOperations::failureLeavesResults()
{
    BusBench bench;
    bench.silence(0, 1);
    bench.silence(0, 5);
    bool txStatus = true;
    unsigned short txWord = 0x1234;
    unsigned int rxWord = 0x12345678u;
    bool rxStatus = true;
    unsigned short firmware = 0x4321;
    ProcedureThread thread([&](ProcedureThread& self) {
        // The chain uses || so that it moves on only when an operation returns false. As long as
        // they all fail, each one is tried, and the procedure then returns true.
        const bool any = self.txSet(500, txStatus) || self.txRead(txWord) || self.rxRead(5, rxWord)
                         || self.rxRate(5, true, rxStatus) || self.rxRate500(5, rxStatus) || self.info(0, 5, firmware);
        return !any;
    });
    QVERIFY(bench.run(thread));
    QVERIFY(txStatus);
    QCOMPARE(txWord, quint16(0x1234));
    QCOMPARE(rxWord, 0x12345678u);
    QVERIFY(rxStatus);
    QCOMPARE(firmware, quint16(0x4321));
}

// The counterpart with answering units: values set in the simulated units must arrive unchanged in
// the output arguments. The words use a different value in each byte, so swapped bytes would show.
void tst_UnitOperations::results()
{
    BusBench bench;
    bench.instrument().transmitter().setSetStatus(1);
    bench.instrument().transmitter().setRegisterWord(0xBEEF);
    bench.instrument().receiver(6)->setRegisterWord(0xFEDCBA98u);
    bench.instrument().receiver(4)->setRateStatus(1);
    bool txStatus = false;
    unsigned short txWord = 0;
    unsigned int rxWord = 0;
    bool rateOf4 = false;
    // Receiver 5 is given no rate status and is expected to report false. Starting from true
    // proves that the operation wrote the value.
    bool rateOf5 = true;
    ProcedureThread thread([&](ProcedureThread& self) {
        // The && chain stops at the first failure, which would leave the later locals at their
        // starting values and make the run end without a report.
        return self.txSet(300, txStatus) && self.txRead(txWord) && self.rxRead(6, rxWord)
               && self.rxRate500(4, rateOf4) && self.rxRate(5, true, rateOf5);
    });
    QVERIFY(bench.run(thread));
    QCOMPARE(bench.reports(), 1);
    QVERIFY(txStatus);
    QCOMPARE(txWord, quint16(0xBEEF));
    QCOMPARE(rxWord, 0xFEDCBA98u);
    QVERIFY(rateOf4);
    QVERIFY(!rateOf5);
}

void tst_UnitOperations::writeOnlyOperations_data()
{
    QTest::addColumn<Step>("step");
    QTest::addColumn<quint32>("frameId");
    QTest::addColumn<QByteArray>("payloadStart");
    QTest::addColumn<int>("payloadSize");

    QTest::newRow("txDischarge") << Step{[](ProcedureThread& t) { return t.txDischarge(); }} << 1u << bytes({0x23})
                                 << 2;
    // Here the bytes follow the command directly, without a command identifier: 0x43 and then 500
    // as 0x01, 0xF4, three bytes in all. txDischarge does carry one, which is why its payload has
    // two bytes but only the first is compared.
    QTest::newRow("rxStart(500)") << Step{[](ProcedureThread& t) { return t.rxStart(500); }} << 255u
                                  << bytes({0x43, 0x01, 0xF4}) << 3;
    QTest::newRow("rxStop") << Step{[](ProcedureThread& t) { return t.rxStop(); }} << 255u << bytes({0x44}) << 1;
}

void tst_UnitOperations::writeOnlyOperations()
{
    QFETCH(Step, step);
    QFETCH(quint32, frameId);
    QFETCH(QByteArray, payloadStart);
    QFETCH(int, payloadSize);

    // True once written, whatever the unit does.
    BusBench bench;
    // Unit 1 is the one txDischarge addresses. The receiver commands go to frame identifier 255
    // instead, so for those rows this line has no bearing on the addressed frame.
    bench.silence(0, 1);
    bool result = false;
    ProcedureThread thread([&](ProcedureThread& self) {
        result = step.run(self);
        return result;
    });
    QVERIFY(bench.run(thread));
    QVERIFY(result);
    QCOMPARE(bench.reports(), 1);
    // Counts the frames of all commands, so an extra query sent alongside the write would fail the
    // test.
    QCOMPARE(bench.handedOver().size(), 1);
    const QCanBusFrame sent = bench.handedOver().first();
    QCOMPARE(sent.frameId(), frameId);
    QCOMPARE(sent.payload().size(), payloadSize);
    QVERIFY(sent.payload().startsWith(payloadStart));

    // A second bench shows the one way these operations fail: when the frame can not be written.
    // The first line of the error then names the sending, not a missing reply.
    BusBench unwritable;
    unwritable.instrument().setWriteFailure();
    ProcedureThread failing([&](ProcedureThread& self) { return step.run(self); });
    QVERIFY(unwritable.run(failing));
    QCOMPARE(lines(unwritable.error()).first(), QStringLiteral("Can not send frame"));
}

// Setting the charge waits for no success: with unit 0 silent the operation still returns true and
// the run ends in a report. Only a failed write turns into an error.
void tst_UnitOperations::smCharge()
{
    BusBench bench;
    bench.silence(0, 0);
    bool result = false;
    ProcedureThread thread([&](ProcedureThread& self) {
        result = self.smCharge(0, true);
        return result;
    });
    QVERIFY(bench.run(thread));
    // Soft: the silence leaves no text.
    QVERIFY(result);
    QCOMPARE(bench.reports(), 1);
    const QList<QCanBusFrame> sent = bench.handedOver(Hardware::SupplyManager::Command::SMSetC);
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().frameId(), 0u);
    // The three bytes are the command, the command identifier and the flag, so the flag sits at
    // index 2.
    QCOMPARE(sent.first().payload().size(), 3);
    QCOMPARE(quint8(sent.first().payload().at(2)), quint8(1));

    BusBench unwritable;
    unwritable.instrument().setWriteFailure();
    ProcedureThread failing([](ProcedureThread& self) { return self.smCharge(0, false); });
    QVERIFY(unwritable.run(failing));
    QCOMPARE(lines(unwritable.error()).first(), QStringLiteral("Can not send frame"));
}

void tst_UnitOperations::supplyVoltage()
{
    BusBench bench;
    // 0x2A 0xF8 on the bus.
    bench.instrument().supplyManager(0)->setExternalSupplyVoltage(11000);
    bench.instrument().supplyManager(0)->setInternalSupplyVoltage(12300);
    bench.instrument().supplyManager(0)->setCircuitBreakerClosed(false);
    bench.instrument().supplyManager(0)->setBatteryCharge(true);
    // The four locals start with values that differ from those set in the simulated unit, so a
    // reading that was skipped can not pass by chance.
    float external = 0.0f;
    float internal = 0.0f;
    bool breaker = true;
    bool charge = false;
    ProcedureThread thread(
        [&](ProcedureThread& self) { return self.smSupplyVoltage(0, external, internal, breaker, charge); });
    QVERIFY(bench.run(thread));
    QCOMPARE(bench.reports(), 1);
    QCOMPARE(external, 11000.0f);
    QCOMPARE(internal, 12300.0f);
    QVERIFY(!breaker);
    QVERIFY(charge);

    // The operation also records its readings in the shared cache under the hub number. The cached
    // entry holds exactly these four sensors.
    const SensorsData cached = Sensors::instance()->hubsSensorsData().value(0);
    QCOMPARE(cached.sensors(), (Identifiers{SensorsData::ExternalSupplyVoltage, SensorsData::InternalSupplyVoltage,
                                            SensorsData::CircuitBreaker, SensorsData::BatteryCharge}));
    QCOMPARE(cached.externalSupplyVoltage(), 11000.0f);
    QCOMPARE(cached.internalSupplyVoltage(), 12300.0f);
    QVERIFY(!cached.circuitBreaker());
    QVERIFY(cached.batteryCharge());

    // Each reading has a fresh command identifier.
    QSet<char> identifiers;
    for (const QCanBusFrame& frame : bench.handedOver())
        identifiers.insert(frame.payload().at(1));
    QCOMPARE(bench.handedOver().size(), 4);
    QCOMPARE(identifiers.size(), 4);
}

// The two voltages must be answered, but the two flags need not be. A flag whose query stays
// silent counts as true, both in the output argument and in the cache, and the operation succeeds.
void tst_UnitOperations::supplyVoltageSilentFlags()
{
    BusBench bench;
    bench.silence(0, 0, Hardware::SupplyManager::Command::SMFuse);
    bench.silence(0, 0, Hardware::SupplyManager::Command::SMGetC);
    float external = 0.0f;
    float internal = 0.0f;
    bool breaker = false;
    bool charge = false;
    bool result = false;
    ProcedureThread thread([&](ProcedureThread& self) {
        result = self.smSupplyVoltage(0, external, internal, breaker, charge);
        return result;
    });
    QVERIFY(bench.run(thread));
    QVERIFY(result);
    // No text: the report goes out.
    QCOMPARE(bench.reports(), 1);
    QVERIFY(breaker);
    QVERIFY(charge);
    const SensorsData cached = Sensors::instance()->hubsSensorsData().value(0);
    QVERIFY(cached.circuitBreaker());
    QVERIFY(cached.batteryCharge());
}

// On hub 1 the circuit breaker is not queried at all. The output argument keeps the false it came
// in with, and the cache gets no breaker entry, so a reader can tell "not measured" from "open".
void tst_UnitOperations::supplyVoltageElectrodeHub()
{
    BusBench bench;
    bench.instrument().setElectrodeHubs(1);
    bench.instrument().supplyManager(1)->setExternalSupplyVoltage(12100);
    bench.instrument().supplyManager(1)->setInternalSupplyVoltage(12000);
    float external = 0.0f;
    float internal = 0.0f;
    bool breaker = false;
    bool charge = false;
    ProcedureThread thread(
        [&](ProcedureThread& self) { return self.smSupplyVoltage(1, external, internal, breaker, charge); });
    QVERIFY(bench.run(thread));
    QCOMPARE(bench.reports(), 1);
    QVERIFY(bench.handedOver(Hardware::SupplyManager::Command::SMFuse).isEmpty());
    // Unit 0 of hub 1 has the frame identifier 1 * 100 + 0 = 100.
    QCOMPARE(bench.handedOver(Hardware::SupplyManager::Command::SMGetC).first().frameId(), 100u);
    QVERIFY(!breaker);
    QCOMPARE(external, 12100.0f);
    const SensorsData cached = Sensors::instance()->hubsSensorsData().value(1);
    QVERIFY(!cached.sensors().contains(SensorsData::CircuitBreaker));
    QVERIFY(cached.sensors().contains(SensorsData::BatteryCharge));
}

void tst_UnitOperations::supplyVoltageFailure_data()
{
    QTest::addColumn<int>("silentCommand");
    QTest::addColumn<Identifiers>("cachedReadings");

    // The readings are taken in the order external, internal, and each is cached as soon as it
    // arrives. A silent first query therefore leaves the entry empty, while a silent second one
    // leaves just the external voltage.
    QTest::newRow("external") << int(Hardware::SupplyManager::Command::SMExt) << Identifiers{};
    QTest::newRow("internal") << int(Hardware::SupplyManager::Command::SMInt)
                              << Identifiers{SensorsData::ExternalSupplyVoltage};
}

void tst_UnitOperations::supplyVoltageFailure()
{
    QFETCH(int, silentCommand);
    QFETCH(Identifiers, cachedReadings);

    // An older reading must not survive into the new entry.
    Sensors::instance()->setBatteryCharge(0, false);
    Sensors::instance()->setInternalSupplyVoltage(0, 1.0f);
    BusBench bench;
    bench.silence(0, 0, quint8(silentCommand));
    float external = -1.0f;
    float internal = -1.0f;
    bool breaker = false;
    bool charge = false;
    ProcedureThread thread(
        [&](ProcedureThread& self) { return self.smSupplyVoltage(0, external, internal, breaker, charge); });
    QVERIFY(bench.run(thread));
    QCOMPARE(bench.errors(), 1);
    QCOMPARE(lines(bench.error()).first(), QStringLiteral("Can not receive frame"));
    // A failed voltage ends the operation before the flags are queried, so breaker and charge keep
    // the false they were given.
    QVERIFY(bench.handedOver(Hardware::SupplyManager::Command::SMFuse).isEmpty());
    QCOMPARE(Sensors::instance()->hubsSensorsData().value(0).sensors(), cachedReadings);
    QVERIFY(!breaker);
    QVERIFY(!charge);
}

// Voltage index 102 turns the short circuit flag on and 103 turns it off. The rows without a write
// show that the flag follows the requested index even if the frame never gets out.
void tst_UnitOperations::shortCircuit_data()
{
    QTest::addColumn<int>("voltageIndex");
    QTest::addColumn<bool>("written");
    QTest::addColumn<bool>("flag");

    QTest::newRow("102 answered") << 102 << true << true;
    QTest::newRow("103 answered") << 103 << true << false;
    QTest::newRow("102 not written") << 102 << false << true;
    QTest::newRow("103 not written") << 103 << false << false;
}

void tst_UnitOperations::shortCircuit()
{
    QFETCH(int, voltageIndex);
    QFETCH(bool, written);
    QFETCH(bool, flag);

    // Starts from the opposite of the expected flag, so the operation itself has to change it.
    // init() does not reset this singleton, and without this line a row would depend on the one
    // before it.
    ShortCircuit::instance()->setShortCircuit(!flag);
    BusBench bench;
    if (!written)
        bench.instrument().setWriteFailure();
    bool result = !written;
    ProcedureThread thread([&](ProcedureThread& self) {
        bool status = false;
        result = self.txSet(quint16(voltageIndex), status);
        return result;
    });
    QVERIFY(bench.run(thread));
    QCOMPARE(result, written);
    QCOMPARE(ShortCircuit::instance()->shortCircuit(), flag);
}

// Without a unit argument the relay number selects the switch unit. The rows sit on both edges of
// each block: 0 to 16 belong to unit 2, and 17 to 33 belong to unit 3.
void tst_UnitOperations::swConfigureByRelay_data()
{
    QTest::addColumn<int>("relay");
    QTest::addColumn<int>("unit");

    QTest::newRow("relay 0") << 0 << 2;
    QTest::newRow("relay 16") << 16 << 2;
    QTest::newRow("relay 17") << 17 << 3;
    QTest::newRow("relay 33") << 33 << 3;
}

void tst_UnitOperations::swConfigureByRelay()
{
    QFETCH(int, relay);
    QFETCH(int, unit);

    BusBench bench;
    ProcedureThread thread([&](ProcedureThread& self) { return self.swConfigure(0, 1, quint8(relay)); });
    QVERIFY(bench.run(thread));
    QCOMPARE(bench.reports(), 1);
    QCOMPARE(bench.handedOver().size(), 1);
    QCOMPARE(bench.handedOver().first().frameId(), quint32(unit));
    // The relay number is sent as given and not counted from the start of its block: relay 17 goes
    // to unit 3 as 17, not as 0.
    QCOMPARE(bench.handedOver().first().payload().mid(2), bytes({0x01, quint8(relay)}));
}

// Relay 34 is the first number past the last block. It is refused before anything is sent, and the
// error text is set by the operation itself, so it survives a procedure that ignores the false
// result.
void tst_UnitOperations::swConfigureRelayBeyondBlocks()
{
    BusBench bench;
    bool result = true;
    ProcedureThread thread([&](ProcedureThread& self) {
        result = self.swConfigure(0, 1, 34);
        // Go on as a careless procedure would: the failure must still show.
        return true;
    });
    QVERIFY(bench.run(thread));
    QVERIFY(!result);
    QVERIFY(bench.handedOver().isEmpty());
    QCOMPARE(bench.errors(), 1);
    QCOMPARE(lines(bench.error()),
             (QStringList{QStringLiteral("Invalid task"),
                          QStringLiteral("UsualThread::swConfigure, relay == 34, !Assistant::validateSwitchRelay(relay)")}));
}

void tst_UnitOperations::setForms_data()
{
    QTest::addColumn<Step>("step");
    QTest::addColumn<int>("command");
    QTest::addColumn<Identifiers>("units");

    QTest::newRow("swApply") << Step{[](ProcedureThread& t) { return t.swApply(0); }} << 0x31 << Identifiers{2, 3};
    QTest::newRow("swReset") << Step{[](ProcedureThread& t) { return t.swReset(0); }} << 0x32 << Identifiers{2, 3};
    QTest::newRow("rxSet") << Step{[](ProcedureThread& t) { return t.rxSet(Identifiers{4, 6, 7}, true); }} << 0x40
                           << Identifiers{4, 6, 7};
    QTest::newRow("rxSwap") << Step{[](ProcedureThread& t) { return t.rxSwap(Identifiers{5, 7}, true); }} << 0x42
                            << Identifiers{5, 7};
    QTest::newRow("rxSet, empty") << Step{[](ProcedureThread& t) { return t.rxSet(Identifiers{}, true); }} << 0x40
                                  << Identifiers{};
    // For an empty set there is no receiver to ask, so the operation succeeds and sets the status
    // to false. The local starts as true to show that it is really written.
    QTest::newRow("rxRate, empty") << Step{[](ProcedureThread& t) {
        bool status = true;
        return t.rxRate(Identifiers{}, true, status) && !status;
    }} << 0x41 << Identifiers{};
}

void tst_UnitOperations::setForms()
{
    QFETCH(Step, step);
    QFETCH(int, command);
    QFETCH(Identifiers, units);

    BusBench bench;
    ProcedureThread thread([&](ProcedureThread& self) { return step.run(self); });
    QVERIFY(bench.run(thread));
    QCOMPARE(bench.reports(), 1);
    Identifiers addressed;
    // The steps address hub 0, where the frame identifier equals the unit number and fits into a
    // quint8.
    for (const QCanBusFrame& frame : bench.handedOver(quint8(command)))
        addressed.insert(quint8(frame.frameId()));
    QCOMPARE(addressed, units);
    // The set comparison alone would miss a unit addressed twice or a frame with another command.
    // Comparing the total number of frames rules out both.
    QCOMPARE(bench.handedOver().size(), units.size());
}

// The status of a set is the "or" of its receivers: one receiver reporting 1 is enough for true,
// and only a set without any gives false.
void tst_UnitOperations::rxRateSetStatus_data()
{
    QTest::addColumn<Identifiers>("statusOne");
    QTest::addColumn<bool>("status");

    QTest::newRow("only receiver 6") << Identifiers{6} << true;
    QTest::newRow("none") << Identifiers{} << false;
    QTest::newRow("all") << Identifiers{4, 5, 6, 7} << true;
}

void tst_UnitOperations::rxRateSetStatus()
{
    QFETCH(Identifiers, statusOne);
    QFETCH(bool, status);

    BusBench bench;
    for (const unsigned char receiver : statusOne)
        bench.instrument().receiver(receiver)->setRateStatus(1);
    bool result = !status;
    ProcedureThread thread([&](ProcedureThread& self) { return self.rxRate(Identifiers{4, 5, 6, 7}, true, result); });
    QVERIFY(bench.run(thread));
    QCOMPARE(bench.reports(), 1);
    QCOMPARE(result, status);
    // The first true status must not cut the walk short, since the command also sets the rate: all
    // four receivers have to get their frame.
    QCOMPARE(bench.handedOver(Hardware::Receiver::Command::RRate).size(), 4);
}

// The status is cleared at the start and then gathered receiver by receiver. With 5 silent, the
// walk ends there, and the result is true only if receiver 6 was asked before it.
void tst_UnitOperations::rxRateSetFailureKeepsEarlierStatus()
{
    BusBench bench;
    bench.instrument().receiver(6)->setRateStatus(1);
    bench.silence(0, 5);
    bool status = true;
    ProcedureThread thread([&](ProcedureThread& self) { return self.rxRate(Identifiers{4, 5, 6, 7}, false, status); });
    QVERIFY(bench.run(thread));
    QCOMPARE(bench.errors(), 1);
    // The set is walked in hash order: the status is that of the receivers
    // asked before the silent one.
    bool sixAskedFirst = false;
    for (const QCanBusFrame& frame : bench.handedOver(Hardware::Receiver::Command::RRate))
        sixAskedFirst = sixAskedFirst || frame.frameId() == 6u;
    QCOMPARE(bench.handedOver().last().frameId(), 5u);
    QCOMPARE(status, sixAskedFirst);
}

// Supplies main() with a QCoreApplication and no GUI. The .moc include below it is needed because
// the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(tst_UnitOperations)
#include "tst_unitoperations.moc"
