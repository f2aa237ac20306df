/*
 * Pairs a hub number with an electrode number and gives the pair a comparison, a text and a stream
 * form. The stream operators are what Qt's own operators for QPair and QMap need to handle
 * containers of it.
 */
#include "messages/HubElectrode.h"

#include "messages/BodyStream.h"

#include <QDataStream>

HubElectrode::HubElectrode(quint8 hub, quint8 electrode)
    : m_hub(hub), m_electrode(electrode)
{
}

quint8 HubElectrode::hub() const
{
    return m_hub;
}

void HubElectrode::setHub(quint8 hub)
{
    m_hub = hub;
}

quint8 HubElectrode::electrode() const
{
    return m_electrode;
}

void HubElectrode::setElectrode(quint8 electrode)
{
    m_electrode = electrode;
}

bool HubElectrode::operator==(const HubElectrode& other) const
{
    return m_hub == other.m_hub && m_electrode == other.m_electrode;
}

bool HubElectrode::operator!=(const HubElectrode& other) const
{
    return !(*this == other);
}

// Hubs count from 0 inside and from 1 in the text: hub 0 with electrode 5 gives 1:5 when extended
// and 5 otherwise. The sum is an int, so hub 255 shows as 256.
QString HubElectrode::toString(bool extended) const
{
    if (extended)
        return QStringLiteral("%1:%2").arg(int(m_hub) + 1).arg(m_electrode);
    return QStringLiteral("%1").arg(m_electrode);
}

QDataStream& operator<<(QDataStream& stream, const HubElectrode& hubElectrode)
{
    BodyStream::writeFields(stream, hubElectrode.hub(), hubElectrode.electrode());
    return stream;
}

QDataStream& operator>>(QDataStream& stream, HubElectrode& hubElectrode)
{
    // Both parts go through locals to the setters, in the order in which operator<< wrote them.
    quint8 hub = 0;
    quint8 electrode = 0;
    BodyStream::readFields(stream, hub, electrode);
    hubElectrode.setHub(hub);
    hubElectrode.setElectrode(electrode);
    return stream;
}
