/*
 * Keeps the identifier and streams it for subclasses, which handle it ahead of their own fields
 * because the body begins with it.
 */
#include "messages/TaskReport.h"

#include "messages/BodyStream.h"

TaskReport::~TaskReport() = default;

quint32 TaskReport::identifier() const
{
    return m_identifier;
}

void TaskReport::setIdentifier(quint32 identifier)
{
    m_identifier = identifier;
}

void TaskReport::writeIdentifier(QDataStream& stream) const
{
    BodyStream::write(stream, m_identifier);
}

void TaskReport::readIdentifier(QDataStream& stream)
{
    BodyStream::read(stream, m_identifier);
}
