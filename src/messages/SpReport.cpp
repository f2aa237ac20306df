/*
 * Carries measured self potentials back to the client. Both directions open a stream over the
 * body, prepare it through Customize, pass the prefix inherited from Report and then the two
 * fields. Writer and reader must keep the same order, because each field is read in turn.
 */
#include "messages/SpReport.h"

#include "messages/BodyStream.h"
#include "messages/TaskCode.h"
#include "model/Customize.h"

#include <QDataStream>

SpReport::~SpReport() = default;

quint8 SpReport::code() const
{
    return TaskCode::Sp;
}

QByteArray SpReport::toByteArray() const
{
    QByteArray body;
    QDataStream stream(&body, QIODevice::WriteOnly);
    Customize::customizeDataStream(&stream);
    writePrefix(stream);
    BodyStream::writeFields(stream, m_samples, m_channelsInputVoltageSamples);
    return body;
}

void SpReport::fromByteArray(const QByteArray& body)
{
    QDataStream stream(body);
    Customize::customizeDataStream(&stream);
    readPrefix(stream);
    BodyStream::readFields(stream, m_samples, m_channelsInputVoltageSamples);
}

void SpReport::reset()
{
    // Assigning a fresh report also sets the identifier to 0, so it is saved first and put back;
    // otherwise the report would no longer pair with its task.
    const quint32 identifier = this->identifier();
    *this = SpReport();
    setIdentifier(identifier);
}

quint16 SpReport::samples() const
{
    return m_samples;
}

void SpReport::setSamples(quint16 samples)
{
    m_samples = samples;
}

const QMap<unsigned char, QVector<float>>& SpReport::channelsInputVoltageSamples() const
{
    return m_channelsInputVoltageSamples;
}

void SpReport::setChannelsInputVoltageSamples(
    const QMap<unsigned char, QVector<float>>& channelsInputVoltageSamples)
{
    m_channelsInputVoltageSamples = channelsInputVoltageSamples;
}
