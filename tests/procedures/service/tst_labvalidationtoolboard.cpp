/*
 * Runs one lab task per data row against a server started in a directory that holds the tool-board
 * marker, and compares the answer with the row's expected text. The setup must change directory,
 * create the marker and start the bench in that order. A row's function fills the task. An empty
 * expected line stands for a task that runs, any other for the refusal to be reported.
 */
#include "support/LabBench.h"
#include "messages/ErrorReport.h"
#include "messages/LabReport.h"
#include "messages/TaskCode.h"
#include "support/ServerBench.h"

#include <QtTest>

#include <functional>

namespace {

using Fill = std::function<void(LabTask&)>;

} // namespace

// Stands outside the unnamed namespace because the macro specialises a Qt template at global
// scope. Without it the Fill column could not be stored or fetched.
Q_DECLARE_METATYPE(Fill)

// The tool-board marker is looked for once per process, so its refusals have
// a program of their own, started in a directory that holds it.
class tst_LabValidationToolBoard : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void judged_data();
    void judged();

private:
    // Declared before the bench, so it is destroyed after it, and the directory outlives the
    // server.
    QTemporaryDir m_directory;
    QString m_previousDirectory;
    ServerBench m_bench;
    quint32 m_identifier = 0x7100;
};

void tst_LabValidationToolBoard::initTestCase()
{
    QVERIFY(m_directory.isValid());
    m_previousDirectory = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_directory.path()));
    // A relative name, so the file lands in the temporary directory only because the current
    // directory was changed first. Opening it for writing creates it, and it stays empty.
    QFile marker(QStringLiteral("toolboard"));
    QVERIFY(marker.open(QIODevice::WriteOnly));
    marker.close();
    QVERIFY(m_bench.start());
}

void tst_LabValidationToolBoard::init()
{
    QVERIFY(m_bench.waitUntilIdle());
}

void tst_LabValidationToolBoard::cleanupTestCase()
{
    QDir::setCurrent(m_previousDirectory);
}

void tst_LabValidationToolBoard::judged_data()
{
    QTest::addColumn<int>("test");
    QTest::addColumn<Fill>("fill");
    QTest::addColumn<QString>("line");

    // Every system test breaks its other rules too: the tool board comes first.
    const Fill broken = [](LabTask& t) {
        t.setHub(1);
        t.setCycles(0);
        t.setSamples(0);
        t.setPulse(0);
        t.setFirstRelay(34);
        t.setVoltageIndex(2048);
    };
    // Both ends count: tests 7 to 17 make eleven rows, each naming its own number in the expected
    // line.
    for (int test = 7; test <= 17; ++test)
        QTest::newRow(qPrintable(QStringLiteral("%1 on a tool board").arg(test)))
            << test << broken << QStringLiteral("LabThread::validateTask, test == %1, ToolBoard::on()").arg(test);

    // The module tests are judged by their own rules only.
    QTest::newRow("1 runs") << 1 << broken << QString();
    // The samples are left as LabBench::task() gives them, and the expected text shows that to be
    // 0.
    QTest::newRow("2 by its samples")
        << 2 << Fill([](LabTask& t) { t.setHardwareIdentifier(5); })
        << QStringLiteral("LabThread::validateTask, test == 2, samples == 0, "
                          "0 == samples || samples > Hardware::Receiver::Property::MaxSamples");
    QTest::newRow("5 by the controller")
        << 5 << Fill() << QStringLiteral("LabThread::validateTask, test == 5, "
                                         "!Hardware::TransmitterController::Property::Available");
    QTest::newRow("6 by its pulse") << 6 << Fill()
                                    << QStringLiteral("LabThread::validateTask, test == 6, pulse == 0, "
                                                      "pulse < Hardware::Transmitter::Property::StartTime");
    QTest::newRow("6 runs") << 6 << Fill([](LabTask& t) {
        t.setPulse(40);
        t.setPause(20);
        t.setVoltageIndex(102);
        t.setCycles(1);
    }) << QString();
}

void tst_LabValidationToolBoard::judged()
{
    QFETCH(int, test);
    QFETCH(Fill, fill);
    QFETCH(QString, line);

    ReceivedFrame answer;
    QVERIFY(m_bench.perform(LabBench::task(++m_identifier, test, fill), &answer));
    // A row without a line must run to the end and report OK.
    if (line.isEmpty()) {
        QCOMPARE(int(answer.code), int(TaskCode::Lab));
        LabReport report;
        report.fromByteArray(answer.body);
        QCOMPARE(report.text(), QStringLiteral("OK"));
        return;
    }
    QCOMPARE(int(answer.code), int(TaskCode::Error));
    ErrorReport report;
    report.fromByteArray(answer.body);
    QCOMPARE(report.errorString(), QStringLiteral("Invalid task\n") + line);
    // A refusal comes before any bus traffic, so the report has no frame records.
    QVERIFY(report.records().isEmpty());
}

QTEST_MAIN(tst_LabValidationToolBoard)
#include "tst_labvalidationtoolboard.moc"
