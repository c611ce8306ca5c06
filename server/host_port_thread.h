// host_port_thread.h - the host port (9100) served by a thread of its own.
//
// Whatever a host makes the print server do (parse its bytes, build its
// pages, change settings), the main thread goes on answering the panel on
// 9999 and running the maintenance tick meanwhile.
//
// The port's objects (its server, the host's socket, the idle timer) are
// made, used and deleted in that thread only, by its own event loop; no
// signal or call crosses to them from another thread. What the thread
// shares is handed over by its start (the parser, its settings), by a
// mutex (listening has been tried) and by its join (everything it did):
// all seen by the thread checker. The end is asked for by a byte on an
// event descriptor the loop watches. A std::thread rather than a QThread:
// a QThread ends with bookkeeping inside Qt that the thread checker cannot
// see (its own wait condition, woken as the thread ends and destroyed with
// the QThread object by the thread that waited).
//
// The parser of channel 1 belongs to the thread while it runs: nobody else
// feeds it. What the parser reaches beyond it (settings, job queue,
// device, status block) it reaches under their own locks, as the USB
// reader's thread does.
#ifndef TAVOLIN_HOST_PORT_THREAD_H
#define TAVOLIN_HOST_PORT_THREAD_H

#include <QtGlobal>

#include <functional>
#include <thread>

class CJobParser;

class CHostPortThread
{
public:
    // Starts the thread; returns once the port listens, or has failed to
    // (a log line says so; the thread then serves nothing).
    CHostPortThread(quint16 port, CJobParser *parser);
    // The port listens (false: it could not be bound).
    bool Listening() const { return m_bListening; }
    // The host's connection is closed and the port's objects deleted, in
    // the thread, which then ends.
    ~CHostPortThread();

    CHostPortThread(const CHostPortThread &) = delete;
    CHostPortThread &operator=(const CHostPortThread &) = delete;

private:
    // Serves the port until the end is asked for; calls tried() once
    // listening has been tried.
    void Run(quint16 port, CJobParser *parser, const std::function<void()> &tried);

    int m_iEndFd = -1;          // an eventfd: readable once the thread is to end
    bool m_bListening = false;  // set by the thread before listening is told tried
    std::thread m_Thread;
};

#endif  // TAVOLIN_HOST_PORT_THREAD_H
