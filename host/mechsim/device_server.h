// device_server.h - the server end of the device protocol of
// devsock_protocol.h: one Unix stream socket, one thread per connection, and
// each connection a file of the driver's device, opened through the host
// kernel layer as open(2) would open "/dev/enc-pwm".
//
// The driver's calls of all connections run one at a time, poll excepted:
// on the printer one process opens the device and calls it in order, and
// the driver's state is shared by its files without locks. A poll that
// waits longer than a slice is cut into slices, outside that order, so that
// the server can stop, and another connection go on, while it waits.
//
// A client that closes its connection and opens another (the same client or
// the next one) finds the first file released before the second is opened,
// as close() and open() follow each other on a device.
#ifndef MECHSIM_DEVICE_SERVER_H
#define MECHSIM_DEVICE_SERVER_H

#include <atomic>
#include <list>
#include <mutex>
#include <string>
#include <thread>

class DeviceServer
{
public:
    explicit DeviceServer(std::string socketPath);
    ~DeviceServer();   // stop()

    DeviceServer(const DeviceServer &) = delete;
    DeviceServer &operator=(const DeviceServer &) = delete;

    // Binds and listens (a stale socket file is replaced). False with errno.
    bool listen();
    // Accepts connections until stopFd becomes readable (a signalfd) or
    // requestStop() is called.
    void run(int stopFd = -1);
    // Makes run() return; callable from any thread.
    void requestStop();
    // Ends run(), closes every connection (releasing its device file) and
    // removes the socket file. Safe to call more than once.
    void stop();

    // Records written by clients, in arrival order ("0x98" style codes).
    unsigned recordCount() const { return m_uRecords.load(); }

private:
    // The socket stays open until the thread is joined, so that its number
    // is not reused while the server may still look at it.
    struct Connection {
        int fd = -1;
        std::thread thread;
        std::atomic<bool> done{false};
        ~Connection();
    };

    void serve(Connection *c);
    bool handle(int fd, struct hostk_file *file);
    void reapFinished();
    void finishHungUp();

    std::string m_strPath;
    int m_iListenFd = -1;
    int m_iWakePipe[2] = {-1, -1};
    std::atomic<bool> m_bStopping{false};
    std::atomic<unsigned> m_uRecords{0};
    std::mutex m_Mutex;                 // m_Connections
    std::list<Connection> m_Connections;
    std::mutex m_DeviceMutex;           // one driver call at a time
};

#endif  // MECHSIM_DEVICE_SERVER_H
