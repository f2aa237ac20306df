/*
 * Moves a command, its parameter bytes and a pause from the setters on one side to the getters on
 * the other through a byte body. The setters only store; toByteArray writes the identifier first
 * and the three fields after it, and fromByteArray takes them in that same order.
 */
#include "messages/CommandTask.h"

#include "messages/BodyStream.h"
#include "messages/TaskCode.h"
#include "model/Customize.h"

#include <QDataStream>

CommandTask::~CommandTask() = default;

quint8 CommandTask::code() const
{
    return TaskCode::Command;
}

QByteArray CommandTask::toByteArray() const
{
    QByteArray body;
    QDataStream stream(&body, QIODevice::WriteOnly);
    Customize::customizeDataStream(&stream);
    writeIdentifier(stream);
    BodyStream::writeFields(stream, m_command, m_parameters, m_pause);
    return body;
}

void CommandTask::fromByteArray(const QByteArray& body)
{
    QDataStream stream(body);
    Customize::customizeDataStream(&stream);
    readIdentifier(stream);
    BodyStream::readFields(stream, m_command, m_parameters, m_pause);
}

int CommandTask::timeout() const
{
    return m_finiteTimeout;
}

const QByteArray& CommandTask::command() const
{
    return m_command;
}

void CommandTask::setCommand(const QByteArray& command)
{
    m_command = command;
}

const QByteArray& CommandTask::parameters() const
{
    return m_parameters;
}

void CommandTask::setParameters(const QByteArray& parameters)
{
    m_parameters = parameters;
}

quint16 CommandTask::pause() const
{
    return m_pause;
}

// Sixteen bits of milliseconds reach 65535, a little over 65 s; an int of 70000 would arrive here
// as 4464.
void CommandTask::setPause(quint16 pause)
{
    m_pause = pause;
}
