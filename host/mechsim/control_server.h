// control_server.h - mechsim's control socket: the scenario requests of
// control_commands.h (protocol described in control_commands.cpp) over a
// Unix stream socket, one request line in, one reply line out.
//
// One thread serves every connection, so requests are carried out one at a
// time, each whole, in the order each client sent them. A client that sends
// faster than it reads is not read again until it has taken its replies.
#ifndef MECHSIM_CONTROL_SERVER_H
#define MECHSIM_CONTROL_SERVER_H

#include <atomic>
#include <string>
#include <thread>

class CControlServer
{
public:
    explicit CControlServer(std::string socketPath);
    ~CControlServer();  // stop()

    CControlServer(const CControlServer &) = delete;
    CControlServer &operator=(const CControlServer &) = delete;

    // Binds and listens. A socket file that nobody answers on any more (left
    // by a mechsim that did not end cleanly) is replaced; a socket that a
    // server still answers on fails with EADDRINUSE, and a file that is not a
    // socket with EEXIST: neither is ours to remove. False with errno.
    bool listen();
    // Serves on a thread of its own until stop().
    bool start();
    // Closes every connection, ends the thread and removes the socket file.
    // Safe to call more than once.
    void stop();

private:
    void run();

    std::string m_strPath;
    int m_iListenFd = -1;
    int m_iWakePipe[2] = {-1, -1};
    std::atomic<bool> m_bStopping{false};
    std::thread m_Thread;
};

#endif  // MECHSIM_CONTROL_SERVER_H
