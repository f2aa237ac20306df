#pragma once

#include <QObject>

class QThread;

// Disposes of threads without interrupting them: cuts their connections and
// deletes each once it has finished by itself.
class ThreadDeleter : public QObject
{
    Q_OBJECT

public:
    explicit ThreadDeleter(QObject* parent = nullptr);

    void deleteThread(QThread* thread);
    void on_finished();

private:
    static void disposeFinished(QThread* thread);
};
