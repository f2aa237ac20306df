/*
 * Packs the answer to a cancel into a byte body and restores it; the class adds no fields, so the
 * body is just the prefix that Report supplies.
 */
#include "messages/CancelReport.h"

#include "messages/TaskCode.h"
#include "model/Customize.h"

#include <QDataStream>

CancelReport::~CancelReport() = default;

quint8 CancelReport::code() const
{
    return TaskCode::Cancel;
}

QByteArray CancelReport::toByteArray() const
{
    QByteArray body;
    QDataStream stream(&body, QIODevice::WriteOnly);
    Customize::customizeDataStream(&stream);
    writePrefix(stream);
    return body;
}

void CancelReport::fromByteArray(const QByteArray& body)
{
    QDataStream stream(body);
    Customize::customizeDataStream(&stream);
    readPrefix(stream);
}

void CancelReport::reset()
{
    // Saved first, because the assignment below overwrites it.
    const quint32 identifier = this->identifier();
    *this = CancelReport();
    setIdentifier(identifier);
}
