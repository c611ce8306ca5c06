// peer_thread.h - a thread with its own Qt event loop for a test's network
// peer, driven through a queue of calls.
//
// Calls reach the thread through a mutex-guarded queue that a timer of the
// thread drains, not through Qt's event queue: Qt is not instrumented for
// the thread sanitizer, so a call object handed over by Qt's own locks looks
// like a race, while the queue's std::mutex is seen.
#ifndef TAVOLIN_PEER_THREAD_H
#define TAVOLIN_PEER_THREAD_H

#include <QObject>
#include <QThread>
#include <QTimer>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

class CPeerThread
{
public:
    CPeerThread()
    {
        // Connected before start(), so the thread's creation orders it; a
        // connection without a context object runs in the emitting thread.
        QObject::connect(
            &m_Thread, &QThread::started,
            [this] {
                m_pHome = new QObject;
                auto* timer = new QTimer(m_pHome);
                timer->setInterval(1);
                QObject::connect(timer, &QTimer::timeout, [this] { Drain(); });
                timer->start();
            });
        // Under the lock: QThread::wait() orders nothing that the sanitizer
        // sees, the lock taken after it does.
        QObject::connect(&m_Thread, &QThread::finished, [this] {
            std::lock_guard<std::mutex> lock(m_Lock);
            delete m_pHome;
            m_pHome = nullptr;
        });
        m_Thread.start();
    }
    ~CPeerThread()
    {
        Call([this] { m_Thread.quit(); });
        m_Thread.wait();
        std::lock_guard<std::mutex> lock(m_Lock);
    }
    CPeerThread(const CPeerThread&) = delete;
    CPeerThread& operator=(const CPeerThread&) = delete;

    // The thread's object: parent of everything the peer makes there.
    QObject* Home() const { return m_pHome; }

    // Runs `call` in the thread, later.
    void Post(std::function<void()> call)
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Calls.push_back(std::move(call));
    }
    // Runs `call` in the thread and waits until it has run.
    void Call(const std::function<void()>& call)
    {
        std::unique_lock<std::mutex> lock(m_Lock);
        const unsigned long long ticket = ++m_Posted;
        m_Calls.push_back([this, call, ticket] {
            call();
            std::lock_guard<std::mutex> done(m_Lock);
            m_Done = ticket;
            m_Ran.notify_all();
        });
        m_Ran.wait(lock, [&] { return m_Done >= ticket; });
    }

private:
    void Drain()
    {
        for (;;) {
            std::function<void()> call;
            {
                std::lock_guard<std::mutex> lock(m_Lock);
                if (m_Calls.empty())
                    return;
                call = std::move(m_Calls.front());
                m_Calls.pop_front();
            }
            call();
        }
    }

    QThread m_Thread;
    QObject* m_pHome = nullptr;   // made and freed in the thread
    std::mutex m_Lock;
    std::condition_variable m_Ran;
    std::deque<std::function<void()>> m_Calls;
    unsigned long long m_Posted = 0;
    unsigned long long m_Done = 0;
};

#endif  // TAVOLIN_PEER_THREAD_H
