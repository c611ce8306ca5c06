#include "settings_saver.h"

#include "record_file.h"
#include "settings_app.h"
#include "tavo_path.h"

#include <QByteArray>
#include <QDebug>
#include <QFile>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace settingsave {
namespace {

QString savingFile()
{
    return QStringLiteral(FACTORY_POSITIONS_SAVING);
}

// The record's positions as the working ones.
Change positionsOf(const _factory_setting_file_ &record)
{
    return [record](settings_app &s) {
        s.m_iLeftFsPos = record.iLeftPos;
        s.m_iRightFsPos = record.iRightPos;
        s.m_iStartPrintingPos = record.iStartPrintingPos;
        s.m_LoadPos_offset = record.iLoadPos;
        s.m_iCutPos = record.iCutPos;
        s.m_iFeedAmount = record.iFeedAmount;
    };
}

// The positions' own file gone, and its going on storage: a start that
// still found it would put its positions back over later ones.
bool removeSaving()
{
    const QByteArray native = tavo::nativePath(savingFile());
    if (::unlink(native.constData()) != 0 && errno != ENOENT) {
        qDebug("[RIR][ERROR]%s: %s can not be removed: %s", "SaveFactoryPositions", FACTORY_POSITIONS_SAVING,
               std::strerror(errno));
        return false;
    }
    const int slash = native.lastIndexOf('/');
    const int folder = ::open(slash > 0 ? native.left(slash).constData() : "/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool synced = folder >= 0 && ::fsync(folder) == 0;
    if (folder >= 0)
        ::close(folder);
    return synced;
}

// The record's positions' file, then the settings (`storeSettings`), then
// the factory file, then the positions' file removed; true once all of it
// is on storage. The factory file is written only after the settings: a
// record not stored waits for them.
bool storeWithRecord(const _factory_setting_file_ &record, const std::function<void()> &storeSettings)
{
    const QByteArray bytes(reinterpret_cast<const char *>(&record), FACTORY_SETTING_SIZE);
    const bool saving = tavo::replaceFile(savingFile(), bytes);
    storeSettings();
    if (!saving || g_AppConfig.LastSaveFailed())
        return false;
    return SaveFactoryInfo(&record) == 0 && removeSaving();
}

class CSaver
{
public:
    ~CSaver() { Stop(); }

    // True when the thread was started now.
    bool Start()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (m_Thread.joinable())
            return false;
        m_bQuit = false;
        m_Thread = std::thread(&CSaver::Run, this);
        return true;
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

    void Update(const Change &change, const _factory_setting_file_ *record = nullptr)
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
        if (record) {
            m_Factory = *record;
            m_bFactoryPending = true;
            ++m_uFactorySerial;
        }
        m_Wake.notify_all();
    }

    // Without the thread: the whole save at once, in the caller's thread.
    void SaveFactoryPositionsNow(const _factory_setting_file_ &record)
    {
        std::lock_guard<std::recursive_mutex> store(settings_app::StoreLock());
        const Change change = positionsOf(record);
        quint64 serial;
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Factory = record;
            m_bFactoryPending = true;
            serial = ++m_uFactorySerial;
        }
        const bool stored = storeWithRecord(record, [&] { g_AppConfig.Settings_update(change); });
        std::lock_guard<std::mutex> lock(m_Mutex);
        FactoryDone(serial, stored);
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

    // Without the thread.
    void RetryNow()
    {
        std::lock_guard<std::recursive_mutex> store(settings_app::StoreLock());
        std::unique_lock<std::mutex> lock(m_Mutex);
        const bool factory = m_bFactoryPending;
        const _factory_setting_file_ record = m_Factory;
        const quint64 serial = m_uFactorySerial;
        lock.unlock();
        if (!factory) {
            g_AppConfig.RetrySave();
            return;
        }
        const bool stored = storeWithRecord(record, [] { g_AppConfig.RetrySave(); });
        lock.lock();
        FactoryDone(serial, stored);
    }

    void Flush()
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        const quint64 upTo = m_uChanged;
        m_Stored.wait(lock, [&] { return m_uStored >= upTo || !m_Thread.joinable(); });
    }

    void WaitStored(int timeoutMs)
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        const quint64 upTo = m_uChanged;
        m_Stored.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                          [&] { return m_uStored >= upTo || !m_Thread.joinable(); });
    }

    bool Stored()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Unstored.empty() && !g_AppConfig.LastSaveFailed();
    }

    bool StoreFailed()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_bFactoryFailed || g_AppConfig.LastSaveFailed();
    }

    void Forget()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_bFactoryPending = false;
        m_bFactoryFailed = false;
    }

private:
    // Under m_Mutex: the outcome of storing the factory record of `serial`.
    // A newer record that came meanwhile stays to be stored.
    void FactoryDone(quint64 serial, bool stored)
    {
        if (!stored) {
            if (!m_bFactoryFailed)
                qDebug("[RIR][ERROR]%s: the factory positions could not be stored; they are kept and "
                       "stored with the settings once the files can be written", "SaveFactoryPositions");
            m_bFactoryFailed = true;
            return;
        }
        if (m_bFactoryFailed)
            qDebug("[RIR][INFO]%s: the factory positions are stored now", "SaveFactoryPositions");
        m_bFactoryFailed = false;
        if (serial == m_uFactorySerial)
            m_bFactoryPending = false;
    }

    // Each round stores every change made before it began, with the
    // factory record that waits then; what comes meanwhile waits for the
    // next round.
    void Run()
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        for (;;) {
            m_Wake.wait(lock, [this] { return m_bQuit || m_bRetry || m_uChanged != m_uStored; });
            const bool factory = m_bFactoryPending;
            const _factory_setting_file_ record = m_Factory;
            const quint64 serial = m_uFactorySerial;
            if (m_uChanged == m_uStored) {
                if (m_bQuit)
                    return;
                m_bRetry = false;
                lock.unlock();
                bool stored = true;
                if (factory)
                    stored = storeWithRecord(record, [] { g_AppConfig.RetrySave(); });
                else
                    g_AppConfig.RetrySave();
                lock.lock();
                if (factory)
                    FactoryDone(serial, stored);
                continue;
            }
            const quint64 upTo = m_uChanged;
            const size_t taken = m_Unstored.size();
            lock.unlock();
            bool stored = true;
            if (factory)
                stored = storeWithRecord(record, [] { g_AppConfig.Settings_save(); });
            else
                g_AppConfig.Settings_save();
            lock.lock();
            if (factory)
                FactoryDone(serial, stored);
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
    _factory_setting_file_ m_Factory{}; // the newest factory record, while m_bFactoryPending
    bool m_bFactoryPending = false;     // m_Factory is not on storage yet
    bool m_bFactoryFailed = false;      // the last try to store it failed
    quint64 m_uFactorySerial = 0;       // factory records given
    bool m_bRetry = false;
    bool m_bQuit = false;
    std::thread m_Thread;
};

CSaver &saver()
{
    static CSaver s_Saver;
    return s_Saver;
}

// A position save that a killed run left: its record is saved again, with
// the settings, from the start. A file that holds no record is removed.
void finishPositionSave()
{
    QFile file(tavo::path(savingFile()));
    if (!file.exists())
        return;
    _factory_setting_file_ record;
    std::memset(&record, 0, sizeof(record));
    const bool read = file.open(QIODevice::ReadOnly)
                      && file.read(reinterpret_cast<char *>(&record), FACTORY_SETTING_SIZE) == FACTORY_SETTING_SIZE
                      && file.atEnd();
    file.close();
    if (!read || record.iVersion != FACTORY_SETTING_VERSION || record.iSize != FACTORY_SETTING_SIZE) {
        qDebug("[RIR][ERROR]%s: %s holds no positions: removed", "Start", FACTORY_POSITIONS_SAVING);
        removeSaving();
        return;
    }
    qDebug("[RIR][INFO]%s: a save of the factory positions was cut short: it is finished now "
           "(load %d, cut %d, feed %d)", "Start", record.iLoadPos, record.iCutPos, record.iFeedAmount);
    SaveFactoryPositions(record);
}

}  // namespace

void Start()
{
    if (saver().Start())
        finishPositionSave();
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

void SaveFactoryPositions(const _factory_setting_file_ &record)
{
    if (saver().Started())
        saver().Update(positionsOf(record), &record);
    else
        saver().SaveFactoryPositionsNow(record);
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
        saver().RetryNow();
}

void Flush()
{
    saver().Flush();
}

bool WaitStored(int timeoutMs)
{
    saver().WaitStored(timeoutMs);
    return saver().Stored();
}

bool Stored()
{
    return saver().Stored();
}

bool StoreFailed()
{
    return saver().StoreFailed();
}

void Forget()
{
    saver().Forget();
}

}  // namespace settingsave
