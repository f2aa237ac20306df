#pragma once

#include <QString>

// Titles that open every error text sent to the client, translated at each
// call into the language installed at that moment.
namespace Hardware {
namespace ServerSide {
namespace Error {

QString CanNotAccessDataBus();
QString CanNotReceiveFrame();
QString CanNotSendFrame();
QString CircuitBreakerTripped();
QString DataBusError();
QString DeviceDoesNotRespond();
QString InitializationError();
QString InvalidTask();
QString LowExternalSupplyVoltage();
QString LowInternalSupplyVoltage();
QString OpenCircuit();
QString RunningAnotherTask();
QString RunningSystemRecovery();
QString SupplyManagerDetectedHighOutputCurrent();
QString SupplyManagerDetectedInvalidExternalSupplyVoltage();
QString TooHighOutputPower();
QString TransmitterDetectedDischargerFailure();
QString TransmitterDetectedHighTemperature();
QString TransmitterDetectedLongPulse();
QString TransmitterDetectedShortCircuit();
QString TransmitterDoesNotWork();
QString UnknownError();
QString WrongTransmitterConnection();

} // namespace Error
} // namespace ServerSide
} // namespace Hardware
