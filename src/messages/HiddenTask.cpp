/*
 * Carries the settings of a service measurement from one side to the other through a byte body.
 * The sender fills the fields with the setters, toByteArray writes them after the identifier, and
 * fromByteArray reads them into another task. The setters store values as given, so ranges are a
 * matter for the code that fills and uses the task. As in EriTask, the timeout is the one from the
 * base class.
 */
#include "messages/HiddenTask.h"

#include "messages/BodyStream.h"
#include "messages/TaskCode.h"
#include "model/Customize.h"

#include <QDataStream>

HiddenTask::~HiddenTask() = default;

quint8 HiddenTask::code() const
{
    return TaskCode::Hidden;
}

QByteArray HiddenTask::toByteArray() const
{
    QByteArray body;
    QDataStream stream(&body, QIODevice::WriteOnly);
    Customize::customizeDataStream(&stream);
    writeIdentifier(stream);
    // The two relay numbers share one type and so do the two numbers after them, so a different
    // order here and in the reader would still decode, but with the values exchanged.
    BodyStream::writeFields(stream, m_open, m_aElectrode, m_bElectrode, m_pulseDuration, m_samples,
                                    m_outputVoltage, m_targetResistance);
    return body;
}

void HiddenTask::fromByteArray(const QByteArray& body)
{
    QDataStream stream(body);
    Customize::customizeDataStream(&stream);
    readIdentifier(stream);
    BodyStream::readFields(stream, m_open, m_aElectrode, m_bElectrode, m_pulseDuration, m_samples,
                                   m_outputVoltage, m_targetResistance);
}

bool HiddenTask::open() const
{
    return m_open;
}

void HiddenTask::setOpen(bool open)
{
    m_open = open;
}

quint8 HiddenTask::aElectrode() const
{
    return m_aElectrode;
}

void HiddenTask::setAElectrode(quint8 aElectrode)
{
    m_aElectrode = aElectrode;
}

quint8 HiddenTask::bElectrode() const
{
    return m_bElectrode;
}

void HiddenTask::setBElectrode(quint8 bElectrode)
{
    m_bElectrode = bElectrode;
}

quint16 HiddenTask::pulseDuration() const
{
    return m_pulseDuration;
}

void HiddenTask::setPulseDuration(quint16 pulseDuration)
{
    m_pulseDuration = pulseDuration;
}

quint16 HiddenTask::samples() const
{
    return m_samples;
}

void HiddenTask::setSamples(quint16 samples)
{
    m_samples = samples;
}

float HiddenTask::outputVoltage() const
{
    return m_outputVoltage;
}

void HiddenTask::setOutputVoltage(float outputVoltage)
{
    m_outputVoltage = outputVoltage;
}

float HiddenTask::targetResistance() const
{
    return m_targetResistance;
}

void HiddenTask::setTargetResistance(float targetResistance)
{
    m_targetResistance = targetResistance;
}
