#pragma once

#include <QMap>
#include <QSet>
#include <QVector>
#include <QtGlobal>

// The samples of one burst, one vector per receiver, ordered by hardware
// identifier; every receiver is expected to deliver the same count. Built with
// the count 0 it holds one 0.0 per receiver and is never full.
class ReceiversData
{
public:
    ReceiversData(unsigned char hardwareIdentifier, unsigned short size);
    ReceiversData(const QSet<unsigned char>& hardwareIdentifiers, unsigned short size);

    // An identifier given at construction only; any other is dropped with a
    // warning.
    void addReceiverDatum(unsigned char hardwareIdentifier, float datum);
    // False names the first receiver, in ascending order, whose count differs;
    // a surplus counts like a shortfall.
    bool full(unsigned char& hardwareIdentifier) const;
    // Empty for an identifier not given at construction.
    const QVector<float>& receiverData(unsigned char hardwareIdentifier) const;

private:
    void addReceiver(unsigned char hardwareIdentifier);

    QMap<unsigned char, QVector<float> > m_receiversData;
    unsigned short m_size;
};
