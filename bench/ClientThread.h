#pragma once

#include <functional>
#include <memory>

class QThread;

// Runs a client's work on a thread of its own while the calling (main)
// thread runs the event loop that serves it.
class ClientThread
{
public:
    explicit ClientThread(const std::function<void()>& work);
    ~ClientThread();

    void start();
    bool isFinished() const;
    // Runs the event loop until the work has ended.
    void serveUntilFinished();

private:
    std::unique_ptr<QThread> m_thread;
};
