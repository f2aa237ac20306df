/*
 * Checks that a server started in a directory holding the tool-board marker refuses a settings
 * task that is acceptable in every field. The marker is put in a temporary directory, which
 * becomes the current one before the server starts. One task is then sent, and the settings must
 * still hold their defaults.
 */
#include "messages/ErrorReport.h"
#include "messages/SettingsTask.h"
#include "messages/TaskCode.h"
#include "model/Settings.h"
#include "support/ServerBench.h"

#include <QtTest>

// The tool-board marker is looked for once per process, so the refusal it
// causes has a program of its own, started in a directory that holds it.
class tst_SettingsThreadToolBoard : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void everySettingsTaskIsRefused();
    void cleanupTestCase();

private:
    // Declared before the bench and therefore destroyed after it, so the directory outlives the
    // server.
    QTemporaryDir m_directory;
    QString m_previousDirectory;
    ServerBench m_bench;
};

void tst_SettingsThreadToolBoard::initTestCase()
{
    QVERIFY(m_directory.isValid());
    m_previousDirectory = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_directory.path()));
    // The relative name resolves against the directory just entered. An empty file will do, as
    // nothing is written to it.
    QFile marker(QStringLiteral("toolboard"));
    QVERIFY(marker.open(QIODevice::WriteOnly));
    marker.close();
    // Has to come last: a marker created after the lookup would not be noticed.
    QVERIFY(m_bench.start());
}

void tst_SettingsThreadToolBoard::everySettingsTaskIsRefused()
{
    // Acceptable in every field, and unlike the defaults.
    SettingsTask task;
    task.setIdentifier(0x2001);
    task.setCoefficientOfVariation(0.5f);
    task.setMaximumOutputPower(5.0e7f);
    task.setMaximumStackings(10);
    task.setMinimumStackings(4);
    task.setOutputVoltage(2000.0f);
    task.setPauseDelay(30);
    task.setPauseSamples(2);
    task.setPulseDelay(60);
    task.setPulseSamples(16);
    task.setSelfPotentialSamples(7);
    task.setSixtySamplesPerSecond(true);

    ReceivedFrame answer;
    QVERIFY(m_bench.perform(task, &answer));
    QCOMPARE(int(answer.code), int(TaskCode::Error));
    ErrorReport report;
    report.fromByteArray(answer.body);
    QCOMPARE(report.errorString(), QStringLiteral("Invalid task\nSettingsThread::validateTask, ToolBoard::on()"));

    const Settings* settings = Settings::instance();
    // No task was accepted before, so these are defaults, each unlike the value sent: 0.1 against
    // 0.5 here, 5 against 10 below.
    QCOMPARE(settings->coefficientOfVariation(), 0.1f);
    QCOMPARE(settings->maximumStackings(), quint8(5));
    QCOMPARE(settings->minimumStackings(), quint8(3));
    QCOMPARE(settings->outputVoltage(), 100.0f);
    QCOMPARE(settings->pulseSamples(), quint16(8));
    QCOMPARE(settings->sixtySamplesPerSecond(), false);
    QVERIFY(m_bench.waitUntilIdle());
}

void tst_SettingsThreadToolBoard::cleanupTestCase()
{
    // Leaves the temporary directory before its destructor removes it.
    QDir::setCurrent(m_previousDirectory);
}

QTEST_GUILESS_MAIN(tst_SettingsThreadToolBoard)
#include "tst_settingsthreadtoolboard.moc"
