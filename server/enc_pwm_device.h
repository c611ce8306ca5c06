// enc_pwm_device.h - the mechanism driver's device as the print server sees it.
//
// The logical path "/dev/enc-pwm" (mapped under TAVOLIN_ROOT) is either the
// driver's character device, used with plain write/ioctl/read/poll/mmap, or
// the simulator's Unix socket, spoken to with the request protocol of
// devsock_protocol.h, whose "map" answer hands over the region's memfd for
// the client to map itself. The calls below behave like the system calls in
// both cases (-1 with errno set on failure), so nothing above this class
// knows which of the two it has. The USB gadget's device "/dev/tavo-usb" is
// reached through the same class: its character device, or the gadget
// stand-in's socket (write, read, poll and its ioctls 100 and 101; no map).
//
// The simulator can end (and start again) under a running print server, a
// kernel driver cannot: peerGone() tells that the socket's far end hung up,
// and reopen() connects to the simulator started anew and maps its new
// region over the old views, at the same addresses, so that every pointer
// into the block and the print area stays valid.
//
// A board that stops answering (the simulator stopped, not ended) must not
// hold the print server with it. Over the socket every call waits for its
// answer only so long (ThreadWaitMs() after its request was due to be
// answered), then fails with ETIMEDOUT; the request stays sent and the
// board acts on it when it runs again, and its late answer is read and
// dropped by a later call, so that the stream stays in step. While answers
// are owed, commands (writes, ioctls that only pass a value or a block in)
// are still sent behind them, in order (a few at most); questions (reads,
// polls, ioctls that fill a block) are not: a question waits, within its own
// wait, for the answers still owed and fails with EAGAIN, unasked, while any
// are, rather than piling up questions for the board to work through when
// it comes back. SilentForMs() tells how
// long the board has owed an answer, and ping() asks it something that takes
// no time when nothing is outstanding, so that a board that stops while
// nothing else is asked is noticed too.
//
// Limitations: over the socket the calls of all threads pass one at a time
// through the one connection, so a read() that waits for the driver's
// answer holds back the other threads' calls until it returns (or their own
// wait runs out: they then fail with EAGAIN, unsent). The character device's
// calls are system calls, answered by the kernel: they have no time limit.
#ifndef TAVOLIN_ENC_PWM_DEVICE_H
#define TAVOLIN_ENC_PWM_DEVICE_H

#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>

#include "devsock_protocol.h"

// How long a call waits for the board's answer, past the time the call
// takes in the driver: worker threads; the ports' threads, which must go on
// answering their clients; and the print server's start-up, which serves
// no port yet and without the device's answers would go on without it.
#define DEVICE_WAIT_MS          2000
#define DEVICE_PORT_WAIT_MS     300
#define DEVICE_START_WAIT_MS    60000

class CEncPwmDevice
{
public:
    enum Kind { KIND_NONE, KIND_CHARDEV, KIND_SOCKET };

    explicit CEncPwmDevice(const QString &logicalPath);
    ~CEncPwmDevice();   // unmaps the views and closes the device

    CEncPwmDevice(const CEncPwmDevice &) = delete;
    CEncPwmDevice &operator=(const CEncPwmDevice &) = delete;

    const QString &path() const { return m_strPath; }
    bool exists() const;            // anything at the path
    bool open();                    // opens the device or connects to the socket
    bool isOpen() const { return m_iFd >= 0; }
    Kind kind() const { return m_Kind; }

    int write(const void *data, size_t length);
    int fsync();                    // the socket has nothing to sync: 0
    // arg is a user pointer, or the value itself for ioctls that take one.
    int ioctl(unsigned number, uintptr_t arg);
    int ioctl(unsigned number, void *block) { return ioctl(number, reinterpret_cast<uintptr_t>(block)); }
    int read(void *buffer, size_t count);
    int poll(int timeoutMs);        // the revents mask (POLLIN ...), or -1
    // Maps length bytes of the region from offset, shared and writable;
    // nullptr on failure. The views stay until the device is destroyed.
    void *map(uint32_t offset, uint32_t length);

    // How long the calling thread's calls over the socket wait for the
    // board's answer after it was due (DEVICE_WAIT_MS unless the thread sets
    // another); the wait for the answers still owed to earlier calls counts
    // from when each of them was due.
    static void SetThreadWaitMs(int ms);
    static int ThreadWaitMs();

    // Over the socket: how long an answer the board owes has been overdue
    // (0 when it owes none, and always for a character device). Any thread.
    qint64 SilentForMs() const;
    // Over the socket: takes the answers that have come and, when the board
    // owes none, asks it for the carriage's busy word without waiting for
    // the answer (the next call or ping takes it). Waits for nothing, not
    // even for another thread's call. Nothing for a character device.
    void ping();

    // True once the socket's peer has hung up (never for a character device).
    bool peerGone() const;
    // Connects to the socket again and puts the new region under every view
    // mapped so far, all of them or none; false, with the views on the old
    // region, its descriptor kept and nothing of the attempt left open,
    // while nobody serves there or the new region cannot be mapped.
    bool reopen();

private:
    using Clock = std::chrono::steady_clock;

    // A request sent whose answer has not been read yet.
    struct Asked {
        uint32_t op;
        Clock::time_point due;      // when a board that runs has answered it
    };
    // The answer being read, the oldest owed.
    struct Incoming {
        _DevSockReply_ header;
        uint32_t headerGot;
        uint32_t payloadGot;
    };

    bool connectSocket();
    int transact(uint32_t op, uint32_t number, uint32_t value, const void *payload,
                 uint32_t length, void *answer, uint32_t answerMax, uint32_t *answerLength,
                 int *receivedFd, int callMs = 0);
    bool fetchRegion();

    // One call at a time on the connection, waited for until a deadline.
    bool takeTurn(Clock::time_point deadline);
    void giveTurn();
    class Turn;

    // Under the turn.
    int sendRequest(const _DevSockRequest_ &request, const void *payload, Clock::time_point deadline);
    int readAnswer(void *answer, uint32_t answerMax, int *fd, Clock::time_point deadline);
    int dropAnswers(size_t keep, Clock::time_point deadline);
    void answered();
    void closeBroken();
    void forgetAsked();
    bool closeConnection();

    enum { MAX_VIEWS = 4 };
    struct View { void *address; size_t length; uint32_t offset; };

    QString m_strPath;
    // Atomic: a failed socket call closes it while other threads ask isOpen().
    std::atomic<int> m_iFd{-1};
    Kind m_Kind = KIND_NONE;
    std::mutex m_TurnMutex;
    std::condition_variable m_TurnFree;
    bool m_bTurnTaken = false;      // a call is on the connection
    std::deque<Asked> m_Asked;      // under the turn: answers owed, oldest first
    Incoming m_In = {};             // under the turn: the oldest's answer as far as read
    // m_Asked's oldest due time (ms of Clock), 0 when nothing is owed.
    std::atomic<qint64> m_iOldestDueMs{0};
    int m_iRegionFd = -1;           // the socket's memfd, once asked for
    uint32_t m_uRegionSize = 0;
    View m_Views[MAX_VIEWS] = {};
};

#endif  // TAVOLIN_ENC_PWM_DEVICE_H
