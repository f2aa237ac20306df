/*
 * Packs the initialization answer as the report prefix followed by one result string, and unpacks
 * it in the same order. The receiving side fills an existing object, while reset() readies that
 * object for another answer to the same task.
 */
#include "messages/InitializeReport.h"

#include "messages/BodyStream.h"
#include "messages/TaskCode.h"
#include "model/Customize.h"

#include <QDataStream>

InitializeReport::~InitializeReport() = default;

quint8 InitializeReport::code() const
{
    return TaskCode::Initialize;
}

QByteArray InitializeReport::toByteArray() const
{
    QByteArray body;
    QDataStream stream(&body, QIODevice::WriteOnly);
    Customize::customizeDataStream(&stream);
    writePrefix(stream);
    BodyStream::writeFields(stream, m_result);
    return body;
}

void InitializeReport::fromByteArray(const QByteArray& body)
{
    QDataStream stream(body);
    Customize::customizeDataStream(&stream);
    readPrefix(stream);
    BodyStream::readFields(stream, m_result);
}

void InitializeReport::reset()
{
    // Copied out before the assignment below, which empties the result and the records and
    // replaces the identifier too.
    const quint32 identifier = this->identifier();
    *this = InitializeReport();
    setIdentifier(identifier);
}

const QString& InitializeReport::result() const
{
    return m_result;
}

void InitializeReport::setResult(const QString& result)
{
    m_result = result;
}
