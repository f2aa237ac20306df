#pragma once

#include <QString>

// Names of hubs and units for the operator. Translated texts are looked up at
// every call, so they follow the catalogue installed at that moment.
namespace Hardware {
namespace DeviceInfo {

// "[n]" with n = hub + 1; never translated.
QString hubName(unsigned char hub);
// Hub label followed by a unit code of exactly four characters, for fixed-width
// columns; never translated.
QString shortName(unsigned char hub, unsigned char hardwareIdentifier);
// Hub label, a blank and the translated unit name, numbered where a hub holds
// several units of the kind.
QString longName(unsigned char hub, unsigned char hardwareIdentifier);

QString SupplyManager();
QString Transmitter();
QString Switch();
QString OutputCurrentReceiver();
QString LHTransceiver();

} // namespace DeviceInfo
} // namespace Hardware
