/*
 * Carries nothing beyond the common report prefix, so writing and reading a body are just
 * writePrefix and readPrefix on a customized stream.
 */
#include "messages/HubsReport.h"

#include "messages/TaskCode.h"
#include "model/Customize.h"

#include <QDataStream>

HubsReport::~HubsReport() = default;

quint8 HubsReport::code() const
{
    return TaskCode::Hubs;
}

QByteArray HubsReport::toByteArray() const
{
    QByteArray body;
    QDataStream stream(&body, QIODevice::WriteOnly);
    Customize::customizeDataStream(&stream);
    writePrefix(stream);
    return body;
}

void HubsReport::fromByteArray(const QByteArray& body)
{
    QDataStream stream(body);
    Customize::customizeDataStream(&stream);
    readPrefix(stream);
}

void HubsReport::reset()
{
    // Saved first, because assigning a fresh object overwrites the identifier along with the
    // records.
    const quint32 identifier = this->identifier();
    *this = HubsReport();
    setIdentifier(identifier);
}
