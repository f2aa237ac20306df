#pragma once

#include "bus/UsualThread.h"
#include "messages/CommandReport.h"
#include "messages/CommandTask.h"

// Runs one service command: a word of the command language with its
// parameter block, one unit operation, then the task's pause. It restores
// nothing afterwards: the units stay as the command has set them.
class CommandThread : public UsualThread
{
    Q_OBJECT

public:
    CommandThread(const CommandTask& commandTask, QObject* parent);

    bool validateTask() override;

protected:
    void run() override;

private:
    bool interpret();
    bool refuse(const QString& diagnostic);

    CommandTask m_commandTask;
    CommandReport m_commandReport;
};
