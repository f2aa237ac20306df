#pragma once

#include "bus/UsualThread.h"
#include "messages/InitializeReport.h"
#include "messages/InitializeTask.h"

#include <QString>

// Prepares the instrument for measuring: keeps the operator's assigned
// factors on the memory card, installs the operator's language, fills the
// receiver factors (an assigned factor taking the place of the receiver's
// own) and checks the internal supply of the main unit. Never refuses its
// task.
class InitializeThread : public UsualThread
{
    Q_OBJECT

public:
    InitializeThread(const InitializeTask& initializeTask, QObject* parent);

    bool validateTask() override;

protected:
    void run() override;

private:
    bool initialize();
    void resetAssignedFactors();
    void storeAssignedFactors();
    // The count "read/tried" followed by one line per receiver read.
    QString installReceiverFactors();
    // Appends the supply line when the check reached its end.
    void checkSupply(QString& result);

    // The factor the receiver holds; false for a receiver that does not
    // answer or holds no usable number.
    bool readReceiverFactor(uchar hardwareIdentifier, float& factor);
    // The operator's assigned factor from its file; false without a usable one.
    bool overrideReceiverFactor(uchar hardwareIdentifier, float& factor);
    void remountReadWrite();
    void remountReadOnly();

    static QString assignedFactorFileName(uchar hardwareIdentifier);

    InitializeTask m_initializeTask;
    InitializeReport m_initializeReport;
};
