// mechsim_control_client.cpp - see mechsim_control_client.h.
#include "mechsim_control_client.h"

#include "devsock_io.h"

#include <cerrno>
#include <cstring>

#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include "tavo_path.h"

namespace {

// Set by connect() as each recv's time-out; a recv that waits longer fails, so readReply returns
// false instead of blocking.
const int REPLY_WAIT_S = 60;

}  // namespace

std::string CMechsimControl::defaultPath()
{
    return tavo::nativePath(QStringLiteral("/run/mechsim.ctl")).toStdString();
}

CMechsimControl::CMechsimControl(std::string socketPath)
    : m_strPath(std::move(socketPath))
{
}

CMechsimControl::~CMechsimControl()
{
    close();
}

bool CMechsimControl::connect()
{
    // Closing first drops any old socket and any partial reply buffered from it, so a new
    // connection never hands out stale bytes.
    close();
    m_iFd = devsock::connectUnix(m_strPath);
    if (m_iFd < 0)
        return false;
    // The wait applies to each recv call, so a reply arriving in pieces restarts it with each
    // piece.
    struct timeval wait = {REPLY_WAIT_S, 0};
    ::setsockopt(m_iFd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof(wait));
    return true;
}

void CMechsimControl::close()
{
    if (m_iFd >= 0)
        ::close(m_iFd);
    m_iFd = -1;
    m_strRead.clear();
}

bool CMechsimControl::sendRaw(const std::string &bytes)
{
    // A client that was never connected or was closed connects on the next send.
    if (m_iFd < 0 && !connect())
        return false;
    for (size_t at = 0; at < bytes.size();) {
        // MSG_NOSIGNAL makes a vanished peer give EPIPE instead of a SIGPIPE that would end the
        // process; the loop resends whatever a partial send left.
        const ssize_t n = ::send(m_iFd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        at += size_t(n);
    }
    return true;
}

bool CMechsimControl::readReply(std::string *reply)
{
    for (;;) {
        // Lines already buffered are handed out before reading, so several replies from one recv
        // come out one per call.
        const size_t nl = m_strRead.find('\n');
        if (nl != std::string::npos) {
            *reply = m_strRead.substr(0, nl);
            m_strRead.erase(0, nl + 1);
            return true;
        }
        if (m_iFd < 0) {
            errno = ENOTCONN;
            return false;
        }
        char buf[4096];
        const ssize_t n = ::recv(m_iFd, buf, sizeof(buf), 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // An orderly close by the server is reported as ECONNRESET; the socket itself stays
            // open until close() or connect().
            if (n == 0)
                errno = ECONNRESET;
            return false;
        }
        m_strRead.append(buf, size_t(n));
    }
}

bool CMechsimControl::request(const std::string &line, std::string *reply)
{
    // A newline would make the server see two requests, and the second reply would be taken as the
    // answer to the next call.
    if (line.find('\n') != std::string::npos) {
        errno = EINVAL;
        return false;
    }
    return sendRaw(line + "\n") && readReply(reply);
}

std::string CMechsimControl::ask(const std::string &line)
{
    std::string reply;
    // An empty reply line and a failed request both give "".
    return request(line, &reply) ? reply : std::string();
}
