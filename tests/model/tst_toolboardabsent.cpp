/*
 * Checks that a negative answer lasts for the whole process: the slots run in order, asking first
 * in an empty temporary directory, then again with the marker in place.
 */
#include "model/ToolBoard.h"

#include <QtTest>

// Without a marker at the first call, one created later is never seen.
class TestToolBoardAbsent : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void noMarkerAtFirstCallIsOff();
    void markerCreatedLaterIsNotSeen();
    void cleanupTestCase();

private:
    QTemporaryDir m_directory;
    QString m_previousDirectory;
};

void TestToolBoardAbsent::initTestCase()
{
    QVERIFY(m_directory.isValid());
    m_previousDirectory = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_directory.path()));
}

void TestToolBoardAbsent::noMarkerAtFirstCallIsOff()
{
    // Confirms the starting condition, so that a false answer can only mean a missing marker.
    QVERIFY(!QFileInfo::exists(QStringLiteral("toolboard")));
    QVERIFY(!ToolBoard::on());
}

void TestToolBoardAbsent::markerCreatedLaterIsNotSeen()
{
    QFile marker(QStringLiteral("toolboard"));
    QVERIFY(marker.open(QIODevice::WriteOnly));
    marker.close();
    QVERIFY(!ToolBoard::on());
}

void TestToolBoardAbsent::cleanupTestCase()
{
    // Leaves the directory before QTemporaryDir removes it, since some platforms refuse to delete
    // the current one.
    QDir::setCurrent(m_previousDirectory);
}

QTEST_GUILESS_MAIN(TestToolBoardAbsent)
#include "tst_toolboardabsent.moc"
