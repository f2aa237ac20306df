/*
 * Declares the answer to a laboratory test, with numeric samples and free text side by side so one
 * report type serves different tests.
 */
#pragma once

#include "messages/Report.h"

#include <QString>
#include <QVector>

// The outcome of a laboratory test.
class LabReport : public Report
{
public:
    ~LabReport() override;

    quint8 code() const override;
    QByteArray toByteArray() const override;
    void fromByteArray(const QByteArray& body) override;
    // Clears samples and text as well as the inherited records, keeping the identifier.
    void reset() override;

    // Of the receiver test.
    const QVector<float>& samples() const;
    void setSamples(const QVector<float>& samples);

    const QString& text() const;
    void setText(const QString& text);

private:
    QVector<float> m_samples;
    QString m_text;
};
