/*
 * Turns logged frames into text lines with aligned columns. For each record the frame identifier
 * is split into hub and hardware identifier to find the unit name, then the payload is read front
 * to back: code, optional command identifier, data. The record's direction picks both the name
 * table and the set that tells whether the second byte is a command identifier, so one code value
 * can read differently in each direction. The tables are static and reached through accessors that
 * fill them on first use; after that they are only read.
 */
#include "bus/RecordInterpreter.h"

#include "model/DeviceInfo.h"
#include "model/Hardware.h"

#include <QByteArray>

#include <mutex>

namespace {

// A frame identifier is hub * 100 + hardware identifier.
constexpr quint32 HubStep = 100;
// The LH transceiver's identifier lies above the hub step, so the plain split
// would read its frames as unit 39 of the next hub but one.
constexpr unsigned char LHTransceiverIdentifier = 0xEF;
// Largest hub that fits the unsigned char in which splitFrameIdentifier returns it.
constexpr unsigned char MaxHub = 0xFF;

// Width of the names in the tables, whose blanks are typed into the literals; the constant itself
// only serves to pad unknown codes.
constexpr int NameWidth = 12;
// A minimum width: time stamp 42 gets five leading blanks, while a number of more than seven
// digits is printed whole and shifts the rest of its line.
constexpr int TimeStampWidth = 7;

// Gives four characters for each byte value, zero-filled: 10 becomes "0x0a". The command
// identifier column relies on that fixed width.
QString hexByte(unsigned char byte)
{
    return QStringLiteral("0x%1").arg(static_cast<uint>(byte), 2, 16, QLatin1Char('0'));
}

} // namespace

// These start out empty. Read them through the accessors below, because a direct read could come
// before the table is filled.
QMap<unsigned char, QString> RecordInterpreter::m_commands;
QMap<unsigned char, QString> RecordInterpreter::m_messages;
QSet<unsigned char> RecordInterpreter::m_commandsWithIdentifiers;
QSet<unsigned char> RecordInterpreter::m_messagesWithIdentifiers;
QSet<unsigned char> RecordInterpreter::m_broadcastIdentifiers;

// Keeps the order of the records, one line for each; an empty list gives an empty list.
QStringList RecordInterpreter::recordsToStringList(const QList<Record>& records)
{
    // The returned references are dropped: these calls only fill the three sets before the loop.
    // The name tables are filled when the first code is looked up.
    commandsWithIdentifiers();
    messagesWithIdentifiers();
    broadcastIdentifiers();

    QStringList lines;
    lines.reserve(records.size());
    for (const Record& record : records)
        lines.append(recordToString(record));
    return lines;
}

QString RecordInterpreter::commandToString(unsigned char code)
{
    return codeToString(commands(), code);
}

QString RecordInterpreter::messageToString(unsigned char code)
{
    return codeToString(messages(), code);
}

QString RecordInterpreter::codeToString(const QMap<unsigned char, QString>& names, unsigned char code)
{
    // constFind neither inserts a missing code nor detaches the map, so a lookup leaves the shared
    // table unchanged.
    const auto name = names.constFind(code);
    if (name != names.constEnd())
        return name.value();
    // Two characters narrower than a name, so an unknown code stands out.
    return hexByte(code).leftJustified(NameWidth - 2, QLatin1Char(' '));
}

// Undoes hub * 100 + hardware identifier. That sum is ambiguous once a hardware identifier reaches
// 100, so the two special cases are tested before the plain division. The order of those two
// matters as well: 3839 is 36 * 100 + 239 but also has the low byte 0xFF, and it is read as the LH
// transceiver of hub 36.
void RecordInterpreter::splitFrameIdentifier(quint32 frameIdentifier, unsigned char& hub,
                                             unsigned char& hardwareIdentifier)
{
    const quint32 lowBits = frameIdentifier & 0xFFu;
    // 0xEF is 239, so 239 gives hub 0 and 339 gives hub 1. The first comparison keeps the unsigned
    // subtraction from wrapping, and the last one keeps the quotient within an unsigned char:
    // 25739 gives hub 255, while 25839 is left to the branches below.
    if (frameIdentifier >= LHTransceiverIdentifier
        && (frameIdentifier - LHTransceiverIdentifier) % HubStep == 0
        && (frameIdentifier - LHTransceiverIdentifier) / HubStep <= MaxHub) {
        hub = static_cast<unsigned char>((frameIdentifier - LHTransceiverIdentifier) / HubStep);
        hardwareIdentifier = LHTransceiverIdentifier;
    } else if (broadcastIdentifiers().contains(static_cast<unsigned char>(lowBits))) {
        // Identifier 255 ends here: 255 - 239 = 16 is no multiple of 100, and the low byte is
        // 0xFF. The plain split would have made it unit 55 of hub 2.
        hub = 0;
        hardwareIdentifier = static_cast<unsigned char>(lowBits);
    } else {
        // The ordinary case: 1205 gives hub 12 and hardware identifier 5.
        hub = static_cast<unsigned char>((frameIdentifier / HubStep) & 0xFFu);
        hardwareIdentifier = static_cast<unsigned char>(frameIdentifier % HubStep);
    }
}

// Builds the line from left to right, with the index next marking the first payload byte not yet
// printed. Each column that is printed moves it on, so whatever remains at the end is data.
QString RecordInterpreter::recordToString(const Record& record)
{
    const QCanBusFrame& frame = record.canBusFrame();
    const bool output = record.output();

    unsigned char hub = 0;
    unsigned char hardwareIdentifier = 0;
    splitFrameIdentifier(frame.frameId(), hub, hardwareIdentifier);

    QString line = QStringLiteral("%1 ").arg(record.timeStamp(), TimeStampWidth);
    line += output ? QStringLiteral("| o |") : QStringLiteral("| i |");
    line += QStringLiteral(" %1 | ").arg(Hardware::DeviceInfo::shortName(hub, hardwareIdentifier));

    const QByteArray payload = frame.payload();
    // Besides giving such a frame its own text, this return protects the read of the code byte
    // below, which needs at least one byte. The line then has no code or identifier column.
    if (payload.isEmpty())
        return line + QStringLiteral("EMPTY");

    int next = 0;
    const auto byteAt = [&payload](int index) { return static_cast<unsigned char>(payload.at(index)); };

    const unsigned char code = byteAt(next++);
    // Written frames carry commands and received ones carry messages, so the direction has to
    // choose the table here and the matching set below.
    line += output ? commandToString(code) : messageToString(code);
    line += QStringLiteral(" | ");

    const QSet<unsigned char>& withIdentifiers = output ? commandsWithIdentifiers() : messagesWithIdentifiers();
    // The size check covers a frame that ends after its code. Such a frame, and a code outside the
    // set, gets the dash, which is padded to the same seven characters as "0x07 | ". In the second
    // case next stays at 1, so the second byte is printed as data.
    if (withIdentifiers.contains(code) && next < payload.size())
        line += hexByte(byteAt(next++)) + QStringLiteral(" | ");
    else
        line += QStringLiteral("-    | ");

    // With a command identifier the data starts at index 2, otherwise at index 1. Each byte is
    // followed by a blank, so a line with data ends in one.
    for (; next < payload.size(); ++next)
        line += hexByte(byteAt(next)) + QLatin1Char(' ');
    return line;
}

// The pattern of all five accessors: each has its own once_flag, and call_once makes a second
// caller wait until the fill has finished. The returned reference can then be read without a lock,
// provided that nothing changes the table later.
const QMap<unsigned char, QString>& RecordInterpreter::commands()
{
    static std::once_flag filled;
    std::call_once(filled, &RecordInterpreter::fillCommands);
    return m_commands;
}

const QMap<unsigned char, QString>& RecordInterpreter::messages()
{
    static std::once_flag filled;
    std::call_once(filled, &RecordInterpreter::fillMessages);
    return m_messages;
}

const QSet<unsigned char>& RecordInterpreter::commandsWithIdentifiers()
{
    static std::once_flag filled;
    std::call_once(filled, &RecordInterpreter::fillCommandsWithIdentifiers);
    return m_commandsWithIdentifiers;
}

const QSet<unsigned char>& RecordInterpreter::messagesWithIdentifiers()
{
    static std::once_flag filled;
    std::call_once(filled, &RecordInterpreter::fillMessagesWithIdentifiers);
    return m_messagesWithIdentifiers;
}

const QSet<unsigned char>& RecordInterpreter::broadcastIdentifiers()
{
    static std::once_flag filled;
    std::call_once(filled, &RecordInterpreter::fillBroadcastIdentifiers);
    return m_broadcastIdentifiers;
}

// Each name must be padded by hand to 12 characters, as codeToString returns it unchanged and the
// next column follows directly. The codes of all units share this one map, and insert replaces the
// name of an equal key, so two commands with the same code would leave only the later name.
void RecordInterpreter::fillCommands()
{
    using namespace Hardware;
    m_commands.insert(General::Command::Ping, QStringLiteral("Ping        "));
    m_commands.insert(General::Command::Firmware, QStringLiteral("Firmware    "));
    m_commands.insert(SupplyManager::Command::SMExt, QStringLiteral("SMExt       "));
    m_commands.insert(SupplyManager::Command::SMInt, QStringLiteral("SMInt       "));
    m_commands.insert(SupplyManager::Command::SMReset, QStringLiteral("SMReset     "));
    m_commands.insert(SupplyManager::Command::SMFuse, QStringLiteral("SMFuse      "));
    m_commands.insert(SupplyManager::Command::SMSetC, QStringLiteral("SMSetC      "));
    m_commands.insert(SupplyManager::Command::SMGetC, QStringLiteral("SMGetC      "));
    m_commands.insert(Transmitter::Command::TSet, QStringLiteral("TSet        "));
    m_commands.insert(Transmitter::Command::TAB, QStringLiteral("TAB         "));
    m_commands.insert(Transmitter::Command::TBA, QStringLiteral("TBA         "));
    m_commands.insert(Transmitter::Command::TDischarge, QStringLiteral("TDischarge  "));
    m_commands.insert(Transmitter::Command::TStop, QStringLiteral("TStop       "));
    m_commands.insert(Transmitter::Command::TRead, QStringLiteral("TRead       "));
    m_commands.insert(Transmitter::Command::TWrite, QStringLiteral("TWrite      "));
    m_commands.insert(Switch::Command::SCfg, QStringLiteral("SCfg        "));
    m_commands.insert(Switch::Command::SApply, QStringLiteral("SApply      "));
    m_commands.insert(Switch::Command::SReset, QStringLiteral("SReset      "));
    m_commands.insert(Switch::Command::SOff, QStringLiteral("SOff        "));
    m_commands.insert(Receiver::Command::RSet, QStringLiteral("RSet        "));
    m_commands.insert(Receiver::Command::RRate, QStringLiteral("RRate       "));
    m_commands.insert(Receiver::Command::RSwap, QStringLiteral("RSwap       "));
    m_commands.insert(Receiver::Command::RStart, QStringLiteral("RStart      "));
    m_commands.insert(Receiver::Command::RStop, QStringLiteral("RStop       "));
    m_commands.insert(Receiver::Command::RRead, QStringLiteral("RRead       "));
    m_commands.insert(Receiver::Command::RWrite, QStringLiteral("RWrite      "));
    m_commands.insert(TransmitterController::Command::TCSet, QStringLiteral("TCSet       "));
    m_commands.insert(TransmitterController::Command::TCAB, QStringLiteral("TCAB        "));
    m_commands.insert(TransmitterController::Command::TCBA, QStringLiteral("TCBA        "));
    m_commands.insert(TransmitterController::Command::TCStop, QStringLiteral("TCStop      "));
}

// The same rules as in fillCommands hold here; "ReTDischarge" fills the 12 characters exactly, so
// a longer name would push the following columns to the right. Messages have a map of their own,
// so their codes need not differ from those of the commands.
void RecordInterpreter::fillMessages()
{
    using namespace Hardware;
    m_messages.insert(General::Message::RePing, QStringLiteral("RePing      "));
    m_messages.insert(General::Message::ReFirmware, QStringLiteral("ReFirmware  "));
    m_messages.insert(SupplyManager::Message::ReSMExt, QStringLiteral("ReSMExt     "));
    m_messages.insert(SupplyManager::Message::ReSMInt, QStringLiteral("ReSMInt     "));
    m_messages.insert(SupplyManager::Message::ReSMReset, QStringLiteral("ReSMReset   "));
    m_messages.insert(SupplyManager::Message::SMOff, QStringLiteral("SMOff       "));
    m_messages.insert(SupplyManager::Message::ReSMFuse, QStringLiteral("ReSMFuse    "));
    m_messages.insert(SupplyManager::Message::ReSMSetC, QStringLiteral("ReSMSetC    "));
    m_messages.insert(SupplyManager::Message::ReSMGetC, QStringLiteral("ReSMGetC    "));
    m_messages.insert(Transmitter::Message::ReTSet, QStringLiteral("ReTSet      "));
    m_messages.insert(Transmitter::Message::ReTAB, QStringLiteral("ReTAB       "));
    m_messages.insert(Transmitter::Message::ReTBA, QStringLiteral("ReTBA       "));
    m_messages.insert(Transmitter::Message::ReTDischarge, QStringLiteral("ReTDischarge"));
    m_messages.insert(Transmitter::Message::ReTStop, QStringLiteral("ReTStop     "));
    m_messages.insert(Transmitter::Message::TOff, QStringLiteral("TOff        "));
    m_messages.insert(Transmitter::Message::ReTRead, QStringLiteral("ReTRead     "));
    m_messages.insert(Transmitter::Message::ReTWrite, QStringLiteral("ReTWrite    "));
    m_messages.insert(Switch::Message::ReSCfg, QStringLiteral("ReSCfg      "));
    m_messages.insert(Switch::Message::ReSApply, QStringLiteral("ReSApply    "));
    m_messages.insert(Switch::Message::ReSReset, QStringLiteral("ReSReset    "));
    m_messages.insert(Switch::Message::ReSOff, QStringLiteral("ReSOff      "));
    m_messages.insert(Receiver::Message::ReRSet, QStringLiteral("ReRSet      "));
    m_messages.insert(Receiver::Message::ReRRate, QStringLiteral("ReRRate     "));
    m_messages.insert(Receiver::Message::ReRSwap, QStringLiteral("ReRSwap     "));
    m_messages.insert(Receiver::Message::ReRRead, QStringLiteral("ReRRead     "));
    m_messages.insert(Receiver::Message::ReRWrite, QStringLiteral("ReRWrite    "));
    m_messages.insert(Receiver::Message::RSample, QStringLiteral("RSample     "));
    m_messages.insert(TransmitterController::Message::ReTCSet, QStringLiteral("ReTCSet     "));
    m_messages.insert(TransmitterController::Message::ReTCAB, QStringLiteral("ReTCAB      "));
    m_messages.insert(TransmitterController::Message::ReTCBA, QStringLiteral("ReTCBA      "));
    m_messages.insert(TransmitterController::Message::ReTCStop, QStringLiteral("ReTCStop    "));
    m_messages.insert(TransmitterController::Message::TCOff, QStringLiteral("TCOff       "));
}

void RecordInterpreter::fillCommandsWithIdentifiers()
{
    // Every command but the receiver start and stop, which go to all receivers
    // at once and get no reply.
    using namespace Hardware;
    // A new command that carries an identifier belongs here as well as in fillCommands. If it is
    // missing here, its line still shows the name, but with a dash in the identifier column and
    // the identifier as the first data byte.
    m_commandsWithIdentifiers = {
        General::Command::Ping,
        General::Command::Firmware,
        SupplyManager::Command::SMExt,
        SupplyManager::Command::SMInt,
        SupplyManager::Command::SMReset,
        SupplyManager::Command::SMFuse,
        SupplyManager::Command::SMSetC,
        SupplyManager::Command::SMGetC,
        Transmitter::Command::TSet,
        Transmitter::Command::TAB,
        Transmitter::Command::TBA,
        Transmitter::Command::TDischarge,
        Transmitter::Command::TStop,
        Transmitter::Command::TRead,
        Transmitter::Command::TWrite,
        Switch::Command::SCfg,
        Switch::Command::SApply,
        Switch::Command::SReset,
        Switch::Command::SOff,
        Receiver::Command::RSet,
        Receiver::Command::RRate,
        Receiver::Command::RSwap,
        Receiver::Command::RRead,
        Receiver::Command::RWrite,
        TransmitterController::Command::TCSet,
        TransmitterController::Command::TCAB,
        TransmitterController::Command::TCBA,
        TransmitterController::Command::TCStop,
    };
}

void RecordInterpreter::fillMessagesWithIdentifiers()
{
    // Every message but the unsolicited ones: the fault messages and the samples.
    using namespace Hardware;
    // SMOff, TOff, TCOff and RSample are named in fillMessages but left out here, so
    // recordToString prints all bytes after their code as data.
    m_messagesWithIdentifiers = {
        General::Message::RePing,
        General::Message::ReFirmware,
        SupplyManager::Message::ReSMExt,
        SupplyManager::Message::ReSMInt,
        SupplyManager::Message::ReSMReset,
        SupplyManager::Message::ReSMFuse,
        SupplyManager::Message::ReSMSetC,
        SupplyManager::Message::ReSMGetC,
        Transmitter::Message::ReTSet,
        Transmitter::Message::ReTAB,
        Transmitter::Message::ReTBA,
        Transmitter::Message::ReTDischarge,
        Transmitter::Message::ReTStop,
        Transmitter::Message::ReTRead,
        Transmitter::Message::ReTWrite,
        Switch::Message::ReSCfg,
        Switch::Message::ReSApply,
        Switch::Message::ReSReset,
        Switch::Message::ReSOff,
        Receiver::Message::ReRSet,
        Receiver::Message::ReRRate,
        Receiver::Message::ReRSwap,
        Receiver::Message::ReRRead,
        Receiver::Message::ReRWrite,
        TransmitterController::Message::ReTCSet,
        TransmitterController::Message::ReTCAB,
        TransmitterController::Message::ReTCBA,
        TransmitterController::Message::ReTCStop,
    };
}

void RecordInterpreter::fillBroadcastIdentifiers()
{
    // Hardware identifier 0xFF of the main unit reaches all receivers at once.
    m_broadcastIdentifiers = {0xFF};
}
