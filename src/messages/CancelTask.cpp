/*
 * Turns a cancel request into a byte body that holds only the identifier, and reads it back the
 * same way.
 */
#include "messages/CancelTask.h"

#include "messages/TaskCode.h"
#include "model/Customize.h"

#include <QDataStream>

CancelTask::~CancelTask() = default;

quint8 CancelTask::code() const
{
    return TaskCode::Cancel;
}

QByteArray CancelTask::toByteArray() const
{
    QByteArray body;
    QDataStream stream(&body, QIODevice::WriteOnly);
    Customize::customizeDataStream(&stream);
    writeIdentifier(stream);
    return body;
}

void CancelTask::fromByteArray(const QByteArray& body)
{
    QDataStream stream(body);
    Customize::customizeDataStream(&stream);
    readIdentifier(stream);
}

// Overrides the base class so that waiting for a cancel uses the inherited m_finiteTimeout.
int CancelTask::timeout() const
{
    return m_finiteTimeout;
}
