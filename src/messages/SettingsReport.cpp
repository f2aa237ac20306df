/*
 * Answers a settings task with the report prefix alone; the settings themselves are not echoed
 * back in the body.
 */
#include "messages/SettingsReport.h"

#include "messages/TaskCode.h"
#include "model/Customize.h"

#include <QDataStream>

SettingsReport::~SettingsReport() = default;

quint8 SettingsReport::code() const
{
    return TaskCode::Settings;
}

QByteArray SettingsReport::toByteArray() const
{
    QByteArray body;
    QDataStream stream(&body, QIODevice::WriteOnly);
    Customize::customizeDataStream(&stream);
    writePrefix(stream);
    return body;
}

void SettingsReport::fromByteArray(const QByteArray& body)
{
    QDataStream stream(body);
    Customize::customizeDataStream(&stream);
    readPrefix(stream);
}

void SettingsReport::reset()
{
    // Saved ahead of the assignment, which clears the records and also replaces the identifier.
    const quint32 identifier = this->identifier();
    *this = SettingsReport();
    setIdentifier(identifier);
}
