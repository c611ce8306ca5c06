// control_server.cpp - the control socket (see control_server.h).
#include "control_server.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <list>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "control_commands.h"
#include "devsock_io.h"

namespace {

const size_t MAX_CLIENTS = 16;
const size_t READ_CHUNK = 4096;
// Replies a client may leave unread before it is not read any more.
const size_t OUTPUT_HELD = 64 * 1024;

struct Client {
    int fd = -1;
    std::string in;             // the start of a request line
    std::string out;            // replies not yet taken
    bool skipping = false;      // the rest of an overlong line is dropped
    bool closing = false;       // the client closed its end
};

// Removes a socket file nobody answers on; false with errno when the file
// is there for another reason.
bool removeStale(const std::string &path, const struct sockaddr_un &addr)
{
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0)
        return errno == ENOENT;
    if (!S_ISSOCK(st.st_mode)) {
        errno = EEXIST;
        return false;
    }
    const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (probe < 0)
        return false;
    const int rc = ::connect(probe, reinterpret_cast<const struct sockaddr *>(&addr), sizeof(addr));
    const int why = errno;
    ::close(probe);
    if (rc == 0) {
        errno = EADDRINUSE;
        return false;
    }
    if (why != ECONNREFUSED) {
        errno = why;
        return false;
    }
    return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

// Takes what a client sent: every whole line is a request, answered in
// order. A line that outgrows the limit is answered at once and the rest of
// it dropped, so that the client's next line is read as a request again.
void take(Client &c, const char *bytes, size_t n)
{
    for (size_t at = 0; at < n;) {
        const char *nl = static_cast<const char *>(std::memchr(bytes + at, '\n', n - at));
        const size_t end = nl ? size_t(nl - bytes) : n;
        if (!c.skipping)
            c.in.append(bytes + at, end - at);
        // one byte more for a "\r" before the newline
        if (!c.skipping && c.in.size() > mechsim::CONTROL_MAX_REQUEST + 1) {
            c.out += mechsim::controlTooLong() + "\n";
            c.in.clear();
            c.skipping = true;
        }
        if (nl) {
            if (!c.skipping)
                c.out += mechsim::controlRequest(c.in) + "\n";
            c.in.clear();
            c.skipping = false;
        }
        at = nl ? end + 1 : n;
    }
}

// Sends what the client can take now; false when the connection is broken.
bool flush(Client &c)
{
    while (!c.out.empty()) {
        const ssize_t n = ::send(c.fd, c.out.data(), c.out.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0)
            return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
        c.out.erase(0, size_t(n));
    }
    return true;
}

}  // namespace

CControlServer::CControlServer(std::string socketPath)
    : m_strPath(std::move(socketPath))
{
}

CControlServer::~CControlServer()
{
    stop();
    if (m_iWakePipe[0] >= 0) {
        ::close(m_iWakePipe[0]);
        ::close(m_iWakePipe[1]);
    }
}

bool CControlServer::listen()
{
    struct sockaddr_un addr;
    if (!devsock::unixAddress(m_strPath, &addr) || !removeStale(m_strPath, addr))
        return false;
    if (m_iWakePipe[0] < 0 && ::pipe2(m_iWakePipe, O_CLOEXEC) != 0)
        return false;
    m_iListenFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_iListenFd < 0)
        return false;
    if (::bind(m_iListenFd, reinterpret_cast<struct sockaddr *>(&addr), sizeof(addr)) != 0
        || ::listen(m_iListenFd, 8) != 0) {
        const int saved = errno;
        ::close(m_iListenFd);
        m_iListenFd = -1;
        errno = saved;
        return false;
    }
    return true;
}

bool CControlServer::start()
{
    if (m_iListenFd < 0 || m_Thread.joinable())
        return false;
    m_Thread = std::thread(&CControlServer::run, this);
    return true;
}

void CControlServer::stop()
{
    m_bStopping.store(true);
    if (m_iWakePipe[1] >= 0) {
        const char byte = 1;
        (void)!::write(m_iWakePipe[1], &byte, 1);
    }
    if (m_Thread.joinable())
        m_Thread.join();
    if (m_iListenFd >= 0) {
        ::close(m_iListenFd);
        m_iListenFd = -1;
        ::unlink(m_strPath.c_str());
    }
}

void CControlServer::run()
{
    std::list<Client> clients;
    std::vector<char> chunk(READ_CHUNK);
    std::vector<struct pollfd> fds;

    while (!m_bStopping.load()) {
        fds.assign({{m_iWakePipe[0], POLLIN, 0},
                    {m_iListenFd, short(clients.size() < MAX_CLIENTS ? POLLIN : 0), 0}});
        for (const Client &c : clients) {
            short events = 0;
            if (!c.closing && c.out.size() < OUTPUT_HELD)
                events |= POLLIN;
            if (!c.out.empty())
                events |= POLLOUT;
            fds.push_back({c.fd, events, 0});
        }
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            std::fprintf(stderr, "mechsim: control socket: poll: %s\n", std::strerror(errno));
            break;
        }
        if (fds[0].revents)
            break;

        size_t i = 2;
        for (auto it = clients.begin(); it != clients.end(); ++i) {
            Client &c = *it;
            const short revents = fds[i].revents;
            bool keep = true;
            if (revents & POLLIN) {
                const ssize_t n = ::recv(c.fd, chunk.data(), chunk.size(), MSG_DONTWAIT);
                if (n > 0)
                    take(c, chunk.data(), size_t(n));
                else if (n == 0)
                    c.closing = true;       // its last replies still go out
                else if (errno != EAGAIN && errno != EINTR)
                    keep = false;
            } else if (revents & (POLLHUP | POLLERR)) {
                keep = false;
            }
            keep = keep && flush(c) && !(c.closing && c.out.empty());
            if (keep) {
                ++it;
            } else {
                ::close(c.fd);
                it = clients.erase(it);
            }
        }

        if (fds[1].revents & POLLIN) {
            const int fd = ::accept4(m_iListenFd, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) {
                clients.emplace_back();
                clients.back().fd = fd;
            }
        }
    }
    for (Client &c : clients)
        ::close(c.fd);
}
