#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// A server program run as a child of this process, its output forwarded to
// this one's: stopped (SIGTERM, then SIGKILL) by stop() or when the object
// goes, and sent SIGTERM by the kernel should this process die first, so
// that it is never left running.
class ServerProcess : public QProcess
{
public:
    explicit ServerProcess(QObject* parent = nullptr);
    ~ServerProcess() override;

    // False, with the reason in errorString(), when it did not start.
    bool startProgram(const QString& program, const QStringList& arguments);
    bool isRunning();
    void stop();

protected:
    void setupChildProcess() override;
};
