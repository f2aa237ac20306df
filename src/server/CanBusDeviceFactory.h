#pragma once

#include <functional>

class QCanBusDevice;

// Makes the task core's CAN device. The program always uses the default, the
// "socketcan" plugin on "can0"; the simulated instrument is handed in here on
// machines without CAN hardware.
using CanBusDeviceFactory = std::function<QCanBusDevice*()>;

namespace CanBusDeviceFactories {

// The plugin "socketcan" for the interface "can0", with no configuration of
// its own; null when the plugin gives no device.
QCanBusDevice* createSocketCanDevice();

} // namespace CanBusDeviceFactories
