#include "settings_saver.h"

#include "settings_app.h"

#include <QDebug>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace settingsave {
namespace {

class CSaver
{
public:
    ~CSaver() { Stop(); }

    void Start()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (m_Thread.joinable())
            return;
        m_bQuit = false;
        m_Thread = std::thread(&CSaver::Run, this);
    }

    void Stop()
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            if (!m_Thread.joinable())
                return;
            m_bQuit = true;
        }
        m_Wake.notify_all();
        m_Thread.join();
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Thread = std::thread();
        m_Stored.notify_all();
    }

    bool Started()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Thread.joinable();
    }

    void Update(const Change &change)
    {
        std::lock_guard<std::recursive_mutex> store(settings_app::StoreLock());
        bool waiting;
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            waiting = !m_Unstored.empty();
        }
        if (!waiting)
            g_AppConfig.Settings_load();
        change(g_AppConfig);
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Unstored.push_back(change);
        ++m_uChanged;
        m_Wake.notify_all();
    }

    void Reload()
    {
        std::lock_guard<std::recursive_mutex> store(settings_app::StoreLock());
        g_AppConfig.Settings_load();
        std::vector<Change> again;
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            again = m_Unstored;
        }
        for (const Change &change : again)
            change(g_AppConfig);
    }

    void Retry()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_bRetry = true;
        m_Wake.notify_all();
    }

    void Flush()
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        const quint64 upTo = m_uChanged;
        m_Stored.wait(lock, [&] { return m_uStored >= upTo || !m_Thread.joinable(); });
    }

private:
    // Each round stores every change made before it began; what comes
    // meanwhile waits for the next round.
    void Run()
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        for (;;) {
            m_Wake.wait(lock, [this] { return m_bQuit || m_bRetry || m_uChanged != m_uStored; });
            if (m_uChanged == m_uStored) {
                if (m_bQuit)
                    return;
                m_bRetry = false;
                lock.unlock();
                g_AppConfig.RetrySave();
                lock.lock();
                continue;
            }
            const quint64 upTo = m_uChanged;
            const size_t taken = m_Unstored.size();
            lock.unlock();
            g_AppConfig.Settings_save();
            lock.lock();
            m_Unstored.erase(m_Unstored.begin(), m_Unstored.begin() + long(taken));
            m_uStored = upTo;
            m_Stored.notify_all();
        }
    }

    std::mutex m_Mutex;                 // everything below
    std::condition_variable m_Wake;     // a change, a retry or the end
    std::condition_variable m_Stored;   // a round ended
    std::vector<Change> m_Unstored;     // made in memory, not stored yet; oldest first
    quint64 m_uChanged = 0;             // changes made
    quint64 m_uStored = 0;              // changes stored
    bool m_bRetry = false;
    bool m_bQuit = false;
    std::thread m_Thread;
};

CSaver &saver()
{
    static CSaver s_Saver;
    return s_Saver;
}

}  // namespace

void Start()
{
    saver().Start();
}

void Stop()
{
    saver().Stop();
}

void Update(const Change &change)
{
    if (saver().Started())
        saver().Update(change);
    else
        g_AppConfig.Settings_update(change);
}

void Reload()
{
    if (saver().Started())
        saver().Reload();
    else
        g_AppConfig.Settings_load();
}

void Retry()
{
    if (saver().Started())
        saver().Retry();
    else
        g_AppConfig.RetrySave();
}

void Flush()
{
    saver().Flush();
}

}  // namespace settingsave
