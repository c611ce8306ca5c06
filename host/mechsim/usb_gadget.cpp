#include "usb_gadget.h"

#include "devsock_io.h"
#include "devsock_protocol.h"
#include "printer_info.h"
#include "usb_host_protocol.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using devsock::recvAll;
using devsock::sendAll;

namespace {

// How often a waiting poll looks whether its caller is still there.
const auto kCallerCheck = std::chrono::milliseconds(50);

// The caller closed its end (or died): nothing is left to answer.
bool callerGone(int fd)
{
    struct pollfd p = {fd, POLLRDHUP, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR));
}

}  // namespace

CUsbGadget::CUsbGadget(std::string devicePath, std::string hostPath, struct printer_info *block,
                       uint32_t regionSize, PrintWork printWork)
    : m_strDevicePath(std::move(devicePath)),
      m_strHostPath(std::move(hostPath)),
      m_pBlock(block),
      m_uRegionSize(regionSize),
      m_PrintWork(std::move(printWork))
{
}

CUsbGadget::~CUsbGadget()
{
    stop();
}

int CUsbGadget::listenOn(const std::string &path)
{
    return devsock::listenUnix(path);
}

bool CUsbGadget::start()
{
    if (::pipe2(m_iWake, O_CLOEXEC) != 0)
        return false;
    m_iDeviceListen = listenOn(m_strDevicePath);
    if (m_iDeviceListen < 0)
        return false;
    m_iHostListen = listenOn(m_strHostPath);
    if (m_iHostListen < 0)
        return false;
    m_DeviceThread = std::thread(&CUsbGadget::serveDevice, this);
    m_HostThread = std::thread(&CUsbGadget::serveHost, this);
    return true;
}

void CUsbGadget::stop()
{
    if (m_bStopping.exchange(true))
        return;
    if (m_iWake[1] >= 0) {
        const char c = 1;
        (void)!::write(m_iWake[1], &c, 1);
    }
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (m_iHostFd >= 0)
            ::shutdown(m_iHostFd, SHUT_RDWR);
    }
    m_Changed.notify_all();
    if (m_DeviceThread.joinable())
        m_DeviceThread.join();
    if (m_HostThread.joinable())
        m_HostThread.join();
    for (int *fd : {&m_iDeviceListen, &m_iHostListen, &m_iWake[0], &m_iWake[1]}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
    ::unlink(m_strDevicePath.c_str());
    ::unlink(m_strHostPath.c_str());
}

bool CUsbGadget::hostConnected() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_iHostFd >= 0;
}

// The next connection, or -1 once the gadget stops.
int CUsbGadget::acceptOne(int listenFd)
{
    while (!m_bStopping) {
        struct pollfd fds[2] = {{listenFd, POLLIN, 0}, {m_iWake[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (fds[1].revents)
            return -1;
        if (fds[0].revents & POLLIN) {
            const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0)
                return fd;
        }
    }
    return -1;
}

// The printer's side: one connection at a time, its calls in order.
void CUsbGadget::serveDevice()
{
    for (;;) {
        const int fd = acceptOne(m_iDeviceListen);
        if (fd < 0)
            return;
        // The stop wakes a blocking receive through the wake pipe's poll.
        while (!m_bStopping) {
            struct pollfd fds[2] = {{fd, POLLIN, 0}, {m_iWake[0], POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0 && errno != EINTR)
                break;
            if (fds[1].revents || !handleDevice(fd))
                break;
        }
        ::close(fd);
    }
}

bool CUsbGadget::handleDevice(int fd)
{
    _DevSockRequest_ request;
    if (!recvAll(fd, &request, sizeof(request)) || request.magic != DEVSOCK_MAGIC)
        return false;
    std::vector<uint8_t> payload(request.length);
    if (request.length > DEVSOCK_MAX_PAYLOAD || (request.length && !recvAll(fd, payload.data(), request.length)))
        return false;

    switch (request.op) {
    case DEVSOCK_WRITE: {
        std::lock_guard<std::mutex> lock(m_HostWriteMutex);
        sendToHost(USBHOST_BYTES, payload.data(), request.length);   // no host: dropped
        return devsock::sendReply(fd, request.op, int32_t(request.length), nullptr, 0);
    }
    case DEVSOCK_READ: {
        std::vector<uint8_t> piece;
        {
            // A detach waits for the poll that reports it: no read gets past it.
            std::lock_guard<std::mutex> lock(m_Mutex);
            if (!m_Pieces.empty() && !m_Pieces.front().empty()) {
                piece = std::move(m_Pieces.front());
                m_Pieces.pop_front();
            }
        }
        if (piece.size() > request.value) {
            // A short read takes the front of the piece; the rest stays first.
            std::vector<uint8_t> rest(piece.begin() + request.value, piece.end());
            piece.resize(request.value);
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Pieces.push_front(std::move(rest));
        }
        return devsock::sendReply(fd, request.op, int32_t(piece.size()), piece.data(), uint32_t(piece.size()));
    }
    case DEVSOCK_POLL: {
        const int timeoutMs = int32_t(request.value);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        std::unique_lock<std::mutex> lock(m_Mutex);
        auto ready = [this] { return m_bStopping || !m_Pieces.empty() || (m_bHostLeft && m_iHostFd < 0); };
        // A printer program that is killed while it waits closes the device
        // at once, and the next one opens it: the wait ends when the caller
        // has gone, not only at its time-out.
        while (!m_Changed.wait_for(lock, kCallerCheck, ready)) {
            if (callerGone(fd))
                return false;
            if (timeoutMs >= 0 && std::chrono::steady_clock::now() >= deadline)
                break;
        }
        int mask = 0;
        if (!m_Pieces.empty() && m_Pieces.front().empty()) {
            m_Pieces.pop_front();
            mask = POLLHUP;
        } else if (!m_Pieces.empty()) {
            mask = POLLIN | POLLRDNORM;
        } else if (m_bHostLeft && m_iHostFd < 0) {
            mask = POLLHUP;
        }
        lock.unlock();
        if (mask == POLLHUP)
            ++m_uHangUpPolls;
        if (m_bStopping)
            return false;
        return devsock::sendReply(fd, request.op, mask, nullptr, 0);
    }
    case DEVSOCK_IOCTL:
        if (request.number == USB_STOP_PRINT) {
            ++m_uStopPrints;
            return devsock::sendReply(fd, request.op, 0, nullptr, 0);
        }
        if (request.number == USB_GET_QUEUE_COUNT) {
            int32_t count;
            {
                std::lock_guard<std::mutex> lock(m_Mutex);
                count = int32_t(std::count_if(m_Pieces.begin(), m_Pieces.end(),
                                              [](const std::vector<uint8_t> &p) { return !p.empty(); }));
            }
            return devsock::sendReply(fd, request.op, 0, &count, sizeof(count));
        }
        return devsock::sendReply(fd, request.op, -ENOTTY, nullptr, 0);
    default:
        return devsock::sendReply(fd, request.op, -ENODEV, nullptr, 0);
    }
}

// Call with m_HostWriteMutex held.
bool CUsbGadget::sendToHost(uint32_t kind, const void *data, uint32_t length)
{
    int fd;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        fd = m_iHostFd;
    }
    if (fd < 0)
        return false;
    const _UsbHostMsg_ header = {USBHOST_MAGIC, kind, length};
    return sendAll(fd, &header, sizeof(header)) && (length == 0 || sendAll(fd, data, length));
}

// The host's side: one host at a time.
void CUsbGadget::serveHost()
{
    for (;;) {
        const int fd = acceptOne(m_iHostListen);
        if (fd < 0)
            return;
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_iHostFd = fd;
            m_bHostLeft = false;
        }
        while (!m_bStopping && handleHost(fd)) {
        }
        {
            // The detach goes behind the bytes this host sent: the printer
            // reads them all, then its poll reports the hang-up, once at
            // least, however soon another host is plugged in.
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_iHostFd = -1;
            m_bHostLeft = true;
            m_Pieces.emplace_back();
        }
        m_Changed.notify_all();
        std::lock_guard<std::mutex> lock(m_HostWriteMutex);   // no write is still using it
        ::close(fd);
    }
}

bool CUsbGadget::handleHost(int fd)
{
    _UsbHostMsg_ header;
    if (!recvAll(fd, &header, sizeof(header)) || header.magic != USBHOST_MAGIC
        || header.length > USBHOST_MAX_PAYLOAD + sizeof(struct usb_page_header))
        return false;
    std::vector<uint8_t> message(header.length);
    if (header.length && !recvAll(fd, message.data(), header.length))
        return false;

    uint32_t answer = 0;
    switch (header.kind) {
    case USBHOST_BYTES: {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            for (size_t at = 0; at < message.size(); at += USB_GADGET_PIECE) {
                const size_t end = std::min(message.size(), at + USB_GADGET_PIECE);
                m_Pieces.emplace_back(message.begin() + long(at), message.begin() + long(end));
            }
        }
        m_Changed.notify_all();
        return true;
    }
    case USBHOST_PAGE:
        answer = storePage(message);
        break;
    case USBHOST_FILE:
        answer = storeFile(message);
        break;
    case USBHOST_MASK:
        answer = __atomic_load_n(&m_pBlock->status.downloaded_mask, __ATOMIC_ACQUIRE);
        break;
    default:
        return false;
    }
    std::lock_guard<std::mutex> lock(m_HostWriteMutex);
    return sendToHost(header.kind, &answer, sizeof(answer));
}

uint8_t *CUsbGadget::slot(int index) const
{
    return reinterpret_cast<uint8_t *>(m_pBlock) + USB_GADGET_SLOT_OFFSET + uint32_t(index) * USB_GADGET_SLOT_SIZE;
}

// Waits while the index's page has not been taken; false when the gadget
// stops first.
bool CUsbGadget::waitForIndex(int index)
{
    const uint8_t bit = uint8_t(1u << index);
    std::unique_lock<std::mutex> lock(m_Mutex);
    while (__atomic_load_n(&m_pBlock->status.downloaded_mask, __ATOMIC_ACQUIRE) & bit) {
        // The print server clears the bit in shared memory: nothing to wait on but time.
        if (m_Changed.wait_for(lock, std::chrono::milliseconds(5), [this] { return m_bStopping.load(); }))
            return false;
    }
    return true;
}

uint32_t CUsbGadget::storePage(const std::vector<uint8_t> &message)
{
    struct usb_page_header header;
    if (message.size() < sizeof(header))
        return USBHOST_REFUSED;
    std::memcpy(&header, message.data(), sizeof(header));
    const size_t pixels = message.size() - sizeof(header);
    if (header.Size != pixels || pixels > USB_GADGET_SLOT_SIZE
        || USB_GADGET_SLOT_OFFSET + USB_GADGET_INDEXES * USB_GADGET_SLOT_SIZE > m_uRegionSize)
        return USBHOST_REFUSED;

    const int index = m_iNextIndex;
    if (!waitForIndex(index))
        return USBHOST_REFUSED;
    m_iNextIndex = (index + 1) % USB_GADGET_INDEXES;

    std::memcpy(slot(index), message.data() + sizeof(header), pixels);
    header.DataAddr = m_pBlock->cma_addr + USB_GADGET_SLOT_OFFSET + uint32_t(index) * USB_GADGET_SLOT_SIZE;
    std::memcpy(&m_pBlock->usb_header[index], &header, sizeof(header));
    // The page thread reads the header once it sees the bit, and looks for
    // the bit once it sees the count.
    __atomic_fetch_or(&m_pBlock->status.downloaded_mask, uint8_t(1u << index), __ATOMIC_ACQ_REL);
    __atomic_fetch_add(&m_pBlock->status.usb_status, uint8_t(1), __ATOMIC_ACQ_REL);
    if (m_PrintWork)
        m_PrintWork(&m_pBlock->usb_header[index]);
    return uint32_t(index);
}

uint32_t CUsbGadget::storeFile(const std::vector<uint8_t> &message)
{
    if (message.size() > USB_GADGET_SLOT_SIZE || !waitForIndex(0))
        return USBHOST_REFUSED;
    std::memcpy(slot(0), message.data(), message.size());
    const uint32_t addr = m_pBlock->cma_addr + USB_GADGET_SLOT_OFFSET;
    __atomic_store_n(&m_pBlock->usb_header[0].DataAddr, addr, __ATOMIC_RELEASE);
    return 0;
}
