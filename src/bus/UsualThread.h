#pragma once

#include "bus/Thread.h"

#include <QByteArray>
#include <QSet>
#include <QString>

#include <functional>

class ReceiversData;
class Report;

// Base of every task thread: the run skeleton, the command identifiers and
// the named operations of every unit. Each operation returns false on
// failure and then leaves an error text; out-arguments are written only on
// success unless an operation says otherwise.
class UsualThread : public Thread
{
    Q_OBJECT

public:
    explicit UsualThread(QObject* parent = nullptr);

    // True when the copied task may run; false leaves the refusal text.
    virtual bool validateTask() = 0;

    // 1, 2, ..., 254, 0, 1, ... across the whole process; 255 is left to the
    // recovery sequence.
    unsigned char newCommandIdentifier() const;

    bool delay(unsigned short milliseconds);

    // Presence checks: a hard one fails on a missing reply, a soft one only
    // on a frame it cannot write.
    bool hardResponse(unsigned char hub, unsigned char hardwareIdentifier);
    bool hardResponse(unsigned char hub, const QSet<unsigned char>& hardwareIdentifiers);
    bool softResponse(unsigned char hub, unsigned char hardwareIdentifier, bool& answered);
    bool softResponse(unsigned char hub, const QSet<unsigned char>& hardwareIdentifiers,
                      QSet<unsigned char>& responders);
    bool info(unsigned char hub, unsigned char hardwareIdentifier, unsigned short& firmware);

    // Supply manager (hardware identifier 0 of any hub). Voltages in mV; the
    // two flags read true when their reply does not come.
    bool smCharge(unsigned char hub, bool on);
    bool smReset(unsigned char hub);
    bool smSupplyVoltage(unsigned char hub, float& externalSupplyVoltage, float& internalSupplyVoltage,
                         bool& circuitBreaker, bool& batteryCharge);

    // Transmitter (hub 0, hardware identifier 1).
    bool txSet(unsigned short voltageIndex, bool& status);
    bool txPositive();
    bool txNegative();
    bool txStop();
    bool txDischarge();
    bool txRead(unsigned short& word);
    bool txWrite(unsigned short word);

    // Transmitter controller, reached through the LH transceiver identifier.
    bool tcSet(bool on, bool& status);
    bool tcPositive();
    bool tcNegative();
    bool tcStop();

    // Switch blocks (hardware identifiers 2 and 3 of any hub).
    bool swConfigure(unsigned char hub, unsigned char hardwareIdentifier, unsigned char row, unsigned char relay);
    // To the block whose relay range holds the relay.
    bool swConfigure(unsigned char hub, unsigned char row, unsigned char relay);
    bool swOff(unsigned char hub, unsigned char hardwareIdentifier, unsigned char row);
    bool swAMOff(unsigned char hub, unsigned char row);
    bool swBNOff(unsigned char hub, unsigned char row);
    bool swApply(unsigned char hub, unsigned char hardwareIdentifier);
    bool swApply(unsigned char hub);
    bool swReset(unsigned char hub, unsigned char hardwareIdentifier);
    bool swReset(unsigned char hub);

    // Receivers of the main unit.
    bool rxSet(unsigned char hardwareIdentifier, bool on);
    bool rxSet(const QSet<unsigned char>& hardwareIdentifiers, bool on);
    bool rxRate(unsigned char hardwareIdentifier, bool sixtySamplesPerSecond, bool& status);
    // status is the OR of the receivers' statuses read so far, also on failure.
    bool rxRate(const QSet<unsigned char>& hardwareIdentifiers, bool sixtySamplesPerSecond, bool& status);
    bool rxRate500(unsigned char hardwareIdentifier, bool& status);
    bool rxSwap(unsigned char hardwareIdentifier, bool on);
    bool rxSwap(const QSet<unsigned char>& hardwareIdentifiers, bool on);
    bool rxRead(unsigned char hardwareIdentifier, unsigned int& word);
    bool rxWrite(unsigned char hardwareIdentifier, unsigned int word);
    // Broadcast to all receivers; nothing answers them.
    bool rxStart(unsigned short samples);
    bool rxStop();

    // Collects one burst into data until every receiver holds its count or
    // timeOut ms have passed; convert applies the calibration factors.
    bool rxGet(ReceiversData& data, unsigned short timeOut, bool convert);
    bool rxConvert(unsigned char hardwareIdentifier, int sample, float& value);

signals:
    void s_report(Report* report);
    void s_error(const QString& error);

protected:
    // The frame of every task thread's run(): exactly one of the two signals
    // ends it.
    void runTask(Report& report, const std::function<bool()>& procedure);

private:
    // Sends the command with a fresh command identifier and awaits the reply
    // with reply.size() data bytes.
    bool hardExchange(unsigned char hub, unsigned char hardwareIdentifier, unsigned char command,
                      const QByteArray& arguments, unsigned char message, unsigned short timeOut, QByteArray& reply);
    bool hardExchange(unsigned char hub, unsigned char hardwareIdentifier, unsigned char command,
                      const QByteArray& arguments, unsigned char message, unsigned short timeOut);
    // As hardExchange, but a missing reply leaves the error text untouched;
    // answered tells whether it came.
    bool softExchange(unsigned char hub, unsigned char hardwareIdentifier, unsigned char command,
                      const QByteArray& arguments, unsigned char message, unsigned short timeOut, QByteArray& reply,
                      bool& answered);
    bool readSupplyVoltage(unsigned char hub, unsigned char command, unsigned char message, float& voltage);
    bool readSupplyFlag(unsigned char hub, unsigned char command, unsigned char message, bool& flag);
};
