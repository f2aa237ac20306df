#include "model/ToolBoard.h"

#include "support/SimultaneousCalls.h"

#include <QtTest>

// The marker is looked for once per process, so this program sees a marker
// file at its first call; tst_toolboarddirectory and tst_toolboardabsent
// cover the other first calls.
class TestToolBoard : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void markerFileAtFirstCallIsSeenByAllThreads();
    void removedMarkerIsStillOn();
    void cleanupTestCase();

private:
    QTemporaryDir m_directory;
    QString m_previousDirectory;
};

void TestToolBoard::initTestCase()
{
    QVERIFY(m_directory.isValid());
    m_previousDirectory = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_directory.path()));
    QFile marker(QStringLiteral("toolboard"));
    QVERIFY(marker.open(QIODevice::WriteOnly));
}

void TestToolBoard::markerFileAtFirstCallIsSeenByAllThreads()
{
    // Two threads may make the first call together.
    const std::vector<int> answers = SimultaneousCalls::run(8, [](int) { return ToolBoard::on() ? 1 : 0; });
    for (const int answer : answers)
        QCOMPARE(answer, 1);
}

void TestToolBoard::removedMarkerIsStillOn()
{
    QVERIFY(QFile::remove(QStringLiteral("toolboard")));
    QVERIFY(ToolBoard::on());
}

void TestToolBoard::cleanupTestCase()
{
    QDir::setCurrent(m_previousDirectory);
}

QTEST_GUILESS_MAIN(TestToolBoard)
#include "tst_toolboard.moc"
