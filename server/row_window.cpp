#include "row_window.h"

#include <utility>

void RowWindow::Start(int held)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_held = held;
    m_limit.store(held > 0 ? held : INT_MAX, std::memory_order_release);
}

void RowWindow::Release(int rows)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_held > 0)
        Moved(rows > INT_MAX - m_held ? INT_MAX : rows + m_held);
}

void RowWindow::Finish()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_held = 0;
    Moved(INT_MAX);
}

void RowWindow::Listen(std::function<void()> wake)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Wake = std::move(wake);
}

// Under m_Mutex. The limit is stored before the listener is called: a task
// that looked before the store and went to sleep is woken by the call, one
// that looks after it sees the new limit.
void RowWindow::Moved(int limit)
{
    if (limit > m_limit.load(std::memory_order_relaxed))
        m_limit.store(limit, std::memory_order_release);
    if (m_Wake)
        m_Wake();
}
