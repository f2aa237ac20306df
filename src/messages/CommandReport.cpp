/*
 * Carries the text result of a command between a CommandReport and its byte body. Writing and
 * reading mirror each other: stream settings, prefix, then m_result, so a change on one side needs
 * the same change on the other.
 */
#include "messages/CommandReport.h"

#include "messages/BodyStream.h"
#include "messages/TaskCode.h"
#include "model/Customize.h"

#include <QDataStream>

CommandReport::~CommandReport() = default;

quint8 CommandReport::code() const
{
    return TaskCode::Command;
}

QByteArray CommandReport::toByteArray() const
{
    QByteArray body;
    QDataStream stream(&body, QIODevice::WriteOnly);
    Customize::customizeDataStream(&stream);
    writePrefix(stream);
    BodyStream::writeFields(stream, m_result);
    return body;
}

void CommandReport::fromByteArray(const QByteArray& body)
{
    QDataStream stream(body);
    Customize::customizeDataStream(&stream);
    readPrefix(stream);
    BodyStream::readFields(stream, m_result);
}

void CommandReport::reset()
{
    const quint32 identifier = this->identifier();
    *this = CommandReport();
    // Restores the number that has to outlive the reset; m_result is already empty here.
    setIdentifier(identifier);
}

const QString& CommandReport::result() const
{
    return m_result;
}

void CommandReport::setResult(const QString& result)
{
    m_result = result;
}
