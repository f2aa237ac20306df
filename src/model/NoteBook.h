#pragma once

#include <QString>

#include <atomic>
#include <mutex>

// Context note: names the electrodes the running procedure energises. Task
// threads replace it while the main thread reads it, hence the mutex and the
// copies.
class NoteBook
{
public:
    static NoteBook* instance();

    void setNote(const QString& note);
    // A copy: a reference could dangle once another thread replaces the note.
    QString note() const;
    // Back to a null note.
    void clear();

private:
    NoteBook() = default;
    NoteBook(const NoteBook&) = delete;
    NoteBook& operator=(const NoteBook&) = delete;

    static std::atomic<NoteBook*> m_singletone;

    mutable std::mutex m_mutex;
    QString m_note;
};
