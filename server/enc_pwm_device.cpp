#include "enc_pwm_device.h"

#include "devsock_io.h"
#include "tavo_path.h"


#include <algorithm>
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

    // Not blocking: a listener that has stopped taking connections (its
    // queue full) refuses at once instead of holding the caller.
    const int sock = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (sock < 0)
        return false;
    int rc;
    do {
        rc = ::connect(sock, reinterpret_cast<struct sockaddr *>(&addr), sizeof(addr));
    } while (rc < 0 && errno == EINTR);
    if (rc == 0)
        rc = ::fcntl(sock, F_SETFL, ::fcntl(sock, F_GETFL) & ~O_NONBLOCK);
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

namespace {

// What the driver's read() waits at most for its answer (51 polls 10 ms
// apart).
const int kDriverAnswerMs = 510;
// A poll without a time-out is answered over the socket when something
// happens; its caller waits for that at most this long.
const int kLongestPollMs = 60000;
// Commands sent behind answers still owed, at most: a board that has been
// stopped for long does not come back to a long queue of stale ones.
const size_t kMostOwed = 16;

thread_local int t_iWaitMs = DEVICE_WAIT_MS;

qint64 ClockMs(std::chrono::steady_clock::time_point t)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

// A request whose caller needs its answer to go on.
bool IsQuestion(uint32_t op, uint32_t number)
{
    switch (op) {
    case DEVSOCK_READ:
    case DEVSOCK_POLL:
    case DEVSOCK_MAP:
        return true;
    case DEVSOCK_IOCTL:
        return devsock_ioctl_arg(number).dir == DEVSOCK_ARG_OUT;
    default:
        return false;
    }
}

// Waits until fd has events or the deadline passes: true when it has.
bool WaitFor(int fd, short events, std::chrono::steady_clock::time_point deadline)
{
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        struct pollfd pfd = {fd, events, 0};
        const int rc = ::poll(&pfd, 1, left.count() > 0 ? int(std::min<qint64>(left.count(), INT32_MAX)) : 0);
        if (rc < 0 && errno == EINTR)
            continue;
        if (rc < 0)
            return false;
        if (rc == 0) {
            errno = ETIMEDOUT;
            return false;
        }
        return true;
    }
}

}  // namespace

// The connection for one call, taken before a deadline.
class CEncPwmDevice::Turn
{
public:
    Turn(CEncPwmDevice &device, Clock::time_point deadline)
        : m_Device(device), m_bTaken(device.takeTurn(deadline))
    {
    }
    ~Turn()
    {
        if (m_bTaken)
            m_Device.giveTurn();
    }
    explicit operator bool() const { return m_bTaken; }

private:
    CEncPwmDevice &m_Device;
    const bool m_bTaken;
};

void CEncPwmDevice::SetThreadWaitMs(int ms)
{
    t_iWaitMs = ms >= 0 ? ms : DEVICE_WAIT_MS;
}

int CEncPwmDevice::ThreadWaitMs()
{
    return t_iWaitMs;
}

bool CEncPwmDevice::takeTurn(Clock::time_point deadline)
{
    std::unique_lock<std::mutex> lock(m_TurnMutex);
    if (!m_TurnFree.wait_until(lock, deadline, [this] { return !m_bTurnTaken; }))
        return false;
    m_bTurnTaken = true;
    return true;
}

void CEncPwmDevice::giveTurn()
{
    {
        std::lock_guard<std::mutex> lock(m_TurnMutex);
        m_bTurnTaken = false;
    }
    m_TurnFree.notify_one();
}

qint64 CEncPwmDevice::SilentForMs() const
{
    const qint64 due = m_iOldestDueMs.load();
    if (due == 0)
        return 0;
    const qint64 late = ClockMs(Clock::now()) - due;
    return late > 0 ? late : 0;
}

// The oldest owed answer has been read whole.
void CEncPwmDevice::answered()
{
    m_Asked.pop_front();
    m_In = Incoming{};
    m_iOldestDueMs = m_Asked.empty() ? 0 : ClockMs(m_Asked.front().due);
}

void CEncPwmDevice::forgetAsked()
{
    m_Asked.clear();
    m_In = Incoming{};
    m_iOldestDueMs = 0;
}

// The stream is out of step with the peer: nothing further can be trusted.
void CEncPwmDevice::closeBroken()
{
    const int saved = errno;
    const int fd = m_iFd.exchange(-1);
    if (fd >= 0)
        ::close(fd);
    forgetAsked();
    errno = saved;
}

// Sends a request and its payload before the deadline: 1 sent, 0 nothing
// sent (the peer takes nothing), -1 the stream broke, part of it sent or not.
int CEncPwmDevice::sendRequest(const _DevSockRequest_ &request, const void *payload,
                               Clock::time_point deadline)
{
    QByteArray bytes(reinterpret_cast<const char *>(&request), sizeof(request));
    if (request.length > 0)
        bytes.append(static_cast<const char *>(payload), int(request.length));
    int sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(m_iFd, bytes.constData() + sent, size_t(bytes.size() - sent),
                                 MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent += int(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && WaitFor(m_iFd, POLLOUT, deadline))
            continue;
        if (sent == 0 && errno == ETIMEDOUT) {
            errno = EAGAIN;
            return 0;
        }
        closeBroken();
        return -1;
    }
    return 1;
}

// Reads the oldest owed answer on from where it stands until it is whole or
// the deadline passes: 1 whole, 0 not yet, -1 the stream broke (errno). Its
// payload goes to answer, at most answerMax bytes (a longer one is out of
// step), or is dropped when answer is null; a descriptor passed with it goes
// to *fd when fd is given and *fd is -1, and is closed otherwise.
int CEncPwmDevice::readAnswer(void *answer, uint32_t answerMax, int *fd, Clock::time_point deadline)
{
    Incoming &in = m_In;
    const uint32_t op = m_Asked.front().op;
    for (;;) {
        ssize_t n;
        if (in.headerGot < sizeof(in.header)) {
            n = devsock::recvWithFd(m_iFd, reinterpret_cast<char *>(&in.header) + in.headerGot,
                                    sizeof(in.header) - in.headerGot, MSG_DONTWAIT, fd);
            if (n > 0) {
                in.headerGot += uint32_t(n);
                if (in.headerGot == sizeof(in.header)
                    && (in.header.magic != DEVSOCK_MAGIC || in.header.op != op
                        || in.header.length > DEVSOCK_MAX_PAYLOAD
                        || (answer && in.header.length > answerMax))) {
                    errno = EPROTO;
                    closeBroken();
                    return -1;
                }
                continue;
            }
        } else if (in.payloadGot < in.header.length) {
            char scratch[4096];
            const uint32_t left = in.header.length - in.payloadGot;
            char *into = answer ? static_cast<char *>(answer) + in.payloadGot : scratch;
            n = ::recv(m_iFd, into, answer ? left : std::min<size_t>(left, sizeof(scratch)), MSG_DONTWAIT);
            if (n > 0) {
                in.payloadGot += uint32_t(n);
                continue;
            }
        } else {
            return 1;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (WaitFor(m_iFd, POLLIN, deadline))
                continue;
            if (errno == ETIMEDOUT)
                return 0;
        } else if (n == 0) {
            errno = ECONNRESET;
        }
        closeBroken();
        return -1;
    }
}

// Reads and drops owed answers, oldest first, until no more than keep are
// owed; each is waited for until it is DEVICE wait past its due time, and
// none past the deadline. 1 done, 0 answers still owed, -1 the stream broke.
int CEncPwmDevice::dropAnswers(size_t keep, Clock::time_point deadline)
{
    while (m_Asked.size() > keep) {
        const Clock::time_point until =
            std::min(deadline, m_Asked.front().due + std::chrono::milliseconds(t_iWaitMs));
        const int rc = readAnswer(nullptr, 0, nullptr, until);
        if (rc <= 0)
            return rc;
        answered();
    }
    return 1;
}

// One request and its reply. Returns the reply's result (or -1 with errno);
// the reply payload goes to answer, at most answerMax bytes. callMs is what
// the call itself may take in the driver. The caller waits for the answer
// until the thread's wait past then; a question waits as long for the
// answers still owed, and is not asked (EAGAIN) while any are.
int CEncPwmDevice::transact(uint32_t op, uint32_t number, uint32_t value, const void *payload,
                            uint32_t length, void *answer, uint32_t answerMax,
                            uint32_t *answerLength, int *receivedFd, int callMs)
{
    const Clock::time_point start = Clock::now();
    const Clock::time_point due = start + std::chrono::milliseconds(callMs);
    const Clock::time_point deadline = due + std::chrono::milliseconds(t_iWaitMs);
    const Turn turn(*this, start + std::chrono::milliseconds(t_iWaitMs));
    if (!turn) {
        errno = EAGAIN;     // another call holds the connection
        return -1;
    }
    if (m_iFd < 0) {
        errno = EBADF;
        return -1;
    }

    // The late answers that have come; a question waits for those still owed.
    const bool question = IsQuestion(op, number);
    if (dropAnswers(0, question ? deadline : start) < 0)
        return -1;
    if (!m_Asked.empty() && (question || m_Asked.size() >= kMostOwed)) {
        errno = EAGAIN;
        return -1;
    }

    _DevSockRequest_ request;
    request.magic = DEVSOCK_MAGIC;
    request.op = op;
    request.number = number;
    request.value = value;
    request.length = length;
    const int sent = sendRequest(request, payload, deadline);
    if (sent <= 0)
        return -1;
    m_Asked.push_back(Asked{op, Clock::now() + std::chrono::milliseconds(callMs)});
    if (m_Asked.size() == 1)
        m_iOldestDueMs = ClockMs(m_Asked.front().due);

    // Its answer comes behind those still owed.
    int rc = dropAnswers(1, deadline);
    if (rc > 0)
        rc = readAnswer(answer, answerMax, receivedFd, deadline);
    if (rc < 0)
        return -1;
    if (rc == 0) {
        // Read and dropped when it comes; the board has the request.
        errno = ETIMEDOUT;
        return -1;
    }
    const _DevSockReply_ reply = m_In.header;
    answered();
    if (answerLength)
        *answerLength = reply.length;
    if (reply.result < 0) {
        errno = -reply.result;
        return -1;
    }
    return reply.result;
}

void CEncPwmDevice::ping()
{
    if (m_Kind != KIND_SOCKET)
        return;
    const Clock::time_point now = Clock::now();
    const Turn turn(*this, now);
    if (!turn || m_iFd < 0)
        return;
    if (dropAnswers(0, now) <= 0)
        return;
    _DevSockRequest_ request;
    request.magic = DEVSOCK_MAGIC;
    request.op = DEVSOCK_IOCTL;
    request.number = GET_BUSY;
    request.value = 0;
    request.length = 0;
    if (sendRequest(request, nullptr, now) <= 0)
        return;
    m_Asked.push_back(Asked{DEVSOCK_IOCTL, Clock::now()});
    m_iOldestDueMs = ClockMs(m_Asked.front().due);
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
                                uint32_t(count), &got, nullptr, kDriverAnswerMs);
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
                        nullptr, timeoutMs >= 0 && timeoutMs < kLongestPollMs ? timeoutMs : kLongestPollMs);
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

// Shuts the connection down, and closes it once no call is on it: a call
// that still holds it past the thread's wait finds it shut and closes it
// itself. True when it is closed.
bool CEncPwmDevice::closeConnection()
{
    const int fd = m_iFd;
    if (fd >= 0)
        ::shutdown(fd, SHUT_RDWR);
    const Turn turn(*this, Clock::now() + std::chrono::milliseconds(t_iWaitMs));
    if (!turn)
        return false;
    const int old = m_iFd.exchange(-1);
    if (old >= 0)
        ::close(old);
    forgetAsked();
    return true;
}

bool CEncPwmDevice::reopen()
{
    if (m_Kind != KIND_SOCKET || !closeConnection() || !connectSocket())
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
        closeConnection();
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
