#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <vector>

class QDataStream;
class UsualThread;

// The service command language: each word, the parameter blocks it accepts,
// the checks of their values and the unit operation it runs. The table is
// built once and only read afterwards, so several threads may share it.
namespace CommandWords {

// The values of one parameter block, as the unit operations take them.
struct Parameters
{
    unsigned char hub = 0;
    unsigned char hardwareIdentifier = 0;
    unsigned char row = 0;
    unsigned char relay = 0;
    bool on = false;
    bool sixtySamplesPerSecond = false;
    unsigned short voltageIndex = 0;
    unsigned short samples = 0;
    unsigned short transmitterWord = 0;
    unsigned int receiverWord = 0;
};

// One value of a block: byte (1), flag (1), 16-bit (2) or 32-bit (4),
// big-endian.
enum class Parameter {
    Hub,
    HardwareIdentifier,
    Row,
    Relay,
    On,
    SixtySamplesPerSecond,
    VoltageIndex,
    Samples,
    TransmitterWord,
    ReceiverWord
};

enum class Check {
    Hub,
    HardwareIdentifier,
    VoltageIndex,
    Row,
    Relay,
    SwitchHardwareIdentifier,
    SwitchHardwareIdentifierRelay,
    Off,
    ReceiverHardwareIdentifier,
    // The same test as ReceiverHardwareIdentifier; its line differs.
    RateReceiverHardwareIdentifier,
    Samples
};

// What a successful operation leaves: the status byte of its reply, where it
// has one, and the result text, "OK" unless the operation reads a value.
struct Outcome
{
    bool status = false;
    QString result = QStringLiteral("OK");
};

using Operation = std::function<bool(UsualThread& thread, const Parameters& parameters, Outcome& outcome)>;

// The wait after a successful operation, before the task's pause.
struct ExtraWait
{
    unsigned short milliseconds = 0;
    // Otherwise only when the reply's status is true.
    bool always = false;

    unsigned short after(const Outcome& outcome) const;
};

// One accepted block of a word.
struct Form
{
    int size = 0;
    // In block order.
    std::vector<Parameter> parameters;
    // In the order they are run; the first that fails refuses the command.
    std::vector<Check> checks;
    Operation operation;
    ExtraWait extraWait;
};

struct Word
{
    const char* word = nullptr;
    std::vector<Form> forms;
    // Where the size line says it comes from; service clients match the text.
    const char* sizeLineLocation = "CommandThread::run";

    // Null when no form takes a block of that size.
    const Form* form(int size) const;
};

// The word whose bytes are exactly the command's (case and blanks count);
// null when there is none.
const Word* find(const QByteArray& command);

// The diagnostic line of a block whose size no form of the word takes.
QString sizeLine(const Word& word, int parametersSize);

// The stream must hold at least the bytes the parameters take.
Parameters read(QDataStream& stream, const std::vector<Parameter>& parameters);

// Empty when the check passes, else its diagnostic line.
QString failedCheck(Check check, const QString& command, const Parameters& parameters);

} // namespace CommandWords
