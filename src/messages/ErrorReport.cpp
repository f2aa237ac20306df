/*
 * Carries an error text to the receiver as a byte body, with the prefix first and the string after
 * it.
 */
#include "messages/ErrorReport.h"

#include "messages/BodyStream.h"
#include "messages/TaskCode.h"
#include "model/Customize.h"

#include <QDataStream>

ErrorReport::~ErrorReport() = default;

// Gives the error code, not the code of the task that failed, so the code alone does not tell
// which task is being answered.
quint8 ErrorReport::code() const
{
    return TaskCode::Error;
}

QByteArray ErrorReport::toByteArray() const
{
    QByteArray body;
    QDataStream stream(&body, QIODevice::WriteOnly);
    Customize::customizeDataStream(&stream);
    writePrefix(stream);
    BodyStream::writeFields(stream, m_errorString);
    return body;
}

void ErrorReport::fromByteArray(const QByteArray& body)
{
    QDataStream stream(body);
    Customize::customizeDataStream(&stream);
    readPrefix(stream);
    BodyStream::readFields(stream, m_errorString);
}

void ErrorReport::reset()
{
    const quint32 identifier = this->identifier();
    *this = ErrorReport();
    setIdentifier(identifier);
}

const QString& ErrorReport::errorString() const
{
    return m_errorString;
}

void ErrorReport::setErrorString(const QString& errorString)
{
    m_errorString = errorString;
}
