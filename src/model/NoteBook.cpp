/*
 * Shares one note across threads; each access locks the mutex for the whole copy or assignment, so
 * a reader gets either the old or the new text.
 */
#include "model/NoteBook.h"

#include "model/Singleton.h"

std::atomic<NoteBook*> NoteBook::m_singletone{nullptr};

NoteBook* NoteBook::instance()
{
    return Singleton::instance(m_singletone, [] { return new NoteBook; });
}

void NoteBook::setNote(const QString& note)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_note = note;
}

QString NoteBook::note() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_note;
}

void NoteBook::clear()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_note = QString();
}
