#pragma once

#include "messages/TaskReport.h"

#include <QStringList>

// An answer to a task. Its body continues the identifier with the frame-log
// lines of the task, which the task core attaches just before sending.
class Report : public TaskReport
{
public:
    ~Report() override;

    // Empties records and every field of the report; keeps the identifier.
    virtual void reset() = 0;

    const QStringList& records() const;
    void setRecords(const QStringList& records);

protected:
    // Identifier and records, the start of every report body.
    void writePrefix(QDataStream& stream) const;
    void readPrefix(QDataStream& stream);

private:
    QStringList m_records;
};
