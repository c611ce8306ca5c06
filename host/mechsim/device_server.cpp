// device_server.cpp - the device protocol's server end (see device_server.h).
#include "device_server.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "devsock_io.h"
#include "hostk.h"

namespace {

const int POLL_SLICE_MS = 100;

// True when the client has closed its end (or the connection is broken).
bool peerHungUp(int fd)
{
    struct pollfd pfd = {fd, POLLRDHUP, 0};
    return ::poll(&pfd, 1, 0) > 0 && (pfd.revents & (POLLRDHUP | POLLHUP | POLLERR));
}

using devsock::recvAll;
using devsock::sendAll;
using devsock::sendReply;

}  // namespace

DeviceServer::DeviceServer(std::string socketPath)
    : m_strPath(std::move(socketPath))
{
}

DeviceServer::~DeviceServer()
{
    stop();
    if (m_iWakePipe[0] >= 0) {
        ::close(m_iWakePipe[0]);
        ::close(m_iWakePipe[1]);
    }
}

// The path is turned into a socket address before anything is opened, so a path that
// devsock::unixAddress rejects fails without leaving a pipe or socket behind.
bool DeviceServer::listen()
{
    struct sockaddr_un addr;
    if (!devsock::unixAddress(m_strPath, &addr))
        return false;
    // The wake pipe is how requestStop(), on any thread, ends run()'s poll at once instead of
    // after its one-second timeout.
    if (::pipe2(m_iWakePipe, O_CLOEXEC) != 0)
        return false;
    m_iListenFd = devsock::listenUnix(m_strPath);
    return m_iListenFd >= 0;
}

void DeviceServer::run(int stopFd)
{
    while (!m_bStopping.load()) {
        struct pollfd fds[3] = {{m_iListenFd, POLLIN, 0}, {m_iWakePipe[0], POLLIN, 0},
                                {stopFd, POLLIN, 0}};
        // Only two descriptors are polled when there is no stopFd. The one-second timeout means
        // finished connections are reaped about once a second even when nothing arrives, and EINTR
        // just goes round again.
        if (::poll(fds, stopFd >= 0 ? 3 : 2, 1000) < 0 && errno != EINTR)
            break;
        reapFinished();
        // Readiness on the wake pipe or on stopFd ends the loop. The byte or signal is never read,
        // so a later poll would stay ready as well.
        if (fds[1].revents || (stopFd >= 0 && fds[2].revents) || m_bStopping.load())
            break;
        if (!(fds[0].revents & POLLIN))
            continue;
        const int fd = ::accept4(m_iListenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        // Connections whose client has already hung up are joined before this one's thread opens
        // the device, so their files are released first.
        finishHungUp();
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Connections.emplace_back();
        // std::list keeps this element's address while others are spliced out, so the pointer
        // given to serve() stays valid until its thread is joined.
        Connection *c = &m_Connections.back();
        c->fd = fd;
        c->thread = std::thread(&DeviceServer::serve, this, c);
    }
}

void DeviceServer::requestStop()
{
    // The flag is set before the byte is written, so a run() that wakes for the byte always finds
    // m_bStopping true.
    m_bStopping.store(true);
    if (m_iWakePipe[1] >= 0) {
        const char byte = 1;
        (void)!::write(m_iWakePipe[1], &byte, 1);
    }
}

void DeviceServer::stop()
{
    requestStop();
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // shutdown() rather than close() wakes any receive blocked on the socket, while the
        // descriptor number stays taken until the Connection is destroyed after its join.
        for (Connection &c : m_Connections)
            ::shutdown(c.fd, SHUT_RDWR);
    }
    // Each batch is spliced out under the lock and joined outside it, so run() is not held up by a
    // join. The loop repeats until the list is empty, so connections added meanwhile are joined
    // too.
    for (;;) {
        std::list<Connection> ending;
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            ending.splice(ending.end(), m_Connections);
        }
        if (ending.empty())
            break;
        for (Connection &c : ending)
            c.thread.join();
    }
    // The socket file is unlinked only when a listening socket exists, so a second stop() or a
    // failed listen() leaves the path alone.
    if (m_iListenFd >= 0) {
        ::close(m_iListenFd);
        m_iListenFd = -1;
        ::unlink(m_strPath.c_str());
    }
}

void DeviceServer::reapFinished()
{
    std::list<Connection> finished;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        for (auto it = m_Connections.begin(); it != m_Connections.end();) {
            // The next iterator is taken first because after the splice it would point into
            // finished, and stepping it would walk the wrong list.
            auto next = std::next(it);
            if (it->done.load())
                finished.splice(finished.end(), m_Connections, it);
            it = next;
        }
    }
    for (Connection &c : finished)
        c.thread.join();
}

// Connections whose clients have gone end (their files released) before a
// new one opens the device: a client that left may have done so just before
// it connected again, while its connection's thread was still to notice.
void DeviceServer::finishHungUp()
{
    std::list<Connection> ending;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        for (auto it = m_Connections.begin(); it != m_Connections.end();) {
            auto next = std::next(it);
            // Joining a connection whose peer hung up waits for its thread to see the end and
            // release its file.
            if (it->done.load() || peerHungUp(it->fd))
                ending.splice(ending.end(), m_Connections, it);
            it = next;
        }
    }
    for (Connection &c : ending)
        c.thread.join();
}

// One connection: the device opened for it, its requests served in order.
void DeviceServer::serve(Connection *c)
{
    struct hostk_file *file;
    {
        std::lock_guard<std::mutex> lock(m_DeviceMutex);
        file = hostk_open("enc-pwm");
    }
    if (!file) {
        std::fprintf(stderr, "mechsim: open of the device failed: %s\n", std::strerror(errno));
    } else {
        // Each handle() serves one request. The loop ends when stopping, or when handle() returns
        // false on a closed, broken or out-of-step connection.
        while (!m_bStopping.load() && handle(c->fd, file))
            ;
        std::lock_guard<std::mutex> lock(m_DeviceMutex);
        hostk_release(file);
    }
    ::shutdown(c->fd, SHUT_RDWR);      // the client sees the end at once
    // done is the last thing set: reapFinished() may join and destroy the Connection right after,
    // so c is not touched again.
    c->done.store(true);
}

DeviceServer::Connection::~Connection()
{
    if (fd >= 0)
        ::close(fd);
}

bool DeviceServer::handle(int fd, struct hostk_file *file)
{
    _DevSockRequest_ request;
    if (!recvAll(fd, &request, sizeof(request)))
        return false;
    // A wrong magic or an oversized length means the stream is out of step. There is no telling
    // where the next request starts, so the connection is dropped.
    if (request.magic != DEVSOCK_MAGIC || request.length > DEVSOCK_MAX_PAYLOAD) {
        std::fprintf(stderr, "mechsim: a request out of step; connection closed\n");
        return false;
    }
    std::vector<uint8_t> payload(request.length);
    if (request.length && !recvAll(fd, payload.data(), payload.size()))
        return false;

    switch (request.op) {
    case DEVSOCK_WRITE: {
        ptrdiff_t n;
        {
            std::lock_guard<std::mutex> lock(m_DeviceMutex);
            n = hostk_write(file, payload.data(), payload.size());
        }
        // logged once the driver has taken it, so that a reader of the log
        // finds what the record did already done
        if (payload.size() > 7) {
            // Only payloads longer than seven bytes are counted, which keeps payload[7] in range.
            // The count rises whatever hostk_write returned.
            m_uRecords.fetch_add(1);
            std::fprintf(stderr, "mechsim: record 0x%02x (%zu bytes)\n", payload[7],
                         payload.size());
        }
        return sendReply(fd, request.op, int32_t(n), nullptr, 0);
    }
    case DEVSOCK_IOCTL: {
        // The ioctl number decides the argument. A value passes request.value itself, IN passes
        // the payload, which must be exactly shape.size bytes, and OUT passes a zeroed buffer of
        // shape.size that is sent back only on success.
        const devsock_ioctl_shape shape = devsock_ioctl_arg(request.number);
        std::vector<uint8_t> block;
        unsigned long arg = 0;
        if (shape.dir == DEVSOCK_ARG_VALUE) {
            arg = request.value;
        } else if (shape.dir == DEVSOCK_ARG_IN) {
            if (payload.size() != shape.size)
                return sendReply(fd, request.op, -EINVAL, nullptr, 0);
            arg = reinterpret_cast<unsigned long>(payload.data());
        } else if (shape.dir == DEVSOCK_ARG_OUT) {
            block.assign(shape.size, 0);
            arg = reinterpret_cast<unsigned long>(block.data());
        }
        if (shape.dir != DEVSOCK_ARG_IN && !payload.empty())
            return sendReply(fd, request.op, -EINVAL, nullptr, 0);
        long result;
        {
            std::lock_guard<std::mutex> lock(m_DeviceMutex);
            result = hostk_ioctl(file, request.number, arg);
        }
        if (result < 0 || shape.dir != DEVSOCK_ARG_OUT)
            return sendReply(fd, request.op, int32_t(result), nullptr, 0);
        return sendReply(fd, request.op, int32_t(result), block.data(), uint32_t(block.size()));
    }
    case DEVSOCK_READ: {
        // The read is clamped to DEVSOCK_MAX_PAYLOAD bytes, so the reply can never carry more than
        // a request may.
        std::vector<uint8_t> bytes(request.value < DEVSOCK_MAX_PAYLOAD ? request.value
                                                                        : DEVSOCK_MAX_PAYLOAD);
        ptrdiff_t n;
        {
            std::lock_guard<std::mutex> lock(m_DeviceMutex);
            n = hostk_read(file, bytes.data(), bytes.size());
        }
        // A negative n goes back as the result with no data.
        return sendReply(fd, request.op, int32_t(n), bytes.data(), n > 0 ? uint32_t(n) : 0);
    }
    case DEVSOCK_POLL: {
        // A negative timeout waits in slices until something happens, and 0 makes one zero-length
        // wait. For example, 250 is served as slices of 100, 100 and 50, after which remaining
        // reaches 0.
        int remaining = int32_t(request.value);
        unsigned int mask = 0;
        for (;;) {
            const int slice = remaining < 0 || remaining > POLL_SLICE_MS ? POLL_SLICE_MS
                                                                         : remaining;
            mask = hostk_poll_wait(file, slice);
            if (remaining >= 0)
                remaining -= slice;
            // A client that has gone ends the wait early, and the mask is sent back as it stands.
            if (mask || remaining == 0 || m_bStopping.load() || peerHungUp(fd))
                break;
        }
        return sendReply(fd, request.op, int32_t(mask), nullptr, 0);
    }
    case DEVSOCK_MAP: {
        // What mmap() of the block maps: the region's memfd, region offset
        // X at memfd offset X.
        void *view = nullptr;
        int regionFd = -1;
        uint64_t offset = 0;
        size_t backed = 0;
        int info = -1;
        uint32_t regionSize = 0;
        int rc;
        {
            std::lock_guard<std::mutex> lock(m_DeviceMutex);
            // The client maps the region itself and may keep it past its
            // connection and past this program: a kernel mapping holds the
            // region for as long as it exists, and so does this one, which
            // stands for the client's and is never unmapped.
            rc = hostk_mmap(file, 0, PI_BLOCK_SIZE, &view);
            if (rc >= 0) {
                info = hostk_mmap_info(view, &regionFd, &offset, &backed);
                // cma_size is read from the freshly mapped block while the device lock is still
                // held.
                regionSize = static_cast<const printer_info *>(view)->cma_size;
            }
        }
        if (rc < 0)
            return sendReply(fd, request.op, rc, nullptr, 0);
        struct stat st;
        // The region must be a memfd mapped from offset 0 and at least cma_size bytes long, or the
        // client could not map it as described; otherwise the reply is -EPROTO.
        if (info < 0 || offset != 0 || ::fstat(regionFd, &st) != 0
            || uint64_t(st.st_size) < regionSize)
            return sendReply(fd, request.op, -EPROTO, nullptr, 0);
        _DevSockMap_ map;
        map.region_size = regionSize;
        map.block_offset = 0;
        map.block_length = PI_BLOCK_SIZE;
        map.area_offset = PI_PRINT_AREA_OFFSET;
        map.area_length = PI_PRINT_AREA_SIZE;
        // The region's descriptor goes with the reply, so the client maps the same memory.
        return sendReply(fd, request.op, 0, &map, sizeof(map), regionFd);
    }
    default:
        // An unknown operation is answered with -EINVAL and the connection stays open.
        return sendReply(fd, request.op, -EINVAL, nullptr, 0);
    }
}
