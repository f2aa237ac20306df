/*
 * Supplies the error titles as functions and not as constants, because a constant would be
 * translated once at start-up and keep that language. Each call looks its English text up through
 * QObject::tr and returns a new string; when no installed catalogue has the text, the English
 * itself comes back.
 */
#include "model/Errors.h"

#include <QObject>

namespace Hardware {
namespace ServerSide {
namespace Error {

QString CanNotAccessDataBus()
{
    // The literal is also the lookup key, in the context "QObject". Changing even one character
    // here detaches the title from its existing translations until the catalogues are updated.
    return QObject::tr("Can not access data bus");
}

QString CanNotReceiveFrame()
{
    return QObject::tr("Can not receive frame");
}

QString CanNotSendFrame()
{
    return QObject::tr("Can not send frame");
}

QString CircuitBreakerTripped()
{
    return QObject::tr("Circuit breaker tripped");
}

QString DataBusError()
{
    return QObject::tr("Data bus error");
}

QString DeviceDoesNotRespond()
{
    return QObject::tr("Device does not respond");
}

QString InitializationError()
{
    return QObject::tr("Initialization error");
}

QString InvalidTask()
{
    return QObject::tr("Invalid task");
}

QString LowExternalSupplyVoltage()
{
    // External and internal supply have separate whole sentences, so a translator need not fit a
    // word into a shared pattern.
    return QObject::tr("Low external supply voltage");
}

QString LowInternalSupplyVoltage()
{
    return QObject::tr("Low internal supply voltage");
}

QString OpenCircuit()
{
    return QObject::tr("Open circuit");
}

QString RunningAnotherTask()
{
    return QObject::tr("Running another task");
}

QString RunningSystemRecovery()
{
    return QObject::tr("Running system recovery");
}

QString SupplyManagerDetectedHighOutputCurrent()
{
    // Titles that begin with a unit name tell which unit reported the fault.
    return QObject::tr("Supply manager detected high output current");
}

QString SupplyManagerDetectedInvalidExternalSupplyVoltage()
{
    return QObject::tr("Supply manager detected invalid external supply voltage");
}

QString TooHighOutputPower()
{
    return QObject::tr("Too high output power");
}

QString TransmitterDetectedDischargerFailure()
{
    return QObject::tr("Transmitter detected discharger failure");
}

QString TransmitterDetectedHighTemperature()
{
    return QObject::tr("Transmitter detected high temperature");
}

QString TransmitterDetectedLongPulse()
{
    return QObject::tr("Transmitter detected long pulse");
}

QString TransmitterDetectedShortCircuit()
{
    return QObject::tr("Transmitter detected short circuit");
}

QString TransmitterDoesNotWork()
{
    return QObject::tr("Transmitter does not work");
}

QString UnknownError()
{
    return QObject::tr("Unknown error");
}

QString WrongTransmitterConnection()
{
    return QObject::tr("Wrong transmitter connection");
}

} // namespace Error
} // namespace ServerSide
} // namespace Hardware
