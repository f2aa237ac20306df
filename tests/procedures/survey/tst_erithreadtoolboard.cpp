#include "support/EriScenario.h"
#include "support/FailureChecks.h"
#include "support/FieldBench.h"

#include <QtTest>

// The tool-board marker is looked for once per process, so the refusal it
// causes has a program of its own, started in a directory that holds it.
class tst_EriThreadToolBoard : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void everyEriTaskIsRefusedBeforeAnyCommand();
    void cleanupTestCase();

private:
    QTemporaryDir m_directory;
    QString m_previousDirectory;
    FieldBench m_bench;
};

void tst_EriThreadToolBoard::initTestCase()
{
    QVERIFY(m_directory.isValid());
    m_previousDirectory = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_directory.path()));
    QFile marker(QStringLiteral("toolboard"));
    QVERIFY(marker.open(QIODevice::WriteOnly));
    marker.close();
    QVERIFY(m_bench.start());
}

void tst_EriThreadToolBoard::everyEriTaskIsRefusedBeforeAnyCommand()
{
    // A sound three-channel task.
    const EriTask task = EriScenario::task(0x4001, 0, 5, {{0, {1, 2}}, {1, {2, 3}}, {2, {3, 4}}});
    FailureChecks::checkRefused(m_bench, task, QStringLiteral("Invalid task\nEriThread::validateTask, ToolBoard::on()"));
}

void tst_EriThreadToolBoard::cleanupTestCase()
{
    QDir::setCurrent(m_previousDirectory);
}

QTEST_GUILESS_MAIN(tst_EriThreadToolBoard)
#include "tst_erithreadtoolboard.moc"
