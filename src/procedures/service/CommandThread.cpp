/*
 * Carries one service command from its task to its report. run() hands interpret() to runTask(),
 * and interpret() finds the word, picks the form by block size, decodes the values, checks them
 * and only then calls the unit operation, so a refused command never reaches that operation.
 */
#include "procedures/service/CommandThread.h"

#include "model/Customize.h"
#include "model/Errors.h"
#include "procedures/service/CommandWords.h"

#include <QDataStream>

CommandThread::CommandThread(const CommandTask& commandTask, QObject* parent)
    : UsualThread(parent)
    , m_commandTask(commandTask)
{
    m_commandReport.setIdentifier(m_commandTask.identifier());
}

// Stores the diagnostic in m_error and returns false, so a caller can refuse and leave in one
// statement.
bool CommandThread::refuse(const QString& diagnostic)
{
    m_error = Hardware::ServerSide::Error::InvalidTask() + QStringLiteral("\n") + diagnostic;
    return false;
}

bool CommandThread::validateTask()
{
    if (m_commandTask.command().isEmpty())
        return refuse(QStringLiteral("CommandThread::validateTask, m_commandTask.command().isEmpty()"));
    return true;
}

void CommandThread::run()
{
    runTask(m_commandReport, [this] { return interpret(); });
}

bool CommandThread::interpret()
{
    const QByteArray& command = m_commandTask.command();
    const CommandWords::Word* word = CommandWords::find(command);
    // Not a word of the language: no error, and the result stays empty.
    if (word == nullptr)
        return true;

    // The block comes from the client: its size is settled before any value
    // is read, so nothing is ever read past its end.
    const QByteArray& block = m_commandTask.parameters();
    // The size alone selects the form: swApply with one byte addresses a hub, with two bytes a hub
    // and an identifier.
    const CommandWords::Form* form = word->form(block.size());
    if (form == nullptr)
        return refuse(CommandWords::sizeLine(*word, block.size()));

    QDataStream stream(block);
    Customize::customizeDataStream(&stream);
    const CommandWords::Parameters parameters = CommandWords::read(stream, form->parameters);

    const QString commandText = QString::fromLatin1(command);
    for (const CommandWords::Check check : form->checks) {
        const QString failure = CommandWords::failedCheck(check, commandText, parameters);
        if (!failure.isEmpty())
            return refuse(failure);
    }

    CommandWords::Outcome outcome;
    if (!form->operation(*this, parameters, outcome))
        return false;
    // Both waits follow a successful operation only; txSet with a true status waits 10 ms, then
    // the task's pause.
    delay(form->extraWait.after(outcome));
    delay(m_commandTask.pause());
    m_commandReport.setResult(outcome.result);
    return true;
}
