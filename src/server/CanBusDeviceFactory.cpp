/*
 * Creates the CAN device through Qt's plugin lookup; the caller owns it and must connect it.
 */
#include "server/CanBusDeviceFactory.h"

#include <QCanBus>
#include <QCanBusDevice>

namespace CanBusDeviceFactories {

QCanBusDevice* createSocketCanDevice()
{
    return QCanBus::instance()->createDevice(QStringLiteral("socketcan"), QStringLiteral("can0"));
}

} // namespace CanBusDeviceFactories
