/*
 * Runs a thread that has the status manager record progress every COUNTER_WATCH_MS until Stop sets
 * the flag. Start does nothing while a thread is still joinable.
 */
#include "counter_watch.h"

#include "printer_status.h"

#include <chrono>

CCounterWatch::~CCounterWatch()
{
    Stop();
}

void CCounterWatch::Start()
{
    if (m_Thread.joinable())
        return;
    // Clearing the flag first lets Start run the thread again after a Stop.
    m_bStop = false;
    m_Thread = std::thread(&CCounterWatch::run, this);
}

void CCounterWatch::Stop()
{
    m_bStop = true;
    if (m_Thread.joinable())
        m_Thread.join();
}

void CCounterWatch::run()
{
    while (!m_bStop) {
        g_PtrStsMgr->RecordProgress();
        std::this_thread::sleep_for(std::chrono::milliseconds(COUNTER_WATCH_MS));
    }
}
