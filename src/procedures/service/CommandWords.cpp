/*
 * Defines the service command language as one table and the functions that look up, decode and
 * check a command against it. CommandThread uses them in a fixed order: find() gives the word,
 * Word::form() the layout for the block size, read() the values, and failedCheck() tests them one
 * by one before the form's operation runs. Operations write what they learn into an Outcome, which
 * then decides the extra wait and the reported text. A new command is a new table entry; a new
 * kind of value or check also needs a case in read() or failedCheck().
 */
#include "procedures/service/CommandWords.h"

#include "bus/Assistant.h"
#include "bus/UsualThread.h"
#include "model/Hardware.h"

#include <QDataStream>
#include <QStringList>

#include <cstring>

namespace CommandWords {

namespace {

using P = Parameter;
using C = Check;

// The hub number that makes supplyText() add the circuit breaker line.
constexpr unsigned char MainUnit = 0;
constexpr ExtraWait NoWait{};
// After a set whose reply status is true.
constexpr ExtraWait TransmitterSetWait{10, false};
constexpr ExtraWait ReceiverRateWait{100, false};
// The wait has to be unconditional: the rxWrite operation does not fill in the outcome's status,
// which stays false, so a conditional wait would come out as 0 ms.
constexpr ExtraWait ReceiverWriteWait{100, true};

// Pads to two lower-case digits, so 10 becomes "0a" and 200 becomes "c8".
QString hex2(unsigned char value)
{
    return QStringLiteral("%1").arg(uint(value), 2, 16, QLatin1Char('0'));
}

// Divides both voltages by 1000 for display, so 12345 is written as "12.345 V". The text has four
// lines for the main unit and three for any other hub, and the last line carries no line break.
QString supplyText(unsigned char hub, float external, float internal, bool circuitBreaker, bool batteryCharge)
{
    QString text = QStringLiteral("External supply voltage: %1 V\nInternal supply voltage: %2 V\n")
                       .arg(QString::number(double(external / 1000.0f), 'f', 3),
                            QString::number(double(internal / 1000.0f), 'f', 3));
    // Only the main unit has a circuit breaker.
    if (hub == MainUnit)
        text += QStringLiteral("Circuit breaker: %1\n").arg(circuitBreaker ? 1 : 0);
    text += QStringLiteral("Battery charge: %1").arg(batteryCharge ? 1 : 0);
    return text;
}

// The register holds the bits of a float (a calibration factor).
QString registerText(unsigned int word)
{
    // Copying the bytes reinterprets them without converting the number, and memcpy does it
    // without breaking the aliasing rules. The word 0x3f800000 therefore gives "0x3f800000 (1)",
    // not a value above a billion.
    const quint32 bits = word;
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof value);
    return QStringLiteral("0x%1 (%2)").arg(bits, 8, 16, QLatin1Char('0')).arg(double(value));
}

const std::vector<Word>& words()
{
    // Built on the first call, which the language makes safe between threads. The pointers that
    // find() and Word::form() return lead into this table, so it must stay unchanged once built.
    static const std::vector<Word> table = {
        {"hardResponse",
         {{2,
           {P::Hub, P::HardwareIdentifier},
           {C::Hub, C::HardwareIdentifier},
           [](UsualThread& t, const Parameters& p, Outcome&) { return t.hardResponse(p.hub, p.hardwareIdentifier); },
           NoWait}}},
        {"softResponse",
         {{2,
           {P::Hub, P::HardwareIdentifier},
           {C::Hub, C::HardwareIdentifier},
           [](UsualThread& t, const Parameters& p, Outcome& o) {
               // Two different outcomes: a false return means the operation failed and the command
               // fails with it, while answered == false is a valid finding, reported as "0".
               bool answered = false;
               if (!t.softResponse(p.hub, p.hardwareIdentifier, answered))
                   return false;
               o.result = QString::number(answered ? 1 : 0);
               return true;
           },
           NoWait}}},
        {"info",
         {{2,
           {P::Hub, P::HardwareIdentifier},
           {C::Hub, C::HardwareIdentifier},
           [](UsualThread& t, const Parameters& p, Outcome& o) {
               unsigned short firmware = 0;
               if (!t.info(p.hub, p.hardwareIdentifier, firmware))
                   return false;
               o.result = QString::number(uint(firmware));
               return true;
           },
           NoWait}}},
        {"smCharge",
         {{2,
           {P::Hub, P::On},
           {C::Hub},
           [](UsualThread& t, const Parameters& p, Outcome&) { return t.smCharge(p.hub, p.on); },
           NoWait}}},
        {"smReset",
         {{1,
           {P::Hub},
           {C::Hub},
           [](UsualThread& t, const Parameters& p, Outcome&) { return t.smReset(p.hub); },
           NoWait}}},
        {"smSupplyVoltage",
         {{1,
           {P::Hub},
           {C::Hub},
           [](UsualThread& t, const Parameters& p, Outcome& o) {
               float external = 0.0f;
               float internal = 0.0f;
               bool circuitBreaker = false;
               bool batteryCharge = false;
               // The four values are only formatted after a successful read; on failure the
               // initial zeros never reach the result.
               if (!t.smSupplyVoltage(p.hub, external, internal, circuitBreaker, batteryCharge))
                   return false;
               o.result = supplyText(p.hub, external, internal, circuitBreaker, batteryCharge);
               return true;
           },
           NoWait}}},
        {"txSet",
         {{2,
           {P::VoltageIndex},
           {C::VoltageIndex},
           [](UsualThread& t, const Parameters& p, Outcome& o) { return t.txSet(p.voltageIndex, o.status); },
           TransmitterSetWait}}},
        {"txPositive",
         {{0, {}, {}, [](UsualThread& t, const Parameters&, Outcome&) { return t.txPositive(); }, NoWait}}},
        {"txNegative",
         {{0, {}, {}, [](UsualThread& t, const Parameters&, Outcome&) { return t.txNegative(); }, NoWait}}},
        {"txDischarge",
         {{0, {}, {}, [](UsualThread& t, const Parameters&, Outcome&) { return t.txDischarge(); }, NoWait}}},
        {"txStop", {{0, {}, {}, [](UsualThread& t, const Parameters&, Outcome&) { return t.txStop(); }, NoWait}}},
        {"txRead",
         {{0,
           {},
           {},
           [](UsualThread& t, const Parameters&, Outcome& o) {
               unsigned short word = 0;
               if (!t.txRead(word))
                   return false;
               // Replaces the default "OK" with the word in decimal, whereas rxRead reports its
               // word in hexadecimal and as a float.
               o.result = QString::number(uint(word));
               return true;
           },
           NoWait}}},
        {"txWrite",
         {{2,
           {P::TransmitterWord},
           {},
           [](UsualThread& t, const Parameters& p, Outcome&) { return t.txWrite(p.transmitterWord); },
           NoWait}}},
        // The transmitter-controller words run whether or not the model has one.
        {"tcSet",
         {{1,
           {P::On},
           {},
           [](UsualThread& t, const Parameters& p, Outcome& o) { return t.tcSet(p.on, o.status); },
           TransmitterSetWait}}},
        {"tcPositive",
         {{0, {}, {}, [](UsualThread& t, const Parameters&, Outcome&) { return t.tcPositive(); }, NoWait}}},
        {"tcNegative",
         {{0, {}, {}, [](UsualThread& t, const Parameters&, Outcome&) { return t.tcNegative(); }, NoWait}}},
        {"tcStop", {{0, {}, {}, [](UsualThread& t, const Parameters&, Outcome&) { return t.tcStop(); }, NoWait}}},
        {"swConfigure",
         {{3,
           {P::Hub, P::Row, P::Relay},
           {C::Hub, C::Row, C::Relay},
           [](UsualThread& t, const Parameters& p, Outcome&) { return t.swConfigure(p.hub, p.row, p.relay); },
           NoWait},
          {4,
           {P::Hub, P::HardwareIdentifier, P::Row, P::Relay},
           {C::Hub, C::SwitchHardwareIdentifier, C::Row, C::SwitchHardwareIdentifierRelay},
           [](UsualThread& t, const Parameters& p, Outcome&) {
               // Four bytes select this overload, which addresses one switch by its identifier;
               // the three-byte form above leaves the identifier out.
               return t.swConfigure(p.hub, p.hardwareIdentifier, p.row, p.relay);
           },
           NoWait}}},
        {"swOff",
         {{3,
           {P::Hub, P::HardwareIdentifier, P::Row},
           {C::Hub, C::SwitchHardwareIdentifier, C::Row, C::Off},
           [](UsualThread& t, const Parameters& p, Outcome&) { return t.swOff(p.hub, p.hardwareIdentifier, p.row); },
           NoWait}}},
        {"swAMOff",
         {{2,
           {P::Hub, P::Row},
           {C::Hub, C::Row},
           [](UsualThread& t, const Parameters& p, Outcome&) { return t.swAMOff(p.hub, p.row); },
           NoWait}}},
        {"swBNOff",
         {{2,
           {P::Hub, P::Row},
           {C::Hub, C::Row},
           [](UsualThread& t, const Parameters& p, Outcome&) { return t.swBNOff(p.hub, p.row); },
           NoWait}}},
        {"swApply",
         {{1,
           {P::Hub},
           {C::Hub},
           [](UsualThread& t, const Parameters& p, Outcome&) { return t.swApply(p.hub); },
           NoWait},
          {2,
           {P::Hub, P::HardwareIdentifier},
           {C::Hub, C::SwitchHardwareIdentifier},
           [](UsualThread& t, const Parameters& p, Outcome&) { return t.swApply(p.hub, p.hardwareIdentifier); },
           NoWait}}},
        {"swReset",
         {{1,
           {P::Hub},
           {C::Hub},
           [](UsualThread& t, const Parameters& p, Outcome&) { return t.swReset(p.hub); },
           NoWait},
          {2,
           {P::Hub, P::HardwareIdentifier},
           {C::Hub, C::SwitchHardwareIdentifier},
           [](UsualThread& t, const Parameters& p, Outcome&) { return t.swReset(p.hub, p.hardwareIdentifier); },
           NoWait}}},
        {"rxSet",
         {{2,
           {P::HardwareIdentifier, P::On},
           {C::ReceiverHardwareIdentifier},
           [](UsualThread& t, const Parameters& p, Outcome&) { return t.rxSet(p.hardwareIdentifier, p.on); },
           NoWait}},
         "CommandThread:run"},
        {"rxRate",
         {{2,
           {P::HardwareIdentifier, P::SixtySamplesPerSecond},
           {C::RateReceiverHardwareIdentifier},
           [](UsualThread& t, const Parameters& p, Outcome& o) {
               // The reply's status lands in the outcome, where the extra wait looks for it: true
               // adds 100 ms before the task's pause, false adds nothing.
               return t.rxRate(p.hardwareIdentifier, p.sixtySamplesPerSecond, o.status);
           },
           ReceiverRateWait}}},
        {"rxRate500",
         {{1,
           {P::HardwareIdentifier},
           {C::ReceiverHardwareIdentifier},
           [](UsualThread& t, const Parameters& p, Outcome& o) { return t.rxRate500(p.hardwareIdentifier, o.status); },
           ReceiverRateWait}}},
        {"rxSwap",
         {{2,
           {P::HardwareIdentifier, P::On},
           {C::ReceiverHardwareIdentifier},
           [](UsualThread& t, const Parameters& p, Outcome&) { return t.rxSwap(p.hardwareIdentifier, p.on); },
           NoWait}}},
        {"rxStart",
         {{2,
           {P::Samples},
           {C::Samples},
           [](UsualThread& t, const Parameters& p, Outcome&) { return t.rxStart(p.samples); },
           NoWait}}},
        {"rxStop", {{0, {}, {}, [](UsualThread& t, const Parameters&, Outcome&) { return t.rxStop(); }, NoWait}}},
        {"rxRead",
         {{1,
           {P::HardwareIdentifier},
           {C::ReceiverHardwareIdentifier},
           [](UsualThread& t, const Parameters& p, Outcome& o) {
               unsigned int word = 0;
               if (!t.rxRead(p.hardwareIdentifier, word))
                   return false;
               o.result = registerText(word);
               return true;
           },
           NoWait}}},
        {"rxWrite",
         {{5,
           {P::HardwareIdentifier, P::ReceiverWord},
           {C::ReceiverHardwareIdentifier},
           [](UsualThread& t, const Parameters& p, Outcome&) {
               // The block's five bytes are one for the identifier and four for the word.
               return t.rxWrite(p.hardwareIdentifier, p.receiverWord);
           },
           ReceiverWriteWait}}},
    };
    return table;
}

// Reads a signed byte and casts it back to the same bits: 0xC8 arrives as -56 and is returned as
// 200.
unsigned char readByte(QDataStream& stream)
{
    qint8 value = 0;
    stream >> value;
    return static_cast<unsigned char>(value);
}

// The cast restores the unsigned value, so 0xFFFE is read as -2 and returned as 65534.
unsigned short read16(QDataStream& stream)
{
    qint16 value = 0;
    stream >> value;
    return static_cast<unsigned short>(value);
}

// The byte order is that of the stream, which the caller must have customized first. In big-endian
// order the bytes 3f 80 00 00 give 0x3f800000.
unsigned int read32(QDataStream& stream)
{
    qint32 value = 0;
    stream >> value;
    return static_cast<unsigned int>(value);
}

// Builds the diagnostic from the command, the offending value and the condition that was true. For
// rxStart with a zero count it reads "CommandThread::run, command == rxStart, samples == 0, "
// followed by the condition.
QString line(const QString& command, const QString& values, const char* condition)
{
    return QStringLiteral("CommandThread::run, command == ") + command + QStringLiteral(", ") + values
           + QStringLiteral(", ") + QLatin1String(condition);
}

// Identifiers are shown in hexadecimal, while the other checked values are shown in decimal.
QString identifierValue(const Parameters& parameters)
{
    return QStringLiteral("hardwareIdentifier == 0x") + hex2(parameters.hardwareIdentifier);
}

} // namespace

unsigned short ExtraWait::after(const Outcome& outcome) const
{
    // The conditional operator binds more loosely than ||, so this reads (always || status) ?
    // milliseconds : 0.
    return always || outcome.status ? milliseconds : 0;
}

// The first form of the right size wins, so two forms of one word must not share a size: the
// second could never be chosen.
const Form* Word::form(int size) const
{
    for (const Form& candidate : forms) {
        if (candidate.size == size)
            return &candidate;
    }
    return nullptr;
}

const Word* find(const QByteArray& command)
{
    for (const Word& candidate : words()) {
        // Wraps the table's literal without copying it and compares length as well as bytes. A
        // command of "txSet" plus a trailing zero byte has six bytes and does not match.
        if (command == QByteArray::fromRawData(candidate.word, int(std::strlen(candidate.word))))
            return &candidate;
    }
    return nullptr;
}

// Names every size the word accepts. An empty block for swApply ends in "parametersSize == 0,
// parametersSize != 1 && parametersSize != 2".
QString sizeLine(const Word& word, int parametersSize)
{
    QStringList conditions;
    for (const Form& form : word.forms)
        conditions << QStringLiteral("parametersSize != %1").arg(form.size);
    // The location is taken from the word because rxSet carries a text of its own.
    return QLatin1String(word.sizeLineLocation) + QStringLiteral(", command == ") + QLatin1String(word.word)
           + QStringLiteral(", parametersSize == %1, ").arg(uint(parametersSize))
           + conditions.join(QStringLiteral(" && "));
}

// Reads the values in list order, so the list must follow the block's layout and its widths must
// add up to Form::size. Values that are not listed keep their defaults of 0 or false.
Parameters read(QDataStream& stream, const std::vector<Parameter>& parameters)
{
    Parameters values;
    for (const Parameter parameter : parameters) {
        switch (parameter) {
        case Parameter::Hub: values.hub = readByte(stream); break;
        case Parameter::HardwareIdentifier: values.hardwareIdentifier = readByte(stream); break;
        case Parameter::Row: values.row = readByte(stream); break;
        case Parameter::Relay: values.relay = readByte(stream); break;
        // Any non-zero byte counts as on, so 1 and 255 mean the same and a flag needs no check.
        case Parameter::On: values.on = readByte(stream) != 0; break;
        case Parameter::SixtySamplesPerSecond: values.sixtySamplesPerSecond = readByte(stream) != 0; break;
        case Parameter::VoltageIndex: values.voltageIndex = read16(stream); break;
        case Parameter::Samples: values.samples = read16(stream); break;
        case Parameter::TransmitterWord: values.transmitterWord = read16(stream); break;
        case Parameter::ReceiverWord: values.receiverWord = read32(stream); break;
        }
    }
    return values;
}

// Tests one value and words its failure. The empty string stands for a pass, so each failing
// branch must return some text, or interpret() would go on to the operation.
QString failedCheck(Check check, const QString& command, const Parameters& p)
{
    switch (check) {
    case Check::Hub:
        if (Assistant::validateHub(p.hub))
            return QString();
        return line(command, QStringLiteral("hub == %1").arg(uint(p.hub)), "!Assistant::validateHub(hub)");
    case Check::HardwareIdentifier:
        // Depends on the hub as well, which is why the forms that use this check list the hub
        // check before it.
        if (Assistant::validateHardwareIdentifier(p.hub, p.hardwareIdentifier))
            return QString();
        return line(command, identifierValue(p), "!Assistant::validateHardwareIdentifier(hardwareIdentifier)");
    case Check::VoltageIndex:
        if (Assistant::validateVoltageIndex(p.voltageIndex))
            return QString();
        return line(command, QStringLiteral("voltageIndex == %1").arg(uint(p.voltageIndex)),
                    "!Assistant::validateVoltageIndex(voltageIndex)");
    case Check::Row:
        // Rows count from 0, so the number of rows is itself already out of range.
        if (p.row < Hardware::Switch::Property::Rows)
            return QString();
        return line(command, QStringLiteral("row == %1").arg(uint(p.row)), "row >= Hardware::Switch::Property::Rows");
    case Check::Relay:
        if (Assistant::validateSwitchRelay(p.relay))
            return QString();
        return line(command, QStringLiteral("relay == %1").arg(uint(p.relay)),
                    "!Assistant::validateSwitchRelay(relay)");
    case Check::SwitchHardwareIdentifier:
        if (Assistant::validateSwitchHardwareIdentifier(p.hardwareIdentifier))
            return QString();
        return line(command, identifierValue(p), "!Assistant::validateSwitchHardwareIdentifier(hardwareIdentifier)");
    case Check::SwitchHardwareIdentifierRelay:
        // Judges identifier and relay as a pair, so the diagnostic shows both values.
        if (Assistant::validateSwitchHardwareIdentifierRelay(p.hardwareIdentifier, p.relay))
            return QString();
        return line(command, identifierValue(p) + QStringLiteral(", relay == %1").arg(uint(p.relay)),
                    "!Assistant::validateSwitchHardwareIdentifierRelay(hardwareIdentifier, relay)");
    case Check::Off: {
        // The table of switches that can be turned off is indexed by block, so the identifier is
        // translated first. The diagnostic names the block, not the identifier that was sent.
        const unsigned char block = Assistant::switchHardwareIdentifierToBlock(p.hardwareIdentifier);
        // An identifier that is no switch has no block: never index past the array.
        if (block < Hardware::Switch::Property::Offs.size() && Hardware::Switch::Property::Offs[block])
            return QString();
        return line(command, QStringLiteral("block == %1").arg(uint(block)),
                    "!Hardware::Switch::Property::Offs[block]");
    }
    case Check::ReceiverHardwareIdentifier:
        if (Assistant::validateReceiverHardwareIdentifier(p.hardwareIdentifier))
            return QString();
        return line(command, identifierValue(p), "!Assistant::validateReceiverHardwareIdentifier(hardwareIdentifier)");
    case Check::RateReceiverHardwareIdentifier:
        if (Assistant::validateReceiverHardwareIdentifier(p.hardwareIdentifier))
            return QString();
        // Without the comma after "run": service clients match this line as it is.
        return QStringLiteral("CommandThread::run command == ") + command + QStringLiteral(", ") + identifierValue(p)
               + QStringLiteral(", !Assistant::validateReceiverHardwareIdentifier(hardwareIdentifier)");
    case Check::Samples:
        // Zero is refused and MaxSamples itself is still accepted.
        if (p.samples != 0 && p.samples <= Hardware::Receiver::Property::MaxSamples)
            return QString();
        return line(command, QStringLiteral("samples == %1").arg(uint(p.samples)),
                    "0 == samples || samples > Hardware::Receiver::Property::MaxSamples");
    }
    // Every case above returns, so only a value without a case gets here, and it counts as passed.
    // A new enumerator therefore needs its own case, or its check would never refuse anything.
    return QString();
}

} // namespace CommandWords
