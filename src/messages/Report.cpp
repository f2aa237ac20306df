/*
 * Holds the record lines and gives derived reports a common body start, the identifier before the
 * records, which readPrefix() takes in that same order.
 */
#include "messages/Report.h"

#include "messages/BodyStream.h"

Report::~Report() = default;

const QStringList& Report::records() const
{
    return m_records;
}

void Report::setRecords(const QStringList& records)
{
    m_records = records;
}

void Report::writePrefix(QDataStream& stream) const
{
    writeIdentifier(stream);
    BodyStream::write(stream, m_records);
}

void Report::readPrefix(QDataStream& stream)
{
    readIdentifier(stream);
    BodyStream::read(stream, m_records);
}
