/*
 * Carries the samples of a measurement between an EriReport and its byte body. The side that fills
 * the report sets counts, time stamps and sample lists one by one, then calls toByteArray; the
 * receiver calls fromByteArray and reads the same members through the getters. The class derives
 * no field from another, so the counts and the list lengths agree only if the filling side made
 * them agree.
 */
#include "messages/EriReport.h"

#include "messages/BodyStream.h"
#include "messages/TaskCode.h"
#include "model/Customize.h"

#include <QDataStream>

EriReport::~EriReport() = default;

quint8 EriReport::code() const
{
    return TaskCode::Eri;
}

QByteArray EriReport::toByteArray() const
{
    QByteArray body;
    QDataStream stream(&body, QIODevice::WriteOnly);
    Customize::customizeDataStream(&stream);
    writePrefix(stream);
    // The order is the format: pulse comes before pause in each pair, and readFields below has to
    // list the members in the same sequence. Swapping two members of one type on one side would
    // still decode, but would exchange their data.
    BodyStream::writeFields(stream, m_cycles, m_pulseSamples, m_pauseSamples,
                                    m_pulseSamplesBeginningsTimeStamps, m_pauseSamplesBeginningsTimeStamps,
                                    m_outputCurrentPulseSamples, m_outputCurrentPauseSamples,
                                    m_outputVoltagePulseSamples, m_outputVoltagePauseSamples,
                                    m_channelsInputVoltagePulseSamples, m_channelsInputVoltagePauseSamples);
    return body;
}

void EriReport::fromByteArray(const QByteArray& body)
{
    QDataStream stream(body);
    // Has to precede the first read, since QDataStream applies its settings only to what follows;
    // the precision setting, for one, decides whether a float takes 4 or 8 bytes.
    Customize::customizeDataStream(&stream);
    readPrefix(stream);
    BodyStream::readFields(stream, m_cycles, m_pulseSamples, m_pauseSamples,
                                   m_pulseSamplesBeginningsTimeStamps, m_pauseSamplesBeginningsTimeStamps,
                                   m_outputCurrentPulseSamples, m_outputCurrentPauseSamples,
                                   m_outputVoltagePulseSamples, m_outputVoltagePauseSamples,
                                   m_channelsInputVoltagePulseSamples, m_channelsInputVoltagePauseSamples);
}

void EriReport::reset()
{
    // The local hides the method of the same name, hence the this-> in its initializer.
    const quint32 identifier = this->identifier();
    *this = EriReport();
    setIdentifier(identifier);
}

quint8 EriReport::cycles() const
{
    return m_cycles;
}

void EriReport::setCycles(quint8 cycles)
{
    m_cycles = cycles;
}

quint16 EriReport::pulseSamples() const
{
    return m_pulseSamples;
}

void EriReport::setPulseSamples(quint16 pulseSamples)
{
    m_pulseSamples = pulseSamples;
}

quint16 EriReport::pauseSamples() const
{
    return m_pauseSamples;
}

void EriReport::setPauseSamples(quint16 pauseSamples)
{
    m_pauseSamples = pauseSamples;
}

// The reference leads into the report itself, so it shows the new data after a set, a read or a
// reset and must not outlive the report. The other container getters work the same way.
const QVector<unsigned int>& EriReport::pulseSamplesBeginningsTimeStamps() const
{
    return m_pulseSamplesBeginningsTimeStamps;
}

void EriReport::setPulseSamplesBeginningsTimeStamps(
    const QVector<unsigned int>& pulseSamplesBeginningsTimeStamps)
{
    m_pulseSamplesBeginningsTimeStamps = pulseSamplesBeginningsTimeStamps;
}

const QVector<unsigned int>& EriReport::pauseSamplesBeginningsTimeStamps() const
{
    return m_pauseSamplesBeginningsTimeStamps;
}

void EriReport::setPauseSamplesBeginningsTimeStamps(
    const QVector<unsigned int>& pauseSamplesBeginningsTimeStamps)
{
    m_pauseSamplesBeginningsTimeStamps = pauseSamplesBeginningsTimeStamps;
}

const QList<QVector<float>>& EriReport::outputCurrentPulseSamples() const
{
    return m_outputCurrentPulseSamples;
}

// Qt containers are implicitly shared, so storing the list is cheap; the samples are copied only
// if one side changes them later.
void EriReport::setOutputCurrentPulseSamples(const QList<QVector<float>>& outputCurrentPulseSamples)
{
    m_outputCurrentPulseSamples = outputCurrentPulseSamples;
}

const QList<QVector<float>>& EriReport::outputCurrentPauseSamples() const
{
    return m_outputCurrentPauseSamples;
}

void EriReport::setOutputCurrentPauseSamples(const QList<QVector<float>>& outputCurrentPauseSamples)
{
    m_outputCurrentPauseSamples = outputCurrentPauseSamples;
}

const QList<QVector<float>>& EriReport::outputVoltagePulseSamples() const
{
    return m_outputVoltagePulseSamples;
}

void EriReport::setOutputVoltagePulseSamples(const QList<QVector<float>>& outputVoltagePulseSamples)
{
    m_outputVoltagePulseSamples = outputVoltagePulseSamples;
}

const QList<QVector<float>>& EriReport::outputVoltagePauseSamples() const
{
    return m_outputVoltagePauseSamples;
}

void EriReport::setOutputVoltagePauseSamples(const QList<QVector<float>>& outputVoltagePauseSamples)
{
    m_outputVoltagePauseSamples = outputVoltagePauseSamples;
}

const QMap<unsigned char, QList<QVector<float>>>& EriReport::channelsInputVoltagePulseSamples() const
{
    return m_channelsInputVoltagePulseSamples;
}

// Replaces the whole map instead of merging: after a map with channels 0 and 1, setting one with
// only channel 2 leaves just channel 2.
void EriReport::setChannelsInputVoltagePulseSamples(
    const QMap<unsigned char, QList<QVector<float>>>& channelsInputVoltagePulseSamples)
{
    m_channelsInputVoltagePulseSamples = channelsInputVoltagePulseSamples;
}

const QMap<unsigned char, QList<QVector<float>>>& EriReport::channelsInputVoltagePauseSamples() const
{
    return m_channelsInputVoltagePauseSamples;
}

void EriReport::setChannelsInputVoltagePauseSamples(
    const QMap<unsigned char, QList<QVector<float>>>& channelsInputVoltagePauseSamples)
{
    m_channelsInputVoltagePauseSamples = channelsInputVoltagePauseSamples;
}
