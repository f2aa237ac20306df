#pragma once

#include "messages/Task.h"

#include <QByteArray>

// One service command for the command interpreter.
class CommandTask : public Task
{
public:
    ~CommandTask() override;

    quint8 code() const override;
    QByteArray toByteArray() const override;
    void fromByteArray(const QByteArray& body) override;
    int timeout() const override;

    // The command word, in ASCII.
    const QByteArray& command() const;
    void setCommand(const QByteArray& command);

    // The parameter block, itself a body stream read by the interpreter.
    const QByteArray& parameters() const;
    void setParameters(const QByteArray& parameters);

    // Wait after the command succeeded, ms.
    quint16 pause() const;
    void setPause(quint16 pause);

private:
    QByteArray m_command;
    QByteArray m_parameters;
    quint16 m_pause = 0;
};
