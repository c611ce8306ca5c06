/*
 * Waits on a descriptor in a loop and emits a numbered frame signal after each wait. It then runs
 * pending events so a queued onExitThread can clear the running flag. A descriptor select cannot
 * hold skips the loop, and finished follows at once.
 */
#include "checkrcvframe.h"

#include <sys/select.h>

#include <QCoreApplication>

#include <cerrno>
#include <cstdio>

#include "cpaneltime.h"

namespace {
constexpr qint64 FRAME_WAIT_MS = 2000;
}

checkrcvframe::checkrcvframe(int fd) : m_iFd(fd) {}

void checkrcvframe::process()
{
    m_bRunning = true;
    int i = 0;
    if (m_iFd < 0 || m_iFd >= FD_SETSIZE) {
        std::fprintf(stderr, "checkrcvframe: descriptor %d cannot be waited for\n", m_iFd);
        m_bRunning = false;
    }
    while (m_bRunning) {
        // select overwrites both the set and, on Linux, the timeout, so both are rebuilt each
        // round; 2000 ms gives {2, 0}.
        fd_set fds;
        FD_ZERO(&fds);
        FD_SET(m_iFd, &fds);
        const int ms = CPanelTime::Ms(FRAME_WAIT_MS);
        timeval tv{ms / 1000, (ms % 1000) * 1000};
        const int r = select(m_iFd + 1, &fds, nullptr, nullptr, &tv);
        if (r == -1 && errno == EINTR)
            continue;
        if (r == 0)
            std::fputs("select timeout\\n", stderr);
        emit onReceiveFrame(i++);
        QCoreApplication::processEvents();
    }
    emit finished();
}

void checkrcvframe::onExitThread()
{
    std::fprintf(stderr, "onExitThread %d\n", m_bRunning ? 1 : 0);
    m_bRunning = false;
}
