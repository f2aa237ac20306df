/*
 * Collects a burst in a map from hardware identifier to samples. The constructors create an entry
 * for every expected receiver, addReceiverDatum() appends to existing entries only, and full()
 * compares each count with the expected size. Callers can therefore read receiverData() at any
 * time, but a complete burst is certain only once full() returns true.
 */
#include "bus/ReceiversData.h"

#include <QDebug>

ReceiversData::ReceiversData(unsigned char hardwareIdentifier, unsigned short size)
    : m_size(size)
{
    addReceiver(hardwareIdentifier);
}

ReceiversData::ReceiversData(const QSet<unsigned char>& hardwareIdentifiers, unsigned short size)
    : m_size(size)
{
    for (const unsigned char hardwareIdentifier : hardwareIdentifiers)
        addReceiver(hardwareIdentifier);
}

// Reads m_size, which the constructors set before calling this.
void ReceiversData::addReceiver(unsigned char hardwareIdentifier)
{
    QVector<float> data;
    if (m_size > 0)
        data.reserve(m_size);
    else
        data.append(0.0f);
    m_receiversData.insert(hardwareIdentifier, data);
}

void ReceiversData::addReceiverDatum(unsigned char hardwareIdentifier, float datum)
{
    const auto found = m_receiversData.find(hardwareIdentifier);
    if (found == m_receiversData.end()) {
        qWarning().noquote()
            << QStringLiteral("ReceiversData::addReceiverDatum, hardwareIdentifier == 0x%1, "
                              "!m_receiversData.contains(hardwareIdentifier)")
                   .arg(uint(hardwareIdentifier), 2, 16, QLatin1Char('0'));
        return;
    }
    // Nothing stops at m_size: a surplus sample is kept, and full() then reports that receiver.
    found.value().append(datum);
}

bool ReceiversData::full(unsigned char& hardwareIdentifier) const
{
    for (auto it = m_receiversData.constBegin(); it != m_receiversData.constEnd(); ++it) {
        if (it.value().size() != int(m_size)) {
            hardwareIdentifier = it.key();
            return false;
        }
    }
    // The output argument is left untouched on success.
    return true;
}

const QVector<float>& ReceiversData::receiverData(unsigned char hardwareIdentifier) const
{
    // Static, so that the reference returned for an unknown identifier stays valid.
    static const QVector<float> none;
    const auto found = m_receiversData.constFind(hardwareIdentifier);
    return found == m_receiversData.constEnd() ? none : found.value();
}
