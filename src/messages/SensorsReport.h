/*
 * Declares the answer that gathers supply readings from several hubs into one report.
 */
#pragma once

#include "messages/Report.h"
#include "messages/SensorsData.h"

#include <QMap>

// The supply state of every hub.
class SensorsReport : public Report
{
public:
    ~SensorsReport() override;

    quint8 code() const override;
    QByteArray toByteArray() const override;
    void fromByteArray(const QByteArray& body) override;
    void reset() override;

    const QMap<unsigned char, SensorsData>& hubsSensorsData() const;
    void setHubsSensorsData(const QMap<unsigned char, SensorsData>& hubsSensorsData);

private:
    // Keyed by hub number, so a hub has at most one entry; iteration runs in ascending key order.
    QMap<unsigned char, SensorsData> m_hubsSensorsData;
};
