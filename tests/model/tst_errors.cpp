/*
 * Checks the title texts returned by the error functions in Hardware::ServerSide::Error.
 * titles_data() puts pointers to the functions next to the expected texts, and titles() calls one
 * pointer per row and compares the result. A changed title therefore fails under the name of its
 * function. A function without a row in the table is not tested here.
 */
#include "model/Errors.h"

#include <QtTest>

using Title = QString (*)();
// Needed before Title can be the type of a test data column. The macro specialises a template, so
// it stands outside any namespace and ahead of addColumn().
Q_DECLARE_METATYPE(Title)

class TestErrors : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test finds this table by its name: the name of the test plus _data.
    void titles_data();
    void titles();
};

void TestErrors::titles_data()
{
    namespace Error = Hardware::ServerSide::Error;
    // QFETCH reads the columns back by these names and types, so both have to agree with titles().
    QTest::addColumn<Title>("title");
    QTest::addColumn<QString>("expected");

    // Every row follows one rule: the text is the function's name split into words, with a capital
    // on the first word only, so CanNotAccessDataBus gives "Can not access data bus". After a
    // rename, tag, pointer and text have to change together.
    QTest::newRow("CanNotAccessDataBus") << Title(&Error::CanNotAccessDataBus) << QStringLiteral("Can not access data bus");
    QTest::newRow("CanNotReceiveFrame") << Title(&Error::CanNotReceiveFrame) << QStringLiteral("Can not receive frame");
    QTest::newRow("CanNotSendFrame") << Title(&Error::CanNotSendFrame) << QStringLiteral("Can not send frame");
    QTest::newRow("CircuitBreakerTripped") << Title(&Error::CircuitBreakerTripped) << QStringLiteral("Circuit breaker tripped");
    QTest::newRow("DataBusError") << Title(&Error::DataBusError) << QStringLiteral("Data bus error");
    QTest::newRow("DeviceDoesNotRespond") << Title(&Error::DeviceDoesNotRespond) << QStringLiteral("Device does not respond");
    QTest::newRow("InitializationError") << Title(&Error::InitializationError) << QStringLiteral("Initialization error");
    QTest::newRow("InvalidTask") << Title(&Error::InvalidTask) << QStringLiteral("Invalid task");
    QTest::newRow("LowExternalSupplyVoltage") << Title(&Error::LowExternalSupplyVoltage) << QStringLiteral("Low external supply voltage");
    QTest::newRow("LowInternalSupplyVoltage") << Title(&Error::LowInternalSupplyVoltage) << QStringLiteral("Low internal supply voltage");
    QTest::newRow("OpenCircuit") << Title(&Error::OpenCircuit) << QStringLiteral("Open circuit");
    QTest::newRow("RunningAnotherTask") << Title(&Error::RunningAnotherTask) << QStringLiteral("Running another task");
    QTest::newRow("RunningSystemRecovery") << Title(&Error::RunningSystemRecovery) << QStringLiteral("Running system recovery");
    QTest::newRow("SupplyManagerDetectedHighOutputCurrent") << Title(&Error::SupplyManagerDetectedHighOutputCurrent) << QStringLiteral("Supply manager detected high output current");
    QTest::newRow("SupplyManagerDetectedInvalidExternalSupplyVoltage") << Title(&Error::SupplyManagerDetectedInvalidExternalSupplyVoltage) << QStringLiteral("Supply manager detected invalid external supply voltage");
    QTest::newRow("TooHighOutputPower") << Title(&Error::TooHighOutputPower) << QStringLiteral("Too high output power");
    QTest::newRow("TransmitterDetectedDischargerFailure") << Title(&Error::TransmitterDetectedDischargerFailure) << QStringLiteral("Transmitter detected discharger failure");
    QTest::newRow("TransmitterDetectedHighTemperature") << Title(&Error::TransmitterDetectedHighTemperature) << QStringLiteral("Transmitter detected high temperature");
    QTest::newRow("TransmitterDetectedLongPulse") << Title(&Error::TransmitterDetectedLongPulse) << QStringLiteral("Transmitter detected long pulse");
    QTest::newRow("TransmitterDetectedShortCircuit") << Title(&Error::TransmitterDetectedShortCircuit) << QStringLiteral("Transmitter detected short circuit");
    QTest::newRow("TransmitterDoesNotWork") << Title(&Error::TransmitterDoesNotWork) << QStringLiteral("Transmitter does not work");
    QTest::newRow("UnknownError") << Title(&Error::UnknownError) << QStringLiteral("Unknown error");
    QTest::newRow("WrongTransmitterConnection") << Title(&Error::WrongTransmitterConnection) << QStringLiteral("Wrong transmitter connection");
}

void TestErrors::titles()
{
    QFETCH(Title, title);
    QFETCH(QString, expected);

    // The comparison is exact, so case, blanks and the lack of a full stop at the end all count.
    QCOMPARE(title(), expected);
}

// Runs the tests under a QCoreApplication, without a window system. The .moc include behind it is
// needed because the class with Q_OBJECT is declared in a source file.
QTEST_GUILESS_MAIN(TestErrors)
#include "tst_errors.moc"
