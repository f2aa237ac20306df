/*
 * Creates a directory named toolboard in a temporary current directory and expects the first call
 * to accept it; the answer lasts, so this runs as a program of its own.
 */
#include "model/ToolBoard.h"

#include <QtTest>

// A directory serves as the marker as well as a file.
class TestToolBoardDirectory : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void markerDirectoryIsSeen();
    void cleanupTestCase();

private:
    QTemporaryDir m_directory;
    QString m_previousDirectory;
};

void TestToolBoardDirectory::initTestCase()
{
    QVERIFY(m_directory.isValid());
    m_previousDirectory = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_directory.path()));
    // The name is relative, so the change of directory has to come first.
    QVERIFY(QDir().mkdir(QStringLiteral("toolboard")));
}

void TestToolBoardDirectory::markerDirectoryIsSeen()
{
    QVERIFY(ToolBoard::on());
}

void TestToolBoardDirectory::cleanupTestCase()
{
    QDir::setCurrent(m_previousDirectory);
}

QTEST_GUILESS_MAIN(TestToolBoardDirectory)
#include "tst_toolboarddirectory.moc"
