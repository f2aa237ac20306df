#pragma once

#include "messages/Report.h"

#include <QMap>
#include <QPair>
#include <QString>

// The units of one hub and whether they answered.
class FindReport : public Report
{
public:
    ~FindReport() override;

    quint8 code() const override;
    QByteArray toByteArray() const override;
    void fromByteArray(const QByteArray& body) override;
    void reset() override;

    // Per unit long name: answered, firmware word (0 when silent).
    const QMap<QString, QPair<bool, unsigned short>>& devicesNamesStatesFirmwares() const;
    void setDevicesNamesStatesFirmwares(
        const QMap<QString, QPair<bool, unsigned short>>& devicesNamesStatesFirmwares);

private:
    QMap<QString, QPair<bool, unsigned short>> m_devicesNamesStatesFirmwares;
};
