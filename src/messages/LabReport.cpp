/*
 * Packs a laboratory test's outcome as the report prefix, then the samples, then the text. Both
 * directions use one field order, and a test that yields just one of the two leaves the other
 * empty.
 */
#include "messages/LabReport.h"

#include "messages/BodyStream.h"
#include "messages/TaskCode.h"
#include "model/Customize.h"

#include <QDataStream>

LabReport::~LabReport() = default;

quint8 LabReport::code() const
{
    return TaskCode::Lab;
}

QByteArray LabReport::toByteArray() const
{
    QByteArray body;
    QDataStream stream(&body, QIODevice::WriteOnly);
    Customize::customizeDataStream(&stream);
    writePrefix(stream);
    BodyStream::writeFields(stream, m_samples, m_text);
    return body;
}

void LabReport::fromByteArray(const QByteArray& body)
{
    QDataStream stream(body);
    Customize::customizeDataStream(&stream);
    readPrefix(stream);
    BodyStream::readFields(stream, m_samples, m_text);
}

void LabReport::reset()
{
    // Kept aside because the fresh object assigned next has its own identifier; samples, text and
    // records end up empty.
    const quint32 identifier = this->identifier();
    *this = LabReport();
    setIdentifier(identifier);
}

const QVector<float>& LabReport::samples() const
{
    return m_samples;
}

void LabReport::setSamples(const QVector<float>& samples)
{
    m_samples = samples;
}

const QString& LabReport::text() const
{
    return m_text;
}

void LabReport::setText(const QString& text)
{
    m_text = text;
}
