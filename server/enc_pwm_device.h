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
// Limitations: over the socket the calls of all threads pass one at a time
// through the one connection, so a read() that waits for the driver's
// answer holds back the other threads' calls until it returns.
#ifndef TAVOLIN_ENC_PWM_DEVICE_H
#define TAVOLIN_ENC_PWM_DEVICE_H

#include <QMutex>
#include <QString>

#include <atomic>
#include <cstddef>
#include <cstdint>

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

    // True once the socket's peer has hung up (never for a character device).
    bool peerGone() const;
    // Connects to the socket again and puts the new region under every view
    // mapped so far, all of them or none; false, with the views on the old
    // region, its descriptor kept and nothing of the attempt left open,
    // while nobody serves there or the new region cannot be mapped.
    bool reopen();

private:
    bool connectSocket();
    int transact(uint32_t op, uint32_t number, uint32_t value, const void *payload,
                 uint32_t length, void *answer, uint32_t answerMax, uint32_t *answerLength,
                 int *receivedFd);
    bool fetchRegion();

    enum { MAX_VIEWS = 4 };
    struct View { void *address; size_t length; uint32_t offset; };

    QString m_strPath;
    // Atomic: a failed socket call closes it while other threads ask isOpen().
    std::atomic<int> m_iFd{-1};
    Kind m_Kind = KIND_NONE;
    QMutex m_SocketMutex;           // one request and its reply at a time
    int m_iRegionFd = -1;           // the socket's memfd, once asked for
    uint32_t m_uRegionSize = 0;
    View m_Views[MAX_VIEWS] = {};
};

#endif  // TAVOLIN_ENC_PWM_DEVICE_H
