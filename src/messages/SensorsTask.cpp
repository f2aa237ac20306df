/*
 * Asks for supply readings with a body that holds just the identifier, as the request has no
 * parameters. It overrides timeout() to return the finite limit kept in the base class.
 */
#include "messages/SensorsTask.h"

#include "messages/TaskCode.h"
#include "model/Customize.h"

#include <QDataStream>

SensorsTask::~SensorsTask() = default;

quint8 SensorsTask::code() const
{
    return TaskCode::Sensors;
}

QByteArray SensorsTask::toByteArray() const
{
    QByteArray body;
    QDataStream stream(&body, QIODevice::WriteOnly);
    Customize::customizeDataStream(&stream);
    writeIdentifier(stream);
    return body;
}

void SensorsTask::fromByteArray(const QByteArray& body)
{
    QDataStream stream(body);
    Customize::customizeDataStream(&stream);
    readIdentifier(stream);
}

int SensorsTask::timeout() const
{
    return m_finiteTimeout;
}
