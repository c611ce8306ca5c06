/*
 * Plays the driver's end of the device socket for tests. The constructor makes a memfd region and
 * fills the printer_info block at its start as the driver leaves it. listen() binds a Unix socket
 * and starts one serving thread, which accepts one client at a time and answers each framed
 * request from scripted answers while recording writes, ioctls and read counts. Scripts and
 * records are shared between the test thread and that thread under m_Mutex. One eventfd ends the
 * thread, and another wakes it to reread the stopped flag.
 */
#include "fake_enc_pwm_peer.h"

#include "devsock_io.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using devsock::recvAll;
using devsock::sendAll;

bool sendReply(int fd, uint32_t op, int32_t result, const QByteArray &payload, int passFd = -1)
{
    return devsock::sendReply(fd, op, result, payload.constData(), uint32_t(payload.size()), passFd);
}

}  // namespace

CFakeEncPwmPeer::CFakeEncPwmPeer(quint32 cmaAddr)
{
    m_iRegionFd = ::memfd_create("tavolin-test-region", MFD_CLOEXEC);
    // ftruncate extends the memfd with zero bytes, so every block field not set below reads as 0;
    // on any failure here m_pRegion stays null and listen() returns false.
    if (m_iRegionFd < 0 || ::ftruncate(m_iRegionFd, PI_REGION_SIZE) != 0)
        return;
    void *p = ::mmap(nullptr, PI_REGION_SIZE, PROT_READ | PROT_WRITE, MAP_SHARED, m_iRegionFd, 0);
    if (p == MAP_FAILED)
        return;
    m_pRegion = static_cast<quint8 *>(p);

    // What the driver has set up by the time the print server opens it.
    printer_info *b = block();
    std::memcpy(b->signature, PI_SIGNATURE_DRIVER, sizeof(PI_SIGNATURE_DRIVER));
    b->cma_size = PI_REGION_SIZE;
    b->cma_addr = cmaAddr;
    b->p_addr = 0x10000000u;
    // Slot i sits at cmaAddr + i × PI_BUFFER_STRIDE + PI_PRINT_AREA_OFFSET; with the default
    // cmaAddr, slot 0 is at 0x30000000 + PI_PRINT_AREA_OFFSET.
    for (int i = 0; i < PI_BUFFER_SLOTS; ++i)
        b->buf_info[i].buf = cmaAddr + quint32(i) * PI_BUFFER_STRIDE + PI_PRINT_AREA_OFFSET;
    b->capture_buf = cmaAddr + PI_CAPTURE_OFFSET;
    b->qa.load_pos = 760;
    b->qa.cut_pos = 1200;
    b->qa.fire1_pos = 823;
    b->qa.fire2_pos = 3454;
    b->qa.speedPRU = 600;
    b->qa.fhuMoveStep = 529;
    b->qa.qa_checksum = QA_CHECKSUM_VALID;
    b->qa.seamless_mode = 1;
    b->qa.seamless_val = 31;
    b->qa.qa[8] = 1;
    b->qa.qa[51] = 120;
    b->qa.accel_speed = 600;
    b->qa.EndPos = 3580;
}

CFakeEncPwmPeer::~CFakeEncPwmPeer()
{
    // A readable stop eventfd ends serve() at its next poll; the join comes before any close or
    // unmap, so the thread never polls a closed descriptor or touches a released region.
    if (m_iStopFd >= 0) {
        const uint64_t one = 1;
        (void)!::write(m_iStopFd, &one, sizeof(one));
    }
    if (m_Thread.joinable())
        m_Thread.join();
    if (m_iStopFd >= 0)
        ::close(m_iStopFd);
    if (m_iGoOnFd >= 0)
        ::close(m_iGoOnFd);
    if (m_iListenFd >= 0)
        ::close(m_iListenFd);
    if (m_pRegion)
        ::munmap(m_pRegion, PI_REGION_SIZE);
    if (m_iRegionFd >= 0)
        ::close(m_iRegionFd);
}

bool CFakeEncPwmPeer::listen(const QString &socketFile)
{
    if (!m_pRegion)
        return false;
    const QByteArray native = QFile::encodeName(socketFile);
    struct sockaddr_un addr;
    std::memset(&addr, 0, sizeof(addr));
    addr.sun_family = AF_UNIX;
    // sun_path must keep a terminating NUL, so a path of its full size or longer is refused.
    if (size_t(native.size()) >= sizeof(addr.sun_path))
        return false;
    std::memcpy(addr.sun_path, native.constData(), size_t(native.size()));
    m_iListenFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_iListenFd < 0
        || ::bind(m_iListenFd, reinterpret_cast<struct sockaddr *>(&addr), sizeof(addr)) != 0
        || ::listen(m_iListenFd, 4) != 0)
        return false;
    m_iStopFd = ::eventfd(0, EFD_CLOEXEC);
    m_iGoOnFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // The thread starts only once every descriptor it polls exists.
    m_Thread = std::thread([this] { serve(); });
    return true;
}

void CFakeEncPwmPeer::serve()
{
    int conn = -1;
    for (;;) {
        bool stopped;
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            stopped = m_bStopped;
        }
        struct pollfd fds[3];
        fds[0].fd = m_iStopFd;
        fds[0].events = POLLIN;
        fds[1].fd = m_iGoOnFd;
        fds[1].events = POLLIN;
        // While a client is connected the listening socket is not polled, so a second client waits
        // in the backlog until the first one is closed.
        fds[2].fd = conn >= 0 ? conn : m_iListenFd;
        fds[2].events = POLLIN;
        // A stopped peer polls only the two eventfds, leaving requests unread in the socket; any
        // poll error other than EINTR ends the thread.
        if (::poll(fds, stopped ? 2 : 3, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (fds[0].revents)
            break;
        if (fds[1].revents) {
            uint64_t count;
            (void)!::read(m_iGoOnFd, &count, sizeof(count));
            continue;
        }
        if (stopped || !fds[2].revents)
            continue;
        if (conn < 0) {
            // A failed accept leaves conn at -1, and the next pass polls the listening socket
            // again.
            conn = ::accept4(m_iListenFd, nullptr, nullptr, SOCK_CLOEXEC);
        } else if (!serveConnection(conn)) {
            ::close(conn);
            conn = -1;
        }
    }
    if (conn >= 0)
        ::close(conn);
}

// Answers one request; false when the client has gone.
bool CFakeEncPwmPeer::serveConnection(int fd)
{
    _DevSockRequest_ req;
    // A bad magic or an oversized length is handled as a gone client, and the caller closes the
    // connection.
    if (!recvAll(fd, &req, sizeof(req)) || req.magic != DEVSOCK_MAGIC
        || req.length > DEVSOCK_MAX_PAYLOAD)
        return false;
    QByteArray payload(int(req.length), 0);
    if (req.length && !recvAll(fd, payload.data(), req.length))
        return false;

    // The lock covers only recording and reading the script; it is released before the hook runs
    // and before any reply is sent, because a hook that calls a setter would otherwise deadlock on
    // this non-recursive mutex.
    std::unique_lock<std::mutex> lock(m_Mutex);
    switch (req.op) {
    case DEVSOCK_WRITE: {
        m_Writes << payload;
        // An m_iWriteResult of 0 means the byte count, so a 64-byte record is answered with 64.
        const int result = m_iWriteResult ? m_iWriteResult : payload.size();
        const std::function<void(const QByteArray &)> hook = m_WriteHook;
        lock.unlock();
        // What the driver does on the record, before the writer goes on.
        if (hook)
            hook(payload);
        return sendReply(fd, req.op, result, QByteArray());
    }
    case DEVSOCK_IOCTL: {
        m_Ioctls << IoctlCall{req.number, req.value, payload};
        const devsock_ioctl_shape shape = devsock_ioctl_arg(req.number);
        // Numbers with no script answer 0; a negative scripted result sends no output block.
        const int result = m_IoctlResult.value(req.number, 0);
        QByteArray out;
        if (shape.dir == DEVSOCK_ARG_OUT && result >= 0) {
            out = m_IoctlOut.value(req.number);
            // The output is cut or extended to the size the ioctl's shape declares for that
            // number.
            out.resize(int(shape.size));
        }
        lock.unlock();
        return sendReply(fd, req.op, result, out);
    }
    case DEVSOCK_READ: {
        m_ReadCounts << req.value;
        // A count smaller than the scripted answer gets its first bytes, and the rest is lost by
        // the clear below; with nothing scripted the reply carries 0 bytes.
        const QByteArray answer = m_ReadAnswer.left(int(req.value));
        m_ReadAnswer.clear();   // one answer per request, as the driver's store
        lock.unlock();
        return sendReply(fd, req.op, answer.size(), answer);
    }
    case DEVSOCK_POLL: {
        const int mask = m_iPollMask;
        lock.unlock();
        return sendReply(fd, req.op, mask, QByteArray());
    }
    case DEVSOCK_MAP: {
        lock.unlock();
        // The region's descriptor goes with the reply, and the block is given as starting at
        // offset 0, where block() reads it.
        _DevSockMap_ map;
        map.region_size = PI_REGION_SIZE;
        map.block_offset = 0;
        map.block_length = PI_BLOCK_SIZE;
        map.area_offset = PI_PRINT_AREA_OFFSET;
        map.area_length = PI_PRINT_AREA_SIZE;
        return sendReply(fd, req.op, 0,
                         QByteArray(reinterpret_cast<const char *>(&map), sizeof(map)),
                         m_iRegionFd);
    }
    default:
        lock.unlock();
        // An unknown op gets -EINVAL but keeps the connection, since only the send's result
        // decides that.
        return sendReply(fd, req.op, -EINVAL, QByteArray());
    }
}

void CFakeEncPwmPeer::setIoctlAnswer(unsigned number, const QByteArray &out, int result)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Unlike the read answer, an ioctl answer stays in place until it is set again.
    m_IoctlOut[number] = out;
    m_IoctlResult[number] = result;
}

void CFakeEncPwmPeer::setReadAnswer(const QByteArray &bytes)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_ReadAnswer = bytes;
}

void CFakeEncPwmPeer::setPollMask(int mask)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_iPollMask = mask;
}

void CFakeEncPwmPeer::setStopped(bool stopped)
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_bStopped = stopped;
    }
    // The serving thread looks again at whether it may read.
    const uint64_t one = 1;
    (void)!::write(m_iGoOnFd, &one, sizeof(one));
}

void CFakeEncPwmPeer::setWriteHook(std::function<void(const QByteArray &)> hook)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_WriteHook = std::move(hook);
}

void CFakeEncPwmPeer::setWriteResult(int result)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_iWriteResult = result;
}

// Each record list is copied whole, not shared: the serving thread goes on
// appending to its own while the caller reads the copy.
QList<QByteArray> CFakeEncPwmPeer::writes() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return QList<QByteArray>(m_Writes.cbegin(), m_Writes.cend());
}

QList<CFakeEncPwmPeer::IoctlCall> CFakeEncPwmPeer::ioctls() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return QList<CFakeEncPwmPeer::IoctlCall>(m_Ioctls.cbegin(), m_Ioctls.cend());
}

QList<quint32> CFakeEncPwmPeer::readCounts() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return QList<quint32>(m_ReadCounts.cbegin(), m_ReadCounts.cend());
}

void CFakeEncPwmPeer::clearRecords()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Writes.clear();
    m_Ioctls.clear();
    m_ReadCounts.clear();
}
