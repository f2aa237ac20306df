#pragma once

#include "messages/Report.h"

#include <QString>

// Replaces the report of a task that was refused or failed.
class ErrorReport : public Report
{
public:
    ~ErrorReport() override;

    quint8 code() const override;
    QByteArray toByteArray() const override;
    void fromByteArray(const QByteArray& body) override;
    void reset() override;

    // Error title, "\n", diagnostic line and possibly "\n" and a context.
    const QString& errorString() const;
    void setErrorString(const QString& errorString);

private:
    QString m_errorString;
};
