#pragma once

#include "messages/Task.h"

#include <QPair>
#include <QVector>

// One laboratory test of the hardware units; each test reads only some fields.
class LabTask : public Task
{
public:
    ~LabTask() override;

    quint8 code() const override;
    QByteArray toByteArray() const override;
    void fromByteArray(const QByteArray& body) override;

    // 1 to 17.
    qint32 test() const;
    void setTest(qint32 test);

    // (row, relay) pairs to connect.
    const QVector<QPair<unsigned char, unsigned char>>& rowsRelays() const;
    void setRowsRelays(const QVector<QPair<unsigned char, unsigned char>>& rowsRelays);

    // Rows to switch off.
    const QVector<unsigned char>& rows() const;
    void setRows(const QVector<unsigned char>& rows);

    quint8 hub() const;
    void setHub(quint8 hub);

    quint8 hardwareIdentifier() const;
    void setHardwareIdentifier(quint8 hardwareIdentifier);

    quint8 firstRelay() const;
    void setFirstRelay(quint8 firstRelay);

    quint8 lastRelay() const;
    void setLastRelay(quint8 lastRelay);

    quint16 cycles() const;
    void setCycles(quint16 cycles);

    // Ms.
    quint16 pulse() const;
    void setPulse(quint16 pulse);

    // Ms.
    quint16 pause() const;
    void setPause(quint16 pause);

    // Per receiver burst.
    quint16 samples() const;
    void setSamples(quint16 samples);

    // 0 to 2047.
    quint16 voltageIndex() const;
    void setVoltageIndex(quint16 voltageIndex);

    // Converts samples with the receiver factors.
    bool convert() const;
    void setConvert(bool convert);

    // Samples at the receivers' 500 Hz rate.
    bool hz500() const;
    void setHz500(bool hz500);

private:
    qint32 m_test = 0;
    QVector<QPair<unsigned char, unsigned char>> m_rowsRelays;
    QVector<unsigned char> m_rows;
    quint8 m_hub = 0;
    quint8 m_hardwareIdentifier = 0;
    quint8 m_firstRelay = 0;
    quint8 m_lastRelay = 0;
    quint16 m_cycles = 0;
    quint16 m_pulse = 0;
    quint16 m_pause = 0;
    quint16 m_samples = 0;
    quint16 m_voltageIndex = 0;
    bool m_convert = false;
    bool m_hz500 = false;
};
