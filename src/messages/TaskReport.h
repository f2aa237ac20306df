#pragma once

#include <QByteArray>
#include <QtGlobal>

class QDataStream;

// Root of every message on the task channel. A message is a plain value that
// turns itself into its body and fills itself from one; the body begins with
// the identifier that pairs a report with its task.
class TaskReport
{
public:
    TaskReport() = default;
    TaskReport(const TaskReport&) = default;
    TaskReport& operator=(const TaskReport&) = default;
    virtual ~TaskReport();

    virtual quint8 code() const = 0;
    virtual QByteArray toByteArray() const = 0;
    // Reads every field in turn and never fails: what the body lacks reads as
    // 0, false or empty.
    virtual void fromByteArray(const QByteArray& body) = 0;

    quint32 identifier() const;
    void setIdentifier(quint32 identifier);

protected:
    void writeIdentifier(QDataStream& stream) const;
    void readIdentifier(QDataStream& stream);

private:
    quint32 m_identifier = 0;
};
