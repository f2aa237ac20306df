#pragma once

#include <QString>
#include <QtGlobal>

class QDataStream;

// One electrode of the spread: its hub (0 the main unit) and its relay
// number within the hub. Values are taken as they come; the procedures
// validate them.
class HubElectrode
{
public:
    explicit HubElectrode(quint8 hub = 0, quint8 electrode = 0);

    quint8 hub() const;
    void setHub(quint8 hub);
    quint8 electrode() const;
    void setElectrode(quint8 electrode);

    bool operator==(const HubElectrode& other) const;
    bool operator!=(const HubElectrode& other) const;

    // The hub (counted from 1) is shown only when more than one hub is in use.
    QString toString(bool extended) const;

private:
    quint8 m_hub;
    quint8 m_electrode;
};

QDataStream& operator<<(QDataStream& stream, const HubElectrode& hubElectrode);
QDataStream& operator>>(QDataStream& stream, HubElectrode& hubElectrode);
