/*
 * Declares a confirmation without fields of its own, so any details travel in the records.
 */
#pragma once

#include "messages/Report.h"

// Confirms the measurement settings.
class SettingsReport : public Report
{
public:
    ~SettingsReport() override;

    quint8 code() const override;
    QByteArray toByteArray() const override;
    void fromByteArray(const QByteArray& body) override;
    void reset() override;
};
