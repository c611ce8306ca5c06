// device_server.h - the server end of the device protocol of
// devsock_protocol.h: one Unix stream socket, one thread per connection, and
// each connection a file of the driver's device, opened through the host
// kernel layer as open(2) would open "/dev/enc-pwm".
//
// Limitations: a connection's calls run one at a time in its thread, as the
// protocol orders them; a poll that waits longer than a slice is cut into
// slices so that the server can stop without waiting for the client.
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
    struct Connection {
        int fd = -1;
        std::thread thread;
        std::atomic<bool> done{false};
    };

    void serve(Connection *c);
    bool handle(int fd, struct hostk_file *file);
    void reapFinished();

    std::string m_strPath;
    int m_iListenFd = -1;
    int m_iWakePipe[2] = {-1, -1};
    std::atomic<bool> m_bStopping{false};
    std::atomic<unsigned> m_uRecords{0};
    std::mutex m_Mutex;
    std::list<Connection> m_Connections;
};

#endif  // MECHSIM_DEVICE_SERVER_H
