/*
 * Declares a report with no fields of its own; the identifier and records suffice.
 */
#pragma once

#include "messages/Report.h"

// Confirms the hub count.
class HubsReport : public Report
{
public:
    ~HubsReport() override;

    quint8 code() const override;
    QByteArray toByteArray() const override;
    void fromByteArray(const QByteArray& body) override;
    void reset() override;
};
