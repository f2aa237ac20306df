/*
 * Declares a report whose only field of its own is a text, sent after the base class prefix and
 * cleared by reset.
 */
#pragma once

#include "messages/Report.h"

#include <QString>

// The result of a service command.
class CommandReport : public Report
{
public:
    ~CommandReport() override;

    quint8 code() const override;
    QByteArray toByteArray() const override;
    void fromByteArray(const QByteArray& body) override;
    void reset() override;

    const QString& result() const;
    void setResult(const QString& result);

private:
    QString m_result;
};
