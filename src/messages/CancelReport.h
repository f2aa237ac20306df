#pragma once

#include "messages/Report.h"

// The answer to every cancel task.
class CancelReport : public Report
{
public:
    ~CancelReport() override;

    quint8 code() const override;
    QByteArray toByteArray() const override;
    void fromByteArray(const QByteArray& body) override;
    void reset() override;
};
