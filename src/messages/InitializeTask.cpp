/*
 * Carries the start-up choices to the executing side as identifier, locale, reset flag and factor
 * map. Setters fill the task, toByteArray() flattens it, and fromByteArray() rebuilds it from a
 * body with the same layout. Nothing is acted on or checked here; the task just transports the
 * values.
 */
#include "messages/InitializeTask.h"

#include "messages/BodyStream.h"
#include "messages/TaskCode.h"
#include "model/Customize.h"

#include <QDataStream>

InitializeTask::~InitializeTask() = default;

quint8 InitializeTask::code() const
{
    return TaskCode::Initialize;
}

QByteArray InitializeTask::toByteArray() const
{
    QByteArray body;
    QDataStream stream(&body, QIODevice::WriteOnly);
    Customize::customizeDataStream(&stream);
    writeIdentifier(stream);
    BodyStream::writeFields(stream, m_locale, m_resetAssignedFactors, m_hardwareIdentifiersAssignedFactors);
    return body;
}

void InitializeTask::fromByteArray(const QByteArray& body)
{
    QDataStream stream(body);
    Customize::customizeDataStream(&stream);
    readIdentifier(stream);
    // This list must repeat the order used for writing, or the flag would be taken from the bytes
    // of another field.
    BodyStream::readFields(stream, m_locale, m_resetAssignedFactors, m_hardwareIdentifiersAssignedFactors);
}

int InitializeTask::timeout() const
{
    return m_finiteTimeout;
}

quint8 InitializeTask::locale() const
{
    return m_locale;
}

void InitializeTask::setLocale(quint8 locale)
{
    // Stored as given: 7 stays 7 and is not turned into a default language code here.
    m_locale = locale;
}

bool InitializeTask::resetAssignedFactors() const
{
    return m_resetAssignedFactors;
}

void InitializeTask::setResetAssignedFactors(bool resetAssignedFactors)
{
    m_resetAssignedFactors = resetAssignedFactors;
}

const QMap<unsigned char, float>& InitializeTask::hardwareIdentifiersAssignedFactors() const
{
    return m_hardwareIdentifiersAssignedFactors;
}

void InitializeTask::setHardwareIdentifiersAssignedFactors(
    const QMap<unsigned char, float>& hardwareIdentifiersAssignedFactors)
{
    // Replaces the whole map, so factors from an earlier call are not merged in.
    m_hardwareIdentifiersAssignedFactors = hardwareIdentifiersAssignedFactors;
}
