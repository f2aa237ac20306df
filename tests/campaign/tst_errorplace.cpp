// The key the long run tallies error reports by: it must keep the place
// and the condition and drop the values, or the tally grows with the run.

#include "ErrorPlace.h"

#include <QtTest>

class TestErrorPlace : public QObject
{
    Q_OBJECT

private slots:
    void place_data();
    void place();
};

void TestErrorPlace::place_data()
{
    QTest::addColumn<QString>("errorString");
    QTest::addColumn<QString>("place");

    QTest::newRow("values between function and condition")
        << "Open circuit\nEriThread::makeVoltageIndex, resistance == inf, resistance > "
           "Hardware::Transmitter::Limit::MaxResistance"
        << "Open circuit\nEriThread::makeVoltageIndex, resistance > Hardware::Transmitter::Limit::MaxResistance";
    // The recovery step and frame-log lines after the diagnostic line vary.
    QTest::newRow("lines after the diagnostic line")
        << "Running system recovery\nCore::performTask, taskCode == 194, m_crashThread != nullptr\n"
           "Trying to switch off the switches..."
        << "Running system recovery\nCore::performTask, m_crashThread != nullptr";
    QTest::newRow("function alone") << "Can not receive frame\nUsualThread::waitForReply"
                                    << "Can not receive frame\nUsualThread::waitForReply";
    QTest::newRow("title alone") << "Open circuit"
                                 << "Open circuit\n";
}

void TestErrorPlace::place()
{
    QFETCH(QString, errorString);
    QFETCH(QString, place);
    QCOMPARE(errorPlace(errorString), place);
}

QTEST_GUILESS_MAIN(TestErrorPlace)
#include "tst_errorplace.moc"
