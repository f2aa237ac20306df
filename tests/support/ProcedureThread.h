#pragma once

#include "bus/UsualThread.h"
#include "messages/CommandReport.h"

#include <QString>

#include <atomic>
#include <functional>

// A task thread whose procedure is whatever the test hands it, run inside the
// run skeleton of every task thread.
class ProcedureThread : public UsualThread
{
    Q_OBJECT

public:
    using Procedure = std::function<bool(ProcedureThread&)>;

    explicit ProcedureThread(Procedure procedure, QObject* parent = nullptr);

    // Refuses the task, leaving refusal as the error text (may be empty).
    void refuse(const QString& refusal);
    bool validateTask() override;

    CommandReport& report();
    // The thread's error text, for procedures that look at it between steps.
    QString errorText() const;
    void setErrorText(const QString& error);

    // Set as run() returns. Reading it orders everything the procedure wrote
    // before the reader, also for ThreadSanitizer, which cannot follow
    // QThread's own hand-over inside an uninstrumented Qt.
    bool done() const;

protected:
    void run() override;

private:
    Procedure m_procedure;
    bool m_refused = false;
    QString m_refusal;
    CommandReport m_report;
    std::atomic<bool> m_done{false};
};
