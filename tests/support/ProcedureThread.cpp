/*
 * Hands a test's callable to runTask() on the worker thread and publishes the outcome through one
 * atomic flag.
 */
#include "ProcedureThread.h"

ProcedureThread::ProcedureThread(Procedure procedure, QObject* parent)
    : UsualThread(parent)
    , m_procedure(std::move(procedure))
{
}

void ProcedureThread::refuse(const QString& refusal)
{
    m_refused = true;
    m_refusal = refusal;
}

bool ProcedureThread::validateTask()
{
    // The flag decides, not the text, so an empty refusal still refuses.
    if (!m_refused)
        return true;
    m_error = m_refusal;
    return false;
}

CommandReport& ProcedureThread::report()
{
    return m_report;
}

QString ProcedureThread::errorText() const
{
    return m_error;
}

void ProcedureThread::setErrorText(const QString& error)
{
    m_error = error;
}

bool ProcedureThread::done() const
{
    return m_done.load(std::memory_order_acquire);
}

void ProcedureThread::run()
{
    runTask(m_report, [this] { return m_procedure(*this); });
    // Must stay last: done() does not cover members written after this store.
    m_done.store(true, std::memory_order_release);
}
