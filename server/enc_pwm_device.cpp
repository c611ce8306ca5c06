#include "enc_pwm_device.h"

#include "devsock_io.h"
#include "tavo_path.h"

#include <QMutexLocker>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using devsock::recvAll;
using devsock::sendAll;

namespace {
// The driver's mmap installs the page-table entries of the whole range at
// once (its memory is there from the start), so the print server never
// takes a fault in the region. A view of the simulator's memfd is given its
// entries the same way; left to fault in a page at a time, the first page's
// clearing of its print buffer would cost the server time the printer never
// spends.
constexpr int kRegionMapFlags = MAP_POPULATE;

// A virtual machine that keeps its own copy of the page tables (a shadow or
// virtual TLB) still charges the first access to each page of a populated
// view, several microseconds a page: the first page after start paid about
// 50 ms on clearing its print buffer, where every later page, reusing that
// buffer, paid nothing. One read of every page when the view is mapped
// takes that at start-up, so that the view is like the driver's, whose
// entries are all there when mapped. Reading changes nothing the driver
// keeps there.
void ReadEveryPage(const void *address, size_t length)
{
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    const volatile quint8 *bytes = static_cast<const volatile quint8 *>(address);
    for (size_t i = 0; i < length; i += page)
        (void)bytes[i];
}

// A view of the simulator's region: MAP_FAILED when it cannot be mapped.
void *MapRegionView(int fd, uint32_t offset, size_t length)
{
    void *address = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED | kRegionMapFlags, fd, off_t(offset));
    if (address != MAP_FAILED)
        ReadEveryPage(address, length);
    return address;
}
}  // namespace

CEncPwmDevice::CEncPwmDevice(const QString &logicalPath)
    : m_strPath(logicalPath)
{
}

CEncPwmDevice::~CEncPwmDevice()
{
    for (View &v : m_Views) {
        if (v.address)
            ::munmap(v.address, v.length);
    }
    if (m_iRegionFd >= 0)
        ::close(m_iRegionFd);
    if (m_iFd >= 0)
        ::close(m_iFd);
}

bool CEncPwmDevice::exists() const
{
    struct stat st;
    return ::stat(tavo::nativePath(m_strPath).constData(), &st) == 0;
}

bool CEncPwmDevice::open()
{
    if (m_iFd >= 0)
        return true;
    const QByteArray native = tavo::nativePath(m_strPath);
    struct stat st;
    if (::stat(native.constData(), &st) != 0)
        return false;
    if (S_ISSOCK(st.st_mode))
        return connectSocket();
    if (!S_ISCHR(st.st_mode)) {
        // Anything else would take the records and map to nothing real.
        errno = ENODEV;
        return false;
    }
    m_iFd = ::open(native.constData(), O_RDWR | O_CLOEXEC);
    if (m_iFd < 0)
        return false;
    m_Kind = KIND_CHARDEV;
    return true;
}

bool CEncPwmDevice::connectSocket()
{
    const QByteArray native = tavo::nativePath(m_strPath);
    struct sockaddr_un addr;
    std::memset(&addr, 0, sizeof(addr));
    addr.sun_family = AF_UNIX;
    if (size_t(native.size()) >= sizeof(addr.sun_path)) {
        errno = ENAMETOOLONG;
        return false;
    }
    std::memcpy(addr.sun_path, native.constData(), size_t(native.size()));

    const int sock = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (sock < 0)
        return false;
    int rc;
    do {
        rc = ::connect(sock, reinterpret_cast<struct sockaddr *>(&addr), sizeof(addr));
    } while (rc < 0 && errno == EINTR);
    if (rc < 0) {
        const int saved = errno;
        ::close(sock);
        errno = saved;
        return false;
    }
    m_iFd = sock;
    m_Kind = KIND_SOCKET;
    return true;
}

// One request and its reply. Returns the reply's result (or -1 with errno);
// the reply payload goes to answer, at most answerMax bytes.
int CEncPwmDevice::transact(uint32_t op, uint32_t number, uint32_t value, const void *payload,
                            uint32_t length, void *answer, uint32_t answerMax,
                            uint32_t *answerLength, int *receivedFd)
{
    QMutexLocker lock(&m_SocketMutex);
    if (m_iFd < 0) {
        errno = EBADF;
        return -1;
    }

    _DevSockRequest_ request;
    request.magic = DEVSOCK_MAGIC;
    request.op = op;
    request.number = number;
    request.value = value;
    request.length = length;

    _DevSockReply_ reply;
    bool ok = sendAll(m_iFd, &request, sizeof(request))
              && (length == 0 || sendAll(m_iFd, payload, length))
              && devsock::recvReplyHeader(m_iFd, &reply, receivedFd);
    if (ok && (reply.magic != DEVSOCK_MAGIC || reply.op != op || reply.length > answerMax)) {
        errno = EPROTO;
        ok = false;
    }
    if (ok && reply.length > 0 && !recvAll(m_iFd, answer, reply.length))
        ok = false;
    if (!ok) {
        // The stream is out of step with the peer: nothing further can be trusted.
        const int saved = errno;
        ::close(m_iFd.exchange(-1));
        errno = saved;
        return -1;
    }
    if (answerLength)
        *answerLength = reply.length;
    if (reply.result < 0) {
        errno = -reply.result;
        return -1;
    }
    return reply.result;
}

int CEncPwmDevice::write(const void *data, size_t length)
{
    if (m_Kind == KIND_SOCKET) {
        if (length > DEVSOCK_MAX_PAYLOAD) {
            errno = EINVAL;
            return -1;
        }
        return transact(DEVSOCK_WRITE, 0, 0, data, uint32_t(length), nullptr, 0, nullptr, nullptr);
    }
    if (m_iFd < 0) {
        errno = EBADF;
        return -1;
    }
    ssize_t n;
    do {
        n = ::write(m_iFd, data, length);
    } while (n < 0 && errno == EINTR);
    return int(n);
}

int CEncPwmDevice::fsync()
{
    if (m_Kind == KIND_SOCKET)
        return m_iFd >= 0 ? 0 : -1;
    if (m_iFd < 0) {
        errno = EBADF;
        return -1;
    }
    return ::fsync(m_iFd);
}

int CEncPwmDevice::ioctl(unsigned number, uintptr_t arg)
{
    if (m_Kind != KIND_SOCKET) {
        if (m_iFd < 0) {
            errno = EBADF;
            return -1;
        }
        return ::ioctl(m_iFd, number, arg);
    }

    const devsock_ioctl_shape shape = devsock_ioctl_arg(number);
    void *block = reinterpret_cast<void *>(arg);
    switch (shape.dir) {
    case DEVSOCK_ARG_VALUE:
        return transact(DEVSOCK_IOCTL, number, uint32_t(arg), nullptr, 0, nullptr, 0, nullptr,
                        nullptr);
    case DEVSOCK_ARG_IN:
        if (!block) {
            errno = EFAULT;
            return -1;
        }
        return transact(DEVSOCK_IOCTL, number, 0, block, shape.size, nullptr, 0, nullptr, nullptr);
    case DEVSOCK_ARG_OUT: {
        if (!block) {
            errno = EFAULT;
            return -1;
        }
        uint32_t got = 0;
        const int rc = transact(DEVSOCK_IOCTL, number, 0, nullptr, 0, block, shape.size, &got,
                                nullptr);
        if (rc >= 0 && got < shape.size)    // what the driver did not fill reads as zero
            std::memset(static_cast<char *>(block) + got, 0, shape.size - got);
        return rc;
    }
    case DEVSOCK_ARG_NONE:
    default:
        return transact(DEVSOCK_IOCTL, number, 0, nullptr, 0, nullptr, 0, nullptr, nullptr);
    }
}

int CEncPwmDevice::read(void *buffer, size_t count)
{
    if (m_Kind == KIND_SOCKET) {
        if (count > DEVSOCK_MAX_PAYLOAD)
            count = DEVSOCK_MAX_PAYLOAD;
        uint32_t got = 0;
        const int rc = transact(DEVSOCK_READ, 0, uint32_t(count), nullptr, 0, buffer,
                                uint32_t(count), &got, nullptr);
        return rc < 0 ? rc : int(got);
    }
    if (m_iFd < 0) {
        errno = EBADF;
        return -1;
    }
    ssize_t n;
    do {
        n = ::read(m_iFd, buffer, count);
    } while (n < 0 && errno == EINTR);
    return int(n);
}

int CEncPwmDevice::poll(int timeoutMs)
{
    if (m_Kind == KIND_SOCKET)
        return transact(DEVSOCK_POLL, 0, uint32_t(timeoutMs), nullptr, 0, nullptr, 0, nullptr,
                        nullptr);
    if (m_iFd < 0) {
        errno = EBADF;
        return -1;
    }
    struct pollfd pfd;
    pfd.fd = m_iFd;
    pfd.events = POLLIN | POLLRDNORM;
    pfd.revents = 0;
    int rc;
    do {
        rc = ::poll(&pfd, 1, timeoutMs);
    } while (rc < 0 && errno == EINTR);
    return rc < 0 ? -1 : pfd.revents;
}

bool CEncPwmDevice::fetchRegion()
{
    if (m_iRegionFd >= 0)
        return true;
    _DevSockMap_ answer;
    uint32_t got = 0;
    int fd = -1;
    const int rc = transact(DEVSOCK_MAP, 0, 0, nullptr, 0, &answer, sizeof(answer), &got, &fd);
    if (rc < 0 || got != sizeof(answer) || fd < 0 || answer.block_offset != 0
        || answer.area_offset != PI_PRINT_AREA_OFFSET || answer.region_size < PI_BLOCK_SIZE) {
        if (fd >= 0)
            ::close(fd);
        if (rc >= 0)
            errno = EPROTO;
        return false;
    }
    m_iRegionFd = fd;
    m_uRegionSize = answer.region_size;
    return true;
}

void *CEncPwmDevice::map(uint32_t offset, uint32_t length)
{
    if (m_Kind == KIND_SOCKET) {
        if (!fetchRegion())
            return nullptr;
        if (length == 0 || uint64_t(offset) + length > m_uRegionSize) {
            errno = EINVAL;
            return nullptr;
        }
    } else if (m_iFd < 0) {
        errno = EBADF;
        return nullptr;
    }

    View *slot = nullptr;
    for (View &v : m_Views) {
        if (!v.address) {
            slot = &v;
            break;
        }
    }
    if (!slot) {
        errno = ENOMEM;
        return nullptr;
    }
    void *address = m_Kind == KIND_SOCKET
        ? MapRegionView(m_iRegionFd, offset, length)
        : ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, m_iFd, off_t(offset));
    if (address == MAP_FAILED)
        return nullptr;
    slot->address = address;
    slot->length = length;
    slot->offset = offset;
    return address;
}

bool CEncPwmDevice::peerGone() const
{
    if (m_Kind != KIND_SOCKET)
        return false;
    const int fd = m_iFd;
    if (fd < 0)
        return true;
    struct pollfd pfd;
    pfd.fd = fd;
    pfd.events = POLLRDHUP;
    pfd.revents = 0;
    return ::poll(&pfd, 1, 0) > 0 && (pfd.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

bool CEncPwmDevice::reopen()
{
    if (m_Kind != KIND_SOCKET)
        return false;
    {
        QMutexLocker lock(&m_SocketMutex);
        const int old = m_iFd.exchange(-1);
        if (old >= 0)
            ::close(old);
    }
    if (!connectSocket())
        return false;
    const int oldRegion = m_iRegionFd;
    const uint32_t oldSize = m_uRegionSize;
    m_iRegionFd = -1;
    // Anything that fails before the swap leaves the views on the old
    // region, the old region's descriptor kept and the new one closed, and
    // no connection: the next attempt starts from the same place.
    const auto giveUp = [&](int error) {
        if (m_iRegionFd >= 0)
            ::close(m_iRegionFd);
        m_iRegionFd = oldRegion;
        m_uRegionSize = oldSize;
        QMutexLocker lock(&m_SocketMutex);
        const int fd = m_iFd.exchange(-1);
        if (fd >= 0)
            ::close(fd);
        errno = error;
        return false;
    };
    if (!fetchRegion())
        return giveUp(errno);
    for (View &v : m_Views) {
        if (v.address && uint64_t(v.offset) + v.length > m_uRegionSize)
            return giveUp(EPROTO);
    }
    // The new region is mapped beside the views first; only once every view
    // has its new mapping are they moved into place, each replacing its old
    // one at the same address in one step.
    void *fresh[MAX_VIEWS] = {};
    for (int i = 0; i < MAX_VIEWS; ++i) {
        const View &v = m_Views[i];
        if (!v.address)
            continue;
        void *address = MapRegionView(m_iRegionFd, v.offset, v.length);
        if (address == MAP_FAILED) {
            const int error = errno;
            for (int j = 0; j < i; ++j) {
                if (fresh[j])
                    ::munmap(fresh[j], m_Views[j].length);
            }
            return giveUp(error);
        }
        fresh[i] = address;
    }
    // Moving a mapping over one of its own size takes nothing new; should the
    // kernel refuse it all the same, the device stays closed and the next
    // attempt maps every view afresh.
    bool moved = true;
    for (int i = 0; i < MAX_VIEWS; ++i) {
        const View &v = m_Views[i];
        if (!fresh[i])
            continue;
        if (moved && ::mremap(fresh[i], v.length, v.length, MREMAP_MAYMOVE | MREMAP_FIXED, v.address) != MAP_FAILED)
            continue;
        if (moved)
            moved = false;
        ::munmap(fresh[i], v.length);
    }
    if (!moved)
        return giveUp(EFAULT);
    if (oldRegion >= 0)
        ::close(oldRegion);
    return true;
}
