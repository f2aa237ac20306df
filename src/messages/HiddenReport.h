/*
 * Declares a report that adds one float to the base class; it is 0 in a new report and after a
 * reset.
 */
#pragma once

#include "messages/Report.h"

// The resistance of the service measurement.
class HiddenReport : public Report
{
public:
    ~HiddenReport() override;

    quint8 code() const override;
    QByteArray toByteArray() const override;
    void fromByteArray(const QByteArray& body) override;
    void reset() override;

    // Ohm.
    float resistance() const;
    void setResistance(float resistance);

private:
    float m_resistance = 0.0f;
};
