/*
 * Moves whole buffers and device-socket reply records over Unix stream sockets, and opens those
 * sockets. sendAll and recvAll loop until every byte has gone, retrying on EINTR. sendReply and
 * recvReplyHeader build on them to carry a reply header whose first chunk may hold a descriptor as
 * SCM_RIGHTS, with recvWithFd doing the single recvmsg that collects it. connectUnix and
 * listenUnix share address and socket setup, and on failure close the socket while keeping errno.
 */
#include "devsock_io.h"

#include <cerrno>
#include <cstring>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace devsock {

bool sendAll(int fd, const void *data, size_t length)
{
    const char *p = static_cast<const char *>(data);
    while (length > 0) {
        // MSG_NOSIGNAL makes a closed peer return an error instead of raising SIGPIPE; a return of
        // 0 is also taken as failure so the loop cannot spin.
        const ssize_t n = ::send(fd, p, length, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        length -= size_t(n);
    }
    return true;
}

bool recvAll(int fd, void *data, size_t length)
{
    char *p = static_cast<char *>(data);
    while (length > 0) {
        const ssize_t n = ::recv(fd, p, length, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A zero-byte recv is end of stream, which leaves errno untouched, so it is set here
            // to give callers a cause.
            if (n == 0)
                errno = ECONNRESET;
            return false;
        }
        p += n;
        length -= size_t(n);
    }
    return true;
}

bool sendReply(int fd, uint32_t op, int32_t result, const void *payload, uint32_t length,
               int passFd)
{
    _DevSockReply_ reply;
    std::memset(&reply, 0, sizeof(reply));
    reply.magic = DEVSOCK_MAGIC;
    reply.op = op;
    reply.result = result;
    reply.length = length;

    struct iovec iov;
    iov.iov_base = &reply;
    iov.iov_len = sizeof(reply);
    struct msghdr msg;
    std::memset(&msg, 0, sizeof(msg));
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    // Sized for one int; it is attached only when a descriptor is passed, so otherwise the message
    // carries no control data.
    char control[CMSG_SPACE(sizeof(int))];
    if (passFd >= 0) {
        std::memset(control, 0, sizeof(control));
        msg.msg_control = control;
        msg.msg_controllen = sizeof(control);
        struct cmsghdr *c = CMSG_FIRSTHDR(&msg);
        c->cmsg_level = SOL_SOCKET;
        c->cmsg_type = SCM_RIGHTS;
        c->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(c), &passFd, sizeof(passFd));
    }
    ssize_t n;
    do {
        // The descriptor travels with the first bytes of the header; only this sendmsg carries it,
        // and any short remainder goes through sendAll without control data.
        n = ::sendmsg(fd, &msg, MSG_NOSIGNAL);
    } while (n < 0 && errno == EINTR);
    if (n < 0)
        return false;
    if (size_t(n) < sizeof(reply)
        && !sendAll(fd, reinterpret_cast<char *>(&reply) + n, sizeof(reply) - size_t(n)))
        return false;
    // Payload follows the header; with a zero length nothing more is sent and payload is not
    // touched.
    return length == 0 || sendAll(fd, payload, length);
}

ssize_t recvWithFd(int sock, void *data, size_t length, int flags, int *fd)
{
    char control[CMSG_SPACE(sizeof(int))];
    std::memset(control, 0, sizeof(control));
    struct iovec iov;
    iov.iov_base = data;
    iov.iov_len = length;
    struct msghdr msg;
    std::memset(&msg, 0, sizeof(msg));
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof(control);
    // MSG_CMSG_CLOEXEC marks any received descriptor close-on-exec as it arrives.
    const ssize_t n = ::recvmsg(sock, &msg, flags | MSG_CMSG_CLOEXEC);
    for (struct cmsghdr *c = n > 0 ? CMSG_FIRSTHDR(&msg) : nullptr; c; c = CMSG_NXTHDR(&msg, c)) {
        if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS || c->cmsg_len < CMSG_LEN(sizeof(int)))
            continue;
        int passed;
        std::memcpy(&passed, CMSG_DATA(c), sizeof(passed));
        // Only the first descriptor is kept, when the caller offers a slot still at -1; every
        // other one is closed so none stays open unseen.
        if (fd && *fd < 0)
            *fd = passed;
        else
            ::close(passed);
    }
    return n;
}

bool recvReplyHeader(int sock, _DevSockReply_ *reply, int *fd)
{
    ssize_t n;
    do {
        n = recvWithFd(sock, reply, sizeof(*reply), 0, fd);
    } while (n < 0 && errno == EINTR);
    if (n <= 0) {
        if (n == 0)
            errno = ECONNRESET;
        return false;
    }
    // A descriptor arrives only with the first chunk, so the rest of a short header is read with
    // plain recvAll.
    if (size_t(n) < sizeof(*reply))
        return recvAll(sock, reinterpret_cast<char *>(reply) + n, sizeof(*reply) - size_t(n));
    return true;
}

bool unixAddress(const std::string &path, struct sockaddr_un *addr)
{
    std::memset(addr, 0, sizeof(*addr));
    addr->sun_family = AF_UNIX;
    // The path must leave room for the terminating zero that the memset supplies, so at most
    // sizeof(sun_path) - 1 characters fit.
    if (path.size() >= sizeof(addr->sun_path)) {
        errno = ENAMETOOLONG;
        return false;
    }
    std::memcpy(addr->sun_path, path.c_str(), path.size());
    return true;
}

namespace {

// A close-on-exec stream socket, with the address of path in *addr; -1 with
// errno set.
int socketFor(const std::string &path, struct sockaddr_un *addr)
{
    if (!unixAddress(path, addr))
        return -1;
    return ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
}

// Closes fd after a failed call, with that call's errno kept; -1.
int closeFailed(int fd)
{
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return -1;
}

}  // namespace

int connectUnix(const std::string &path)
{
    struct sockaddr_un addr;
    const int fd = socketFor(path, &addr);
    if (fd < 0)
        return -1;
    if (::connect(fd, reinterpret_cast<struct sockaddr *>(&addr), sizeof(addr)) != 0)
        return closeFailed(fd);
    return fd;
}

int listenUnix(const std::string &path)
{
    struct sockaddr_un addr;
    const int fd = socketFor(path, &addr);
    if (fd < 0)
        return -1;
    ::unlink(path.c_str());
    if (::bind(fd, reinterpret_cast<struct sockaddr *>(&addr), sizeof(addr)) != 0 || ::listen(fd, 4) != 0)
        return closeFailed(fd);
    return fd;
}

}  // namespace devsock
