#pragma once

#include "messages/Task.h"

#include <QMap>

// Sets the operator language and the assigned receiver factors.
class InitializeTask : public Task
{
public:
    ~InitializeTask() override;

    quint8 code() const override;
    QByteArray toByteArray() const override;
    void fromByteArray(const QByteArray& body) override;
    int timeout() const override;

    // 1 Russian, 2 Spanish, any other value English.
    quint8 locale() const;
    void setLocale(quint8 locale);

    // Deletes every stored assigned factor first.
    bool resetAssignedFactors() const;
    void setResetAssignedFactors(bool resetAssignedFactors);

    // Receiver hardware identifier to its factor.
    const QMap<unsigned char, float>& hardwareIdentifiersAssignedFactors() const;
    void setHardwareIdentifiersAssignedFactors(
        const QMap<unsigned char, float>& hardwareIdentifiersAssignedFactors);

private:
    quint8 m_locale = 0;
    bool m_resetAssignedFactors = false;
    QMap<unsigned char, float> m_hardwareIdentifiersAssignedFactors;
};
