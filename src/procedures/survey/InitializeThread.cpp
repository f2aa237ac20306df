#include "procedures/survey/InitializeThread.h"

#include "bus/Assistant.h"
#include "model/DeviceInfo.h"
#include "model/Errors.h"
#include "model/Factors.h"
#include "model/Hardware.h"
#include "server/Translate.h"

#include <QFile>
#include <QList>
#include <QTextStream>
#include <QtGlobal>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// The supply manager of the main unit.
constexpr uchar MainHub = 0;
constexpr uchar SupplyManagerIdentifier = 0;

QString factorText(float factor)
{
    return QString::number(double(factor), 'f', 8);
}

// Exit codes tell nothing useful here: a failed command shows only through
// its effect on the card.
void runShellCommand(const char* command)
{
    const int exitCode = std::system(command);
    Q_UNUSED(exitCode)
}

} // namespace

InitializeThread::InitializeThread(const InitializeTask& initializeTask, QObject* parent)
    : UsualThread(parent)
    , m_initializeTask(initializeTask)
{
    m_initializeReport.setIdentifier(m_initializeTask.identifier());
}

bool InitializeThread::validateTask()
{
    return true;
}

void InitializeThread::run()
{
    runTask(m_initializeReport, [this] { return initialize(); });
}

// Every failure leaves its text and the summary is kept in any case, so the
// text alone decides how the task ends.
bool InitializeThread::initialize()
{
    if (m_initializeTask.resetAssignedFactors())
        resetAssignedFactors();
    if (!m_initializeTask.hardwareIdentifiersAssignedFactors().isEmpty())
        storeAssignedFactors();

    Translate::translate(m_initializeTask.locale());

    QString result = installReceiverFactors();
    checkSupply(result);
    m_initializeReport.setResult(result);
    return true;
}

void InitializeThread::resetAssignedFactors()
{
    remountReadWrite();
    runShellCommand("rm -rf /mnt/mmcblk0p1/assigned");
    remountReadOnly();
}

void InitializeThread::storeAssignedFactors()
{
    remountReadWrite();
    runShellCommand("mkdir -p /mnt/mmcblk0p1/assigned");
    const QMap<unsigned char, float>& factors = m_initializeTask.hardwareIdentifiersAssignedFactors();
    for (auto entry = factors.constBegin(); entry != factors.constEnd(); ++entry) {
        QFile file(assignedFactorFileName(entry.key()));
        // A file that cannot be written is skipped; it is simply not there
        // when the factors are read.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            continue;
        file.write(factorText(entry.value()).toLatin1());
        file.close();
    }
    remountReadOnly();
}

QString InitializeThread::installReceiverFactors()
{
    Factors* factors = Factors::instance();
    factors->clearHardwareIdentifiersFactors();

    QList<unsigned char> receivers = Assistant::receiversHardwareIdentifiers().values();
    std::sort(receivers.begin(), receivers.end());

    int tried = 0;
    int read = 0;
    QString lines;
    for (const unsigned char receiver : receivers) {
        ++tried;
        float factor = 0.0f;
        if (!readReceiverFactor(receiver, factor))
            continue;
        ++read;
        const bool assigned = overrideReceiverFactor(receiver, factor);
        factors->addHardwareIdentifierFactor(receiver, factor);
        lines += QStringLiteral("\n%1: %2").arg(Hardware::DeviceInfo::shortName(MainHub, receiver), factorText(factor));
        if (assigned)
            lines += QStringLiteral(" *");
    }
    return QStringLiteral("%1/%2").arg(read).arg(tried) + lines;
}

void InitializeThread::checkSupply(QString& result)
{
    bool replied = false;
    if (!softResponse(MainHub, SupplyManagerIdentifier, replied) || !replied)
        return;
    float external = 0.0f;
    float internal = 0.0f;
    bool circuitBreaker = false;
    bool batteryCharge = false;
    // Charging is off while the voltages are read, so that they show the
    // supply itself.
    if (!smCharge(MainHub, false) || !delay(100)
        || !smSupplyVoltage(MainHub, external, internal, circuitBreaker, batteryCharge) || !smCharge(MainHub, true))
        return;
    if (internal < Hardware::SupplyManager::Property::MinSupplyVoltage)
        m_error = Hardware::ServerSide::Error::LowInternalSupplyVoltage() + QStringLiteral("\n")
                  + QStringLiteral("InitializeThread::run, intSupplyVoltage == %1, "
                                   "intSupplyVoltage < Hardware::SupplyManager::Property::MinSupplyVoltage")
                        .arg(QString::number(double(internal), 'g', 6));
    result += QStringLiteral("\nInternal supply voltage: %1 V").arg(double(internal) / 1000.0, 0, 'f', 3);
}

bool InitializeThread::readReceiverFactor(uchar hardwareIdentifier, float& factor)
{
    bool replied = false;
    if (!softResponse(MainHub, hardwareIdentifier, replied) || !replied)
        return false;
    unsigned int word = 0;
    if (!rxRead(hardwareIdentifier, word))
        return false;
    static_assert(sizeof(float) == sizeof(quint32), "the calibration word holds a single-precision number");
    const quint32 bits = word;
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof value);
    // An infinite factor would turn every reading into infinity or NaN, so it
    // counts as unread like a NaN pattern.
    if (!qIsFinite(value))
        return false;
    factor = value;
    return true;
}

bool InitializeThread::overrideReceiverFactor(uchar hardwareIdentifier, float& factor)
{
    QFile file(assignedFactorFileName(hardwareIdentifier));
    if (!file.exists() || !file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QTextStream stream(&file);
    float assigned = 0.0f;
    stream >> assigned;
    // A file without a number would otherwise install 0 and silence every
    // reading of the receiver; it gives no override, as no file gives none.
    const bool number = stream.status() == QTextStream::Ok && qIsFinite(assigned);
    const bool readable = file.error() == QFileDevice::NoError;
    file.close();
    if (!number || !readable)
        return false;
    factor = assigned;
    return true;
}

void InitializeThread::remountReadWrite()
{
    runShellCommand("mount -o remount,rw /mnt/mmcblk0p1");
}

void InitializeThread::remountReadOnly()
{
    runShellCommand("mount -o remount,ro /mnt/mmcblk0p1");
}

QString InitializeThread::assignedFactorFileName(uchar hardwareIdentifier)
{
    return QStringLiteral("/mnt/mmcblk0p1/assigned/0x%1").arg(uint(hardwareIdentifier), 2, 16, QLatin1Char('0'));
}
