/*
 * Runs one task on a worker thread and supplies the request and reply steps its procedure is built
 * from. runTask() validates, runs the procedure and then emits either the error text or the
 * report. The steps share m_error with it: a hard step fails with a text when no reply comes,
 * while a soft step reports silence through answered and fails only when the frame could not be
 * written. Each exchange draws a new command identifier, by which waitMessage() tells its reply
 * from a late one to an earlier request.
 */
#include "bus/UsualThread.h"

#include "bus/PayloadBytes.h"
#include "messages/Report.h"
#include "model/DeviceInfo.h"
#include "model/Errors.h"
#include "model/Hardware.h"
#include "model/NoteBook.h"

#include <QMetaType>

#include <atomic>

namespace {

// Zero-filled to two digits, so 10 gives "0a"; the "0x" comes from the caller's text.
QString hex2(unsigned char value)
{
    return QStringLiteral("%1").arg(uint(value), 2, 16, QLatin1Char('0'));
}

} // namespace

UsualThread::UsualThread(QObject* parent)
    : Thread(parent)
{
    // The report pointer crosses to the main thread through a queued connection.
    qRegisterMetaType<Report*>("Report*");
}

// The report is borrowed: s_report carries its address, so it must outlive the main-thread slot
// that reads it.
void UsualThread::runTask(Report& report, const std::function<bool()>& procedure)
{
    delay(5);
    NoteBook::instance()->clear();
    // A text left from an earlier run would turn a good result into an error, since the choice of
    // signal below looks at m_error alone.
    m_error = QString();
    if (!validateTask()) {
        // A refusal must never pass for a result.
        if (m_error.isEmpty())
            m_error = Hardware::ServerSide::Error::UnknownError() + QStringLiteral("\n")
                      + QStringLiteral("%1::run, !validateTask()").arg(QLatin1String(metaObject()->className()));
    } else {
        // Reached only after validation, so a refused task leaves the report's contents as they
        // were.
        report.reset();
        if (!procedure() && m_error.isEmpty()) {
            // A step that failed without a word still fails the task.
            m_error = Hardware::ServerSide::Error::UnknownError() + QStringLiteral("\n")
                      + QStringLiteral("%1::run, !procedure()").arg(QLatin1String(metaObject()->className()));
        }
    }
    // The main thread reads the report or the error text.
    markHandOver();
    // The text decides, not the procedure's return value: a procedure that returned true but left
    // a text still ends in s_error.
    if (!m_error.isEmpty())
        emit s_error(m_error);
    else
        emit s_report(&report);
    markRunEnd();
}

unsigned char UsualThread::newCommandIdentifier() const
{
    // A disposed thread may still draw beside the current one.
    static std::atomic<unsigned char> commandIdentifier{0};
    unsigned char current = commandIdentifier.load();
    unsigned char next;
    // Identifiers run from 0 to 254: after 253 comes 254, then 255 is replaced by 0. When another
    // thread draws in between, the exchange fails and loads its value into current, so next is
    // worked out again and no two threads take the same step.
    do {
        next = static_cast<unsigned char>(current + 1);
        if (next == 255)
            next = 0;
    } while (!commandIdentifier.compare_exchange_weak(current, next));
    return next;
}

// The constant true lets a pause stand in a chain of steps joined by &&.
bool UsualThread::delay(unsigned short milliseconds)
{
    msleep(milliseconds);
    return true;
}

bool UsualThread::hardResponse(unsigned char hub, unsigned char hardwareIdentifier)
{
    const unsigned char commandIdentifier = newCommandIdentifier();
    if (!sendCommand(hub, hardwareIdentifier, Hardware::General::Command::Ping, commandIdentifier, QByteArray()))
        return false;
    if (waitMessage(hub, hardwareIdentifier, Hardware::General::Message::RePing, commandIdentifier,
                    Hardware::Property::SoftTimeout))
        return true;
    // Replaces the text waitMessage() has just left with one that names the unit. When the write
    // failed, the text from sendCommand() stands instead.
    m_error = Hardware::ServerSide::Error::DeviceDoesNotRespond() + QStringLiteral("\n")
              + QStringLiteral("UsualThread::hardResponse, hub == %1, hardwareIdentifier == 0x%2, "
                               "commandIdentifier == 0x%3, !waitMessage(hub, hardwareIdentifier, "
                               "Hardware::General::Message::RePing, commandIdentifier, "
                               "Hardware::Property::SoftTimeout)")
                    .arg(uint(hub))
                    .arg(hex2(hardwareIdentifier), hex2(commandIdentifier))
              + QStringLiteral("\n") + Hardware::DeviceInfo::longName(hub, hardwareIdentifier);
    return false;
}

bool UsualThread::hardResponse(unsigned char hub, const QSet<unsigned char>& hardwareIdentifiers)
{
    // Stops at the first silent unit. The set has no ascending order, so with several silent units
    // the one named need not be the lowest; an empty set succeeds without sending anything.
    for (const unsigned char hardwareIdentifier : hardwareIdentifiers) {
        if (!hardResponse(hub, hardwareIdentifier))
            return false;
    }
    return true;
}

bool UsualThread::softResponse(unsigned char hub, unsigned char hardwareIdentifier, bool& answered)
{
    QByteArray reply;
    return softExchange(hub, hardwareIdentifier, Hardware::General::Command::Ping, QByteArray(),
                        Hardware::General::Message::RePing, Hardware::Property::SoftTimeout, reply, answered);
}

bool UsualThread::softResponse(unsigned char hub, const QSet<unsigned char>& hardwareIdentifiers,
                               QSet<unsigned char>& responders)
{
    // Only complete when the call returns true: after a failed write it holds just the units that
    // had answered by then.
    responders.clear();
    for (const unsigned char hardwareIdentifier : hardwareIdentifiers) {
        bool answered = false;
        if (!softResponse(hub, hardwareIdentifier, answered))
            return false;
        if (answered)
            responders.insert(hardwareIdentifier);
    }
    return true;
}

bool UsualThread::info(unsigned char hub, unsigned char hardwareIdentifier, unsigned short& firmware)
{
    // The size, not the content, matters here: waitMessage() accepts only a reply with exactly
    // this many data bytes. Data bytes 0x02 0x08 then give firmware 0x0208; on failure firmware is
    // left untouched.
    QByteArray reply(2, '\0');
    if (!hardExchange(hub, hardwareIdentifier, Hardware::General::Command::Firmware, QByteArray(),
                      Hardware::General::Message::ReFirmware, Hardware::Property::SoftTimeout, reply))
        return false;
    firmware = PayloadBytes::readBigEndian16(reply, 0);
    return true;
}

bool UsualThread::hardExchange(unsigned char hub, unsigned char hardwareIdentifier, unsigned char command,
                               const QByteArray& arguments, unsigned char message, unsigned short timeOut,
                               QByteArray& reply)
{
    const unsigned char commandIdentifier = newCommandIdentifier();
    // A failed write skips the wait, so the error text is that of the step that failed.
    return sendCommand(hub, hardwareIdentifier, command, commandIdentifier, arguments)
           && waitMessage(hub, hardwareIdentifier, message, commandIdentifier, timeOut, reply);
}

bool UsualThread::hardExchange(unsigned char hub, unsigned char hardwareIdentifier, unsigned char command,
                               const QByteArray& arguments, unsigned char message, unsigned short timeOut)
{
    // Empty, so a reply that carries data bytes does not match and the wait runs out.
    QByteArray reply;
    return hardExchange(hub, hardwareIdentifier, command, arguments, message, timeOut, reply);
}

bool UsualThread::softExchange(unsigned char hub, unsigned char hardwareIdentifier, unsigned char command,
                               const QByteArray& arguments, unsigned char message, unsigned short timeOut,
                               QByteArray& reply, bool& answered)
{
    const unsigned char commandIdentifier = newCommandIdentifier();
    if (!sendCommand(hub, hardwareIdentifier, command, commandIdentifier, arguments))
        return false;
    // A missing reply leaves no trace, and an earlier text survives.
    const QString kept = m_error;
    // Without an answer reply still holds what the caller put in, so answered has to be checked
    // before reply is read.
    answered = waitMessage(hub, hardwareIdentifier, message, commandIdentifier, timeOut, reply);
    m_error = kept;
    return true;
}
