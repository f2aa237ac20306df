// The long run's child: it must never be left running, whether it ends on
// SIGTERM or not, and its threads and descriptors are read from outside.

#include "ProcessCounts.h"
#include "ServerProcess.h"

#include <QtTest>

#include <cerrno>
#include <csignal>
#include <unistd.h>

namespace {

bool gone(qint64 pid)
{
    return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

// The program the child runs now, as the kernel names it.
QByteArray programOf(qint64 pid)
{
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    return comm.open(QIODevice::ReadOnly) ? comm.readAll().trimmed() : QByteArray();
}

// A child that ends on SIGTERM, and one that ignores it (an ignored signal
// stays ignored across exec).
const QStringList Obedient = {QStringLiteral("-c"), QStringLiteral("exec sleep 60")};
const QStringList Deaf = {QStringLiteral("-c"), QStringLiteral("trap '' TERM; exec sleep 60")};

} // namespace

class TestServerProcess : public QObject
{
    Q_OBJECT

private slots:
    void stopEndsTheChild_data();
    void stopEndsTheChild();
    void destructorStopsTheChild();
    void childHasItsOwnProcessGroup();
    void missingProgramDoesNotStart();
    void countsOfAnotherProcess();
};

void TestServerProcess::stopEndsTheChild_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("ends on SIGTERM") << Obedient;
    QTest::newRow("ignores SIGTERM") << Deaf;
}

void TestServerProcess::stopEndsTheChild()
{
    QFETCH(QStringList, arguments);
    ServerProcess child;
    QVERIFY(child.startProgram(QStringLiteral("sh"), arguments));
    const qint64 pid = child.processId();
    // Past the shell's trap: a SIGTERM before it would end the shell itself.
    QTRY_COMPARE(programOf(pid), QByteArray("sleep"));
    QVERIFY(child.isRunning());
    child.stop();
    QVERIFY(!child.isRunning());
    QVERIFY(gone(pid));
}

void TestServerProcess::destructorStopsTheChild()
{
    qint64 pid = 0;
    {
        ServerProcess child;
        QVERIFY(child.startProgram(QStringLiteral("sh"), Obedient));
        pid = child.processId();
    }
    QVERIFY(gone(pid));
}

void TestServerProcess::childHasItsOwnProcessGroup()
{
    ServerProcess child;
    QVERIFY(child.startProgram(QStringLiteral("sh"), Obedient));
    // A Ctrl-C at the terminal then reaches only the parent.
    QTRY_COMPARE(qint64(getpgid(pid_t(child.processId()))), child.processId());
    QVERIFY(getpgid(pid_t(child.processId())) != getpgrp());
}

void TestServerProcess::missingProgramDoesNotStart()
{
    ServerProcess child;
    QVERIFY(!child.startProgram(QStringLiteral("/nonexistent/measurement-server-simulated"), {}));
    QVERIFY(!child.isRunning());
}

void TestServerProcess::countsOfAnotherProcess()
{
    ServerProcess child;
    QVERIFY(child.startProgram(QStringLiteral("sh"), Obedient));
    const qint64 pid = child.processId();
    QTRY_COMPARE(programOf(pid), QByteArray("sleep"));
    // sleep: one thread, and at least its three standard descriptors.
    QTRY_COMPARE(ProcessCounts::threads(pid), 1);
    QVERIFY(ProcessCounts::openDescriptors(pid) >= 3);
    child.stop();
    QCOMPARE(ProcessCounts::threads(pid), -1);
    QCOMPARE(ProcessCounts::openDescriptors(pid), -1);
}

QTEST_GUILESS_MAIN(TestServerProcess)
#include "tst_serverprocess.moc"
